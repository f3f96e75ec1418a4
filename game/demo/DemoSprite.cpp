#include "game/demo/DemoSprite.h"

#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/Fixed.h"
#include "game/gfx/GfxReleaseList.h"
#include "game/gfx/PaletteNode.h"
#include "game/gfx/SpriteBatchRenderable.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/gfx/TextureSetKeepAlive.h"

namespace {

DemoSprite* g_installed = nullptr;

// The walker's path: kWalkRight - kWalkLeft pixels there, as many back.
constexpr uint32_t kWalkSpan = DemoSprite::kWalkRight - DemoSprite::kWalkLeft;

} // namespace

DemoSprite::DemoSprite(const char* sheetName, const char* paletteName)
    : m_sheetName(sheetName ? sheetName : ""), m_paletteName(paletteName ? paletteName : "") {}

DemoSprite::~DemoSprite() {
    RemoveFromScene();
}

bool DemoSprite::AddToScene() {
    if (IsAdded()) return true;
    qzRenderLayer* scene = qzRenderList::Layer(qzRenderLayer::kBit_Scene);
    qzRenderLayer* ui = qzRenderList::Layer(qzRenderLayer::kBit_UserInterface);
    qzResourceManager* manager = qzServices::ResourceManager();
    if (!scene || !ui || !manager) {
        qzPrintf("DemoSprite::AddToScene(ERROR) : no %s\n", manager ? "scene layers" : "resource manager");
        return false;
    }

    qzResourceHandle* palette = manager->Acquire(m_paletteName.c_str());
    PaletteNode* node = palette ? PaletteNode::Lookup(palette) : nullptr;
    if (palette) manager->Release(palette); // the node holds its own reference
    if (!node) {
        qzPrintf("DemoSprite::AddToScene(ERROR) : no palette \"%s\"\n", m_paletteName.c_str());
        return false;
    }
    m_graphic.SetPaletteNode(node);
    // Bound without preloading: the first draw of each frame and row uploads its texture.
    if (!m_graphic.Load(m_sheetName.c_str(), false, 0) || m_graphic.GetFrameCount() == 0) {
        qzPrintf("DemoSprite::AddToScene(ERROR) : no sprite sheet \"%s\"\n", m_sheetName.c_str());
        RemoveFromScene();
        return false;
    }
    m_graphic.SetFrame(0);

    m_batch = SpriteBatchRenderer::Instance();
    if (!m_batch) {
        m_batch = m_ownBatch = new SpriteBatchRenderer();
        m_batch->EnableEndOfFrameClear(true);
    }
    if (!m_batch->Renderable()) {
        m_ownRenderable = SpriteBatchRenderable::CreateInUiLayer(*m_batch);
        if (m_ownRenderable) m_ownRenderable->SetCamera(&m_camera);
    }
    UpdateCamera();
    m_tick = 0;
    if (!m_batch->Renderable() || !scene->Add(this)) {
        qzPrintf("DemoSprite::AddToScene(ERROR) : the layers did not take the creatures\n");
        RemoveFromScene();
        return false;
    }
    return true;
}

void DemoSprite::RemoveFromScene() {
    RemoveFromAllLayers();
    delete m_ownRenderable;
    m_ownRenderable = nullptr;
    delete m_ownBatch;
    m_ownBatch = nullptr;
    m_batch = nullptr;
    m_graphic.Unload();
    m_graphic.SetPaletteNode(nullptr);
}

void DemoSprite::UpdateCamera() {
    // The handheld screen's height over the back buffer's, its width following the back buffer's
    // aspect; seen along +z, so that the batch's depths lie in front of the camera.
    const Vec3 screen = ScreenSize();
    const float aspect = screen.y > 0.0f ? screen.x / screen.y : 16.0f / 9.0f;
    Matrix4::Orthographic(m_camera.projection, kScreenHeight * aspect, kScreenHeight, 1.0f, 1000.0f);
    Matrix4::LookAt(m_camera.view, {0.0f, 0.0f, -100.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    m_camera.UpdateMatrices();
}

int32_t DemoSprite::WalkerX() const {
    const uint32_t phase = m_tick % (2 * kWalkSpan);
    return phase < kWalkSpan ? kWalkLeft + int32_t(phase) : kWalkRight - int32_t(phase - kWalkSpan);
}

bool DemoSprite::WalkerFacesLeft() const {
    return m_tick % (2 * kWalkSpan) >= kWalkSpan;
}

void DemoSprite::QueueFrame() {
    if (!IsAdded()) return;
    UpdateCamera();
    const uint32_t frame = (m_tick / kFramesPerStep) % m_graphic.GetFrameCount();
    if (frame != m_graphic.frameIndex || !m_graphic.textureSet) m_graphic.SetFrame(frame);
    // Palette row 0 stands behind (depth 1), row 1 walks in front (depth 0), turned the way it goes.
    m_graphic.Draw(FixedMat22::kIdentity, {FixedFromInt(kStandX), FixedFromInt(kGroundY)}, 0, 0, 1, 31);
    m_graphic.Draw(FixedMat22::kIdentity, {FixedFromInt(WalkerX()), FixedFromInt(kGroundY)}, 1,
                   WalkerFacesLeft() ? 1u : 0u, 0, 31);
    ++m_tick;
}

void DemoSprite::Draw(qzRenderLayer&, qzRenderContext&) {
    QueueFrame();
}

void DemoSprite::Install() {
    if (g_installed) return;
    g_installed = new DemoSprite();
    if (!g_installed->AddToScene()) {
        delete g_installed;
        g_installed = nullptr;
    }
}

void DemoSprite::Uninstall() {
    delete g_installed;
    g_installed = nullptr;
    // The program ends: the drawn and pinned texture sets go while the device still takes releases.
    TextureSetKeepAlive::ReleaseAll();
    GfxReleaseList::Get().Clear();
}
