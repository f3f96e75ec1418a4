#include "engine/render/qzRenderList.h"

#include <atomic>

#include "engine/core/ChunkedPtrList.h"
#include "engine/core/qzBlockPool.h"
#include "engine/core/qzLog.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzDefaultCamera.h"
#include "engine/render/qzFrameMessage.h"
#include "engine/render/qzGpuHandleTable.h"
#include "engine/render/qzPostEffects.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderGlobals.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderTargetTable.h"
#include "engine/render/qzRenderThread.h"
#include "engine/render/qzStereoEyeCamera.h"

namespace {

using Setup = qzRenderLayer::Setup;

constexpr int32_t kBack = qzRenderTargetTable::kTarget_BackBuffer;
constexpr int32_t kScene = qzRenderTargetTable::kTarget_Scene;
constexpr int32_t kFrame = qzRenderTargetTable::kTarget_Frame;
constexpr uint32_t kOn = qzRenderLayer::kFlag_Enabled;

// The four block combinations the layers draw with.
constexpr qzRenderStateBlock kAlpha = {&kBlendAlpha, &kDepthOff, &kRasterNoCull};
constexpr qzRenderStateBlock kSolid = {&kBlendOpaque, &kDepthTestWrite, &kRasterNoCull};
constexpr qzRenderStateBlock kTested = {&kBlendAlpha, &kDepthTest, &kRasterNoCull};
constexpr qzRenderStateBlock kFinal = {&kBlendOpaque, &kDepthOff, &kRasterNoCull};

// The layers by bit.
constexpr Setup kSetups[qzRenderList::kLayerCount] = {
    {kBack, kAlpha, &SortKeyNone, kOn},
    {kBack, kAlpha, &SortKeyNone, kOn},
    // The scene: cleared to colour 0 and depth 1.0 before each pass.
    {kScene, kSolid, &SortKeyByDepth,
     kOn | qzRenderLayer::kFlag_Skip30 | qzRenderLayer::kFlag_ClearDepth | qzRenderLayer::kFlag_ClearColor},
    // The lit scene, resolved into the scene target's texture for the post pass.
    {kScene, kTested, &SortKeyBackToFront, kOn | qzRenderLayer::kFlag_Resolve},
    {kFrame, kAlpha, &SortKeyBackToFront, kOn},
    {kFrame, kTested, &SortKeyBackToFront, kOn},
    {kFrame, kAlpha, &SortKeyNegZ, kOn},
    {kFrame, kAlpha, &SortKeyBackToFront, kOn},
    {kFrame, kAlpha, &SortKeyNone, kOn},
    {kFrame, kAlpha, &SortKeyNone, kOn},
    {kFrame, kAlpha, &SortKeyBackToFront, kOn},
    {kFrame, kAlpha, &SortKeyBackToFront, kOn},
    {kFrame, kSolid, &SortKeyByDepth, kOn},
    {kFrame, kAlpha, &SortKeyNone, kOn},
    {kFrame, kAlpha, &SortKeyNone, kOn | qzRenderLayer::kFlag_Resolve},
    {kBack, kFinal, &SortKeyNone, kOn},
};
constexpr Setup kNoLayer = {kBack, kAlpha, &SortKeyNone, 0};

// Heap blocks of one list chunk each; ready before any layer is built (constant-initialised).
constinit qzBlockPool g_chunkPool(sizeof(ChunkedPtrList::Chunk), qzRenderList::kPoolBlocks);

qzIntrusiveList<qzRenderLayer> g_layers;
std::atomic<bool> g_initialised{false};
bool g_stereoRequested = false;
qzStereoEyeCamera* g_eyes[2] = {};

qzRenderList::PreDrawFunction g_preDraw = nullptr;
void* g_preDrawArgument = nullptr;
qzRenderList::EndOfFrameFunction g_endOfFrame = nullptr;
void* g_endOfFrameArgument = nullptr;

uint32_t g_visibleCount = 0;
qzRenderable* g_visibleItems[qzRenderList::kMaxVisible];
float g_visibleKeys[qzRenderList::kMaxVisible];

void ClearVisible() {
    g_visibleCount = 0;
    for (auto* link = g_layers.head; link; link = link->next) link->item->ClearSlice();
}

void RunEndOfFrame() {
    if (g_endOfFrame) g_endOfFrame(g_endOfFrameArgument);
}

} // namespace

// ---- set-up and shutdown -------------------------------------------------------------------------

void qzRenderList::Init() {
    if (g_initialised.exchange(true)) return;
    const bool stereo = g_stereoRequested;
    if (stereo) CreateEyeCameras();

    qzDefaultCamera& camera = qzDefaultCamera::Get();
    for (uint32_t position = 0; position < kLayerCount; ++position) {
        const uint32_t bit = kDrawOrder[position];
        qzRenderLayer* layer = Layer(bit);
        layer->Configure(kSetups[bit]);
        g_layers.PushBack(&layer->link, layer);
        if (stereo && position >= kFirstStereoPosition) layer->SetCamera(&camera);
    }

    // Post-draw lists are filled here (AddPostDraw): the lit-scene layer (kBit_LitScene) takes the post
    // pass, then the first screenshot hook; the last layer (kBit_Final) the final blit, then the second
    // screenshot hook. Each layer's Record draws its post-draw list last, so SubmitFrame runs the post
    // pass and the final blit with no call of its own. The depth-fog defaults are set here too.
    qzPostEffects::InstallInLayers();

    if (qzRenderTargetTable* table = qzRenderTargetTable::Instance()) {
        // A table that already holds them (the render list set up again after a shutdown) keeps them.
        if (!table->Find(qzRenderTargetTable::kTarget_Scene) && !table->CreateStandardTargets())
            qzPrintf("qzRenderList::Init(ERROR) : the standard render targets could not all be created\n");
    } else {
        qzPrintf("qzRenderList::Init(ERROR) : there is no render-target table; the layers draw into "
                 "nothing until one exists\n");
    }
    camera.Init();

    if (stereo) {
        camera.zoom = 3.0f;
        camera.Update(0.0f);
        for (qzStereoEyeCamera* eye : g_eyes) eye->Update(0.0f);
    }
}

bool qzRenderList::IsInitialised() {
    return g_initialised.load();
}

void qzRenderList::FreeLayerPools() {
    for (uint32_t bit = 0; bit < kLayerCount; ++bit) Layer(bit)->FreeLists();
    RemoveEyeCameras();
    // The cameras the layers were given belong to states that are gone by now.
    for (uint32_t bit = 0; bit < kLayerCount; ++bit) Layer(bit)->SetCamera(nullptr);
    while (g_layers.head) g_layers.Unlink(g_layers.head);
    g_visibleCount = 0;
    g_initialised.store(false);
}

void qzRenderList::Unlink(qzRenderLayer* layer) {
    g_layers.Unlink(&layer->link);
}

// ---- stereo --------------------------------------------------------------------------------------

void qzRenderList::RequestStereo(bool on) {
    g_stereoRequested = on;
}

bool qzRenderList::StereoRequested() {
    return g_stereoRequested;
}

qzStereoEyeCamera* qzRenderList::EyeCamera(uint32_t eye) {
    return eye < 2 ? g_eyes[eye] : nullptr;
}

void qzRenderList::CreateEyeCameras() {
    for (uint8_t eye = 0; eye < 2; ++eye)
        if (!g_eyes[eye]) g_eyes[eye] = new qzStereoEyeCamera(eye, &qzDefaultCamera::Get());
}

void qzRenderList::RemoveEyeCameras() {
    delete g_eyes[0];
    delete g_eyes[1];
    g_eyes[0] = g_eyes[1] = nullptr;
}

// ---- the frame -----------------------------------------------------------------------------------

void qzRenderList::PrepareFrame() {
    g_visibleCount = 0;
    for (auto* link = g_layers.head; link; link = link->next) link->item->GetCamera()->UpdateMatrices();
    if (g_preDraw) g_preDraw(g_preDrawArgument);
    for (auto* link = g_layers.head; link; link = link->next) link->item->CullAndSort();
}

void qzRenderList::RecordFrame(qzRenderContext& context) {
    for (auto* link = g_layers.head; link; link = link->next) link->item->Record(context);
}

bool qzRenderList::SubmitFrame() {
    qzRenderThread* thread = qzRenderThread::Instance();
    if (!thread) {
        qzPrintf("qzRenderList::SubmitFrame(ERROR) : no render thread\n");
        ClearVisible();
        RunEndOfFrame();
        return false;
    }
    // Without a device there is nothing to draw to yet, but the frame still goes round.
    if (qzRenderDevice::Instance()) {
        if (g_eyes[0] && g_eyes[1]) {
            qzDefaultCamera::Get().Update(0.0f);
            g_eyes[0]->Update(0.0f);
            g_eyes[1]->Update(0.0f);
        }
        // The post pass and the final blit run inside, from the post-draw lists Init fills.
        RecordFrame(qzRenderContext::Current());
        // Finished texture-page loads of the animation banks, then the GPU-handle textures.
        qzAnimBank::PumpPageLoads();
        qzGpuHandleTable::Global().FinishDecodedTextures();
    }
    // The slices point at renderables that may be gone by the next frame.
    ClearVisible();
    qzMessage* frame = new qzFrameMessage(qzRenderThread::kKind_Frame, qzRenderThread::kFramePriority);
    const bool posted = thread->Queue().Post(frame);
    if (!posted) delete frame;
    RunEndOfFrame();
    return posted;
}

// ---- pre-draw callback ---------------------------------------------------------------------------

bool qzRenderList::SetPreDrawCallback(PreDrawFunction function, void* argument) {
    if (g_preDraw) return false;
    g_preDraw = function;
    g_preDrawArgument = argument;
    return true;
}

void qzRenderList::ClearPreDrawCallback(void* argument) {
    if (g_preDrawArgument != argument) return;
    g_preDraw = nullptr;
    g_preDrawArgument = nullptr;
}

bool qzRenderList::SetEndOfFrameCallback(EndOfFrameFunction function, void* argument) {
    if (g_endOfFrame) return false;
    g_endOfFrame = function;
    g_endOfFrameArgument = argument;
    return true;
}

void qzRenderList::ClearEndOfFrameCallback(void* argument) {
    if (g_endOfFrameArgument != argument) return;
    g_endOfFrame = nullptr;
    g_endOfFrameArgument = nullptr;
}

// ---- layers and visible tables -------------------------------------------------------------------

qzRenderLayer* qzRenderList::Layer(uint32_t bit) {
    return bit < kLayerCount ? &qzRenderGlobals::Get().renderLayers[bit] : nullptr;
}

const qzRenderLayer::Setup& qzRenderList::LayerSetup(uint32_t bit) {
    return bit < kLayerCount ? kSetups[bit] : kNoLayer;
}

const qzIntrusiveList<qzRenderLayer>& qzRenderList::Layers() {
    return g_layers;
}

uint32_t qzRenderList::VisibleCount() {
    return g_visibleCount;
}

qzRenderable** qzRenderList::VisibleItems() {
    return g_visibleItems;
}

float* qzRenderList::VisibleKeys() {
    return g_visibleKeys;
}

bool qzRenderList::AppendVisible(qzRenderable* renderable, float key) {
    if (g_visibleCount >= kMaxVisible) return false;
    g_visibleItems[g_visibleCount] = renderable;
    g_visibleKeys[g_visibleCount] = key;
    ++g_visibleCount;
    return true;
}

qzBlockPool& qzRenderList::LayerChunkPool() {
    return g_chunkPool;
}
