#include "game/flow/TestWorld.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/app/DisplaySettings.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/input/qzInputMap.h"
#include "engine/object/qzSceneRoot.h"
#include "engine/particles/qzParticleManager.h"
#include "engine/render/qzLightManager.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/ui/qzUIInput.h"
#include "engine/ui/qzUIRoot.h"
#include "game/core/GameSoundPlayer.h"
#include "game/core/PreloadTable.h"
#include "game/gfx/GuiFontRegistry.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/Layer2DState.h"
#include "game/gfx/LogicalPointer.h"
#include "game/gfx/ScreenFade.h"
#include "game/gfx/SpriteBatchRenderable.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/ui/TitleScreen.h"
#include "game/world/EnvBase.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "sys/os/os.h"

namespace {

TestWorld* g_testWorld = nullptr;
uint32_t g_hostFrames = 0;

// The two scene layers the view camera draws.
constexpr uint32_t kViewLayers[] = {qzRenderLayer::kBit_Scene, qzRenderLayer::kBit_LitScene};

Quat HalfAngleTurn(const Vec3& axis, float h) {
    const float s = std::sin(h);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
}

float WindowHeight() {
    const float height = ScreenSize().y;
    return height > 0.0f ? height : 1080.0f;
}

} // namespace

void TestWorldNode::Update(float step) {
    for (float& rate : rates) rate *= step * kDecayPerStep;
    if (enabled) {
        if (const qzInputMap* map = GameTick::Get().InputMap()) {
            const float* left = map->LeftStick();
            const float* right = map->RightStick();
            Quat turn = HalfAngleTurn(kWorldUp, left[0] * step);
            turn = Quat::Multiply(HalfAngleTurn(kAxisX, left[1] * step), turn);
            turn =
                Quat::Multiply(HalfAngleTurn({0.0f, 0.0f, 1.0f}, 4.0f * (left[2] - right[2]) * step), turn);
            SetLocalRotation(Quat::Multiply(turn, LocalRotation()).Normalised());
        }
    }
    qzEntity::Update(step);
}

TestWorld::TestWorld() {
    Construct();
}

TestWorld::TestWorld(const uint8_t* stateData) : qzWorld(stateData) {
    Construct();
}

void TestWorld::Construct() {
    if (g_testWorld)
        qzPrintf("TestWorld(WARNING) : a second main state replaces the first as the current one\n");
    g_testWorld = this;
    m_viewCamera = &m_gameView;
    m_batch = SpriteBatchRenderer::Instance();
    if (!m_batch) {
        m_batch = new (std::nothrow) SpriteBatchRenderer();
        m_ownsBatch = m_batch != nullptr;
    }
}

TestWorld::~TestWorld() {
    // The handheld game runs inside this state: its level goes now, while the engine still releases
    // what the level drew with, not among the program's last static destructors.
    GameTick::Get().Reset();
    GameStateStack::Get().Reset();
    delete m_soundPlayer;
    m_soundPlayer = nullptr;
    ScreenFade::Get().ReleaseQuad();
    if (qzUI::IsInitialised()) qzUI::Shutdown();
    // The world's own destruction deletes the world root with its other scene roots.
    m_worldRoot = nullptr;
    for (uint32_t bit : kViewLayers)
        if (qzRenderLayer* layer = qzRenderLayer::FromBit(bit)) layer->SetCamera(nullptr);
    delete m_renderable;
    m_renderable = nullptr;
    if (m_batch && m_batch->Gui() == &GuiManager::Passes()) m_batch->SetGui(nullptr);
    Layer2DState::Get().gameStateQuery = nullptr;
    if (m_ownsBatch) delete m_batch;
    m_batch = nullptr;
    m_camera3D.SetFollowNode(nullptr);
    // The scene node's destruction deletes the nodes.
    for (TestWorldNode*& node : m_nodes) node = nullptr;
    if (g_testWorld == this) g_testWorld = nullptr;
}

qzCamera* TestWorld::BatchCamera() const {
    const SpriteBatchRenderable* renderable = m_batch ? m_batch->Renderable() : nullptr;
    if (!renderable) return m_viewCamera;
    if (qzCamera* camera = renderable->Camera()) return camera;
    // A renderable without a camera of its own draws through its layer's.
    const qzRenderLayer* layer = qzRenderLayer::FromBit(qzRenderLayer::kBit_UserInterface);
    qzCamera* camera = layer ? layer->GetCamera() : nullptr;
    return camera ? camera : m_viewCamera;
}

TestWorld* TestWorld::Current() {
    return g_testWorld;
}

float TestWorld::ZoomFor(int32_t displayMode) {
    const float numerator = displayMode == kOriginalDisplayMode ? kOriginalZoomNumerator : kZoomNumerator;
    return std::clamp(numerator / WindowHeight(), kMinZoom, kMaxZoom);
}

void TestWorld::OnEnter() {
    for (uint32_t bit : kViewLayers)
        if (qzRenderLayer* layer = qzRenderLayer::FromBit(bit)) layer->SetCamera(m_viewCamera);
    if (qzRenderLayer* scene = qzRenderLayer::FromBit(kViewLayers[0])) {
        scene->flags |= qzRenderLayer::kFlag_ClearColor;
        scene->clearColor = kClearColor;
    }

    // The title's and the file select's draws are made ready in this frame, not on their first sight.
    TitleScreen::RequestDrawWarmup();

    // Only warms the cache; a missing bank is not an error.
    if (qzResourceManager* resources = qzServices::ResourceManager())
        if (qzResourceHandle* warm = resources->Acquire(kWarmAsset)) resources->Release(warm);

    for (uint32_t i = 0; i < kNodeCount; ++i) {
        auto* node = new (std::nothrow) TestWorldNode(&m_sceneNode, nullptr);
        if (!node || !m_sceneNode.AddChild(node)) {
            delete node;
            qzPrintf("TestWorld(ERROR) : node %u could not be made\n", i);
            break;
        }
        m_nodes[i] = node;
    }

    m_camera3D.SetFollowNode(m_nodes[0]);
    m_gameView.Init();
    m_gameView.SnapToTarget();

    m_gameView.nearDistance = 1.0f;
    m_gameView.farDistance = 1000.0f;
    m_gameView.orthographic = true;
    m_gameView.minZoom = kMinZoom;
    m_gameView.maxZoom = kMaxZoom;
    m_gameView.direction = {0.0f, 0.0f, 1.0f};
    m_seenDisplayMode = DisplaySettings::Get().displayMode;
    m_gameView.zoom = m_gameView.targetZoom = ZoomFor(m_seenDisplayMode);

    float* ambient = qzLightManager::AmbientColor();
    for (int i = 0; i < 3; ++i) ambient[i] = kAmbient;

    PreloadTable::Get().Load(PreloadTable::kFileName);
    EnvBase::PreloadScenePalettes();

    // A batch that already draws through a renderable of its own keeps it: two would
    // draw it twice.
    if (m_batch && !m_batch->Renderable()) {
        m_renderable = SpriteBatchRenderable::CreateInUiLayer(*m_batch);
        // The handheld screen is drawn through the game's view camera, not the layer's screen camera.
        if (m_renderable) m_renderable->SetCamera(m_viewCamera);
        m_batch->EnableEndOfFrameClear(true);
    }
    // The current screen's widgets draw inside the batch's frame.
    if (m_batch && !m_batch->Gui()) m_batch->SetGui(&GuiManager::Passes());
    Layer2DState::Get().gameStateQuery = [] { return GameStateStack::Get().Top(); };

    m_worldRoot = new (std::nothrow) qzSceneRoot();
    if (m_worldRoot && !AddSceneRoot(m_worldRoot)) {
        delete m_worldRoot;
        m_worldRoot = nullptr;
    }
    if (!m_worldRoot) qzPrintf("TestWorld(ERROR) : no world root\n");

    if (qzParticleManager* particles = ParticleManager()) {
        particles->AddBank(kTitleEffectBank);
        // A bank that failed counts as loaded (refused, without effects); one whose read never ends
        // is given up after the wait.
        int waited = 0;
        while (!particles->LoadBanks() && waited < kBankWaitMs) {
            sys::Sleep(1);
            ++waited;
        }
        if (waited >= kBankWaitMs)
            qzPrintf("TestWorld(ERROR) : the effect banks did not load; the state runs without them\n");
        particles->BuildEffects();
    }
    // The title spawns its effects from the live world's manager.
    TitleScreen::SetParticleSource([]() -> qzParticleManager* {
        const TestWorld* world = Current();
        return world ? world->ParticleManager() : nullptr;
    });

    Init();
}

void TestWorld::Init() {
    suspend[0] = 0;
    const Vec3 window = ScreenSize();
    qzUI::Init(kUiWidth, kUiHeight, window.x, window.y);
    if (!m_soundPlayer) m_soundPlayer = new (std::nothrow) GameSoundPlayer();
    ScreenFade::Get().Reset();
    GameStart();
    GuiFontRegistry::Create();
}

void TestWorld::UpdateZoomLimit() {
    const int32_t mode = DisplaySettings::Get().displayMode;
    if (mode == m_seenDisplayMode) return;
    m_seenDisplayMode = mode;
    // A change of mode jumps: no easing.
    m_gameView.zoom = m_gameView.targetZoom = ZoomFor(mode);
}

void TestWorld::UpdateState() {
    const float step = FrameStep();
    if (suspend[0] || suspend[1]) return;
    UpdateZoomLimit();

    const qzInputMap* map = GameTick::Get().InputMap();
    m_freeLook.SetInputMap(map);
    if (map && map->GetActionPressed(15) == 0.0f && m_viewCamera == &m_camera3D) {
        if (map->GetActionHeldTime(11) != 0.0f)
            m_camera3D.distance -= kDistanceStep;
        else if (map->GetActionHeldTime(8) != 0.0f)
            m_camera3D.distance += kDistanceStep;
        m_camera3D.distance = std::clamp(m_camera3D.distance, Camera3D::kMinDistance, Camera3D::kMaxDistance);
    }

    if (m_nodes[0]) m_nodes[0]->GetPosition(&m_freeLook.orbitCentre);
    m_viewCamera->Update(step);
    m_sceneNode.Update(step);
    qzWorld::UpdateState();
    if (m_soundPlayer) m_soundPlayer->Update(step);
    // The menus read the pointer in the handheld's pixels, through the camera the 2-D frame draws with.
    qzUIInputFrame input;
    qzUIInput::Read(&input);
    TakeLogicalPointer(input, *BatchCamera());
    RunHandheldFrame(step);
}

void RunHandheldFrame(float step) {
    GameTick& tick = GameTick::Get();
    if (tick.current) tick.current->PreFrame();
    ++g_hostFrames;
    GameFrameTick();
    if (qzUI::IsInitialised()) qzUIRoot::Get().Update(step);
}

uint32_t HostFrameCounter() {
    return g_hostFrames;
}
