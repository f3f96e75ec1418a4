/*
 * Keeps the renderables of one layer and turns them into drawing commands each frame. Adding puts
 * a renderable in one of two lists and sets the layer's bit in its mask. CullAndSort then appends
 * the visible ones to tables shared by the layers and remembers its own part as a start and a
 * count, so one layer's gathering must finish before the next one's begins. Record comes after it:
 * it sorts that slice in place and draws it once for each camera, then draws the post-draw list
 * once.
 */
#include "engine/render/qzRenderLayer.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/core/qzLog.h"
#include "engine/render/qzCamera.h"
#include "engine/render/qzDefaultCamera.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzRenderTargetTable.h"
#include "engine/render/qzRenderable.h"
#include "engine/render/qzStereoEyeCamera.h"

// The edges x0, y0, x1, y1 as fractions of the target, not a position and a size.
const qzViewportRect kViewportFull = {0.0f, 0.0f, 1.0f, 1.0f};
const qzViewportRect kViewportLeftEye = {0.0f, 0.0f, 0.5f, 1.0f};
const qzViewportRect kViewportRightEye = {0.5f, 0.0f, 1.0f, 1.0f};

namespace {

// The layers take their bits from this counter in construction order.
uint32_t g_layerCounter = 0;
qzRenderLayer* g_layerByBit[qzRenderLayer::kLayerCount] = {};

constexpr uint32_t kLayerReferenceWidth = 1920;
constexpr uint32_t kLayerReferenceHeight = 1080;

// A viewport coordinate: the float plus 0.5, truncated, kept within 16 bits.
uint16_t ViewportWord(float value) {
    const float rounded = value + 0.5f;
    // Written as a negated test so that a NaN also gives 0, since converting one to an integer is
    // undefined.
    if (!(rounded > 0.0f)) return 0;
    if (rounded >= 65535.0f) return 65535;
    return static_cast<uint16_t>(rounded);
}

} // namespace

// Also serves as a marker: SortSlice compares against its address and leaves such a layer in
// gathered order.
float SortKeyNone(const qzRenderable&) {
    return 0.0f;
}

float SortKeyByDepth(const qzRenderable& renderable) {
    return renderable.world.m[2][3] - renderable.worldBounds.half.z;
}

// Keys sort ascending, so negating the box's largest z puts larger z first: centre 20 with half 1
// gives -21 and comes before centre 10 with half 2, at -12.
float SortKeyBackToFront(const qzRenderable& renderable) {
    return -(renderable.worldBounds.centre.z + renderable.worldBounds.half.z);
}

float SortKeyNegZ(const qzRenderable& renderable) {
    return -renderable.world.m[2][3];
}

qzRenderLayer::qzRenderLayer()
    : m_renderables(&qzRenderList::LayerChunkPool()), m_postDraw(&qzRenderList::LayerChunkPool()),
      m_bit(g_layerCounter++) {
    // The counter does not go down when a layer is destroyed, so bits are not reused and
    // construction order decides who gets one.
    if (m_bit < kLayerCount) {
        g_layerByBit[m_bit] = this;
    } else {
        qzPrintf("qzRenderLayer(ERROR) : only %u layers have a bit; this one holds nothing\n", kLayerCount);
        m_bit = kNoBit;
    }
    Configure(qzRenderList::LayerSetup(m_bit));
}

qzRenderLayer::~qzRenderLayer() {
    // Must run while m_bit still holds, or the renderables would keep the bit of a layer that is
    // gone.
    FreeLists();
    qzRenderList::Unlink(this);
    if (m_bit < kLayerCount && g_layerByBit[m_bit] == this) g_layerByBit[m_bit] = nullptr;
}

qzRenderLayer* qzRenderLayer::FromBit(uint32_t bit) {
    return bit < kLayerCount ? g_layerByBit[bit] : nullptr;
}

void qzRenderLayer::Configure(const Setup& setup) {
    renderTargets[0] = setup.firstTarget;
    renderTargets[1] = renderTargets[2] = renderTargets[3] = -1;
    stateBlock = setup.stateBlock;
    // Replacing null here lets CullAndSort call the key function without a test.
    sortKey = setup.sortKey ? setup.sortKey : &SortKeyNone;
    flags = setup.flags;
    clearColor = 0;
    clearDepth = 1.0f;
    for (uint32_t slot = 0; slot < kCameraSlots; ++slot) {
        m_cameras[slot] = nullptr;
        m_viewports[slot] = &kViewportFull;
    }
    m_cameras[0] = &qzDefaultCamera::Get();
    m_currentViewport = nullptr;
    m_currentCamera = nullptr;
    m_monoCamera = nullptr;
    ClearSlice();
}

// ---- membership ----------------------------------------------------------------------------------

bool qzRenderLayer::AddTo(ChunkedPtrList& list, qzRenderable* renderable) {
    if (!renderable) return false;
    if (m_bit == kNoBit) {
        qzPrintf("qzRenderLayer::Add(ERROR) : the layer has no bit\n");
        return false;
    }
    // Twice in one list would leave a pointer behind after one removal.
    if (renderable->IsInLayer(m_bit) && list.Contains(renderable)) return true;
    // The bit is set after the list has accepted the pointer, so a failed add leaves the mask as
    // it was.
    if (!list.Add(renderable)) return false;
    renderable->layerMask |= 1u << m_bit;
    return true;
}

bool qzRenderLayer::Add(qzRenderable* renderable) {
    return AddTo(m_renderables, renderable);
}

bool qzRenderLayer::AddPostDraw(qzRenderable* renderable) {
    return AddTo(m_postDraw, renderable);
}

void qzRenderLayer::Remove(qzRenderable* renderable) {
    if (!renderable) return;
    m_renderables.Remove(renderable);
    m_postDraw.Remove(renderable);
    // One bit stands for both lists, so it may go only after the renderable has left both.
    if (m_bit < kLayerCount) renderable->layerMask &= ~(1u << m_bit);
}

void qzRenderLayer::FreeLists() {
    for (ChunkedPtrList* list : {&m_renderables, &m_postDraw}) {
        // Reads each renderable through the list, so the members must still be alive here and the
        // list is cleared afterwards.
        if (m_bit < kLayerCount)
            for (void* item : *list) static_cast<qzRenderable*>(item)->layerMask &= ~(1u << m_bit);
        list->Clear();
    }
    ClearSlice();
}

// ---- cameras -------------------------------------------------------------------------------------

void qzRenderLayer::SetCamera(qzCamera* camera) {
    qzCamera* left = qzRenderList::EyeCamera(0);
    qzCamera* right = qzRenderList::EyeCamera(1);
    for (uint32_t slot = 0; slot < kCameraSlots; ++slot) {
        m_cameras[slot] = nullptr;
        m_viewports[slot] = &kViewportFull;
    }
    // With both eye cameras set, any other camera, null included, gives two half-width passes and
    // is kept as the mono camera. Passing one of the eye cameras itself gives a single full-width
    // pass from that eye.
    if (left && right && camera != left && camera != right) {
        m_cameras[0] = left;
        m_cameras[1] = right;
        m_viewports[0] = &kViewportLeftEye;
        m_viewports[1] = &kViewportRightEye;
        m_monoCamera = camera;
    } else {
        m_cameras[0] = camera ? camera : &qzDefaultCamera::Get();
        m_monoCamera = nullptr;
    }
}

// Inside a pass of Record this is the pass's camera. Outside one it is the mono camera if there is
// one, so stereo culling makes a single slice for both eyes.
qzCamera* qzRenderLayer::GetCamera() const {
    if (m_currentCamera) return m_currentCamera;
    if (m_monoCamera) return m_monoCamera;
    return m_cameras[0];
}

// ---- culling and sorting -------------------------------------------------------------------------

void qzRenderLayer::CullAndSort() {
    // Set before the enabled test, so a disabled layer ends up with an empty slice and not last
    // frame's.
    m_sliceStart = qzRenderList::VisibleCount();
    m_sliceCount = 0;
    if (!(flags & kFlag_Enabled)) return;
    const qzCamera* camera = GetCamera();
    uint32_t refused = 0;
    for (void* item : m_renderables) {
        auto* renderable = static_cast<qzRenderable*>(item);
        // Comes first because both the frustum test and the sort keys read the bounds it
        // refreshes.
        const Aabb& bounds = renderable->UpdateWorldBounds();
        if (renderable->flags & qzRenderable::kFlag_Cull) {
            renderable->flags &= ~qzRenderable::kFlag_Culled;
            if (camera->frustum.CullsBox(bounds)) {
                renderable->flags |= qzRenderable::kFlag_Culled;
                continue;
            }
        }
        if (qzRenderList::AppendVisible(renderable, sortKey(*renderable)))
            ++m_sliceCount;
        else
            ++refused;
    }
    if (refused)
        qzPrintf("qzRenderLayer::CullAndSort(ERROR) : the visible tables are full (%u); %u renderables of "
                 "layer %u are not drawn this frame\n",
                 qzRenderList::kMaxVisible, refused, m_bit);
}

namespace {

// The >= moves an item past equal keys: a, b, c with keys 2, 1, 1 end as c, b, a.
void InsertionSort(qzRenderable** items, float* keys, uint32_t count) {
    for (uint32_t i = 1; i < count; ++i) {
        qzRenderable* item = items[i];
        const float key = keys[i];
        uint32_t j = i;
        for (; j > 0 && keys[j - 1] >= key; --j) {
            items[j] = items[j - 1];
            keys[j] = keys[j - 1];
        }
        items[j] = item;
        keys[j] = key;
    }
}

} // namespace

void qzRenderLayer::SortSlice() {
    if (sortKey == &SortKeyNone || m_sliceCount < 2) return;
    qzRenderable** items = qzRenderList::VisibleItems() + m_sliceStart;
    float* keys = qzRenderList::VisibleKeys() + m_sliceStart;
    // The order of an insertion sort that puts each item before the equal keys met so far: ascending
    // keys, equal keys in the reverse of their gathered order. Reversing first and sorting stably gives
    // the same order in n log n, which thousands of sprites in one layer need.
    uint32_t inOrder = 1;
    while (inOrder < m_sliceCount && keys[inOrder - 1] < keys[inOrder]) ++inOrder;
    // The scan wants strictly rising keys, because an equal pair still has to change places.
    if (inOrder == m_sliceCount) return;
    // A key that is not a number orders nothing: the insertion sort's own order then, as it stands.
    for (uint32_t i = 0; i < m_sliceCount; ++i)
        if (std::isnan(keys[i])) return InsertionSort(items, keys, m_sliceCount);
    static thread_local std::vector<std::pair<float, qzRenderable*>> scratch;
    scratch.resize(m_sliceCount);
    // Filled from the back: a, b, c with keys 3, 1, 3 become c, b, a, and the stable sort then
    // gives b, c, a. The buffer keeps its capacity between calls on a thread.
    for (uint32_t i = 0; i < m_sliceCount; ++i) scratch[m_sliceCount - 1 - i] = {keys[i], items[i]};
    std::stable_sort(scratch.begin(), scratch.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (uint32_t i = 0; i < m_sliceCount; ++i) {
        keys[i] = scratch[i].first;
        items[i] = scratch[i].second;
    }
}

// ---- what a frame writes -------------------------------------------------------------------------

bool qzRenderLayer::DrawsNothingBefore(const qzRenderable* postDraw) const {
    if (!(flags & kFlag_Enabled)) return true;
    // Relies on the slice of the latest CullAndSort, and looks at drawing alone: a layer that
    // merely clears still counts as drawing nothing.
    return m_sliceCount == 0 && (m_postDraw.Empty() || *m_postDraw.begin() == postDraw);
}

bool qzRenderLayer::ClearsEveryPixel() const {
    if (!(flags & kFlag_Enabled) || !(flags & kFlag_ClearColor)) return false;
    // Each camera pass clears its own viewport: one of them whole, or the two eyes' halves.
    bool left = false, right = false;
    for (uint32_t slot = 0; slot < kCameraSlots; ++slot) {
        const qzViewportRect* rect = m_viewports[slot];
        if (!m_cameras[slot] || !rect || rect->y0 > 0.0f || rect->y1 < 1.0f) continue;
        if (rect->x0 <= 0.0f && rect->x1 >= 1.0f) return true;
        // Either half may reach past the middle, but one half alone is not enough.
        left = left || (rect->x0 <= 0.0f && rect->x1 >= 0.5f);
        right = right || (rect->x0 <= 0.5f && rect->x1 >= 1.0f);
    }
    return left && right;
}

// ---- recording -----------------------------------------------------------------------------------

void qzRenderLayer::TargetSize(uint32_t* width, uint32_t* height) const {
    // A target missing from the table falls back to the window size, and without a device to the
    // reference size.
    if (renderTargets[0] >= 0) {
        qzRenderTargetTable* table = qzRenderTargetTable::Instance();
        if (const qzRenderTargetTable::Entry* entry = table ? table->Find(renderTargets[0]) : nullptr) {
            *width = entry->width;
            *height = entry->height;
            return;
        }
    }
    const qzRenderDevice* device = qzRenderDevice::Instance();
    if (device && device->windowWidth && device->windowHeight) {
        *width = device->windowWidth;
        *height = device->windowHeight;
    } else {
        *width = kLayerReferenceWidth;
        *height = kLayerReferenceHeight;
    }
}

void qzRenderLayer::EmitViewport(const qzViewportRect* rect, qzRenderContext& context) const {
    uint32_t width = 0, height = 0;
    TargetSize(&width, &height);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    if (!rect) {
        context.SetViewport(0, 0, ViewportWord(w), ViewportWord(h), 0.0f, 1.0f);
        return;
    }
    // On a 1920 x 1080 target the right eye gives x 960, y 0, width 960 and height 1080.
    context.SetViewport(ViewportWord(w * rect->x0), ViewportWord(h * rect->y0),
                        ViewportWord((rect->x1 - rect->x0) * w), ViewportWord((rect->y1 - rect->y0) * h),
                        0.0f, 1.0f);
}

void qzRenderLayer::Record(qzRenderContext& context) {
    if (!(flags & kFlag_Enabled)) return;
    context.WriteSelectRenderTargets(renderTargets);
    context.WriteApplyRenderTargets();
    // In stereo no pass uses this camera, so the loop below would not update it.
    if (m_monoCamera) m_monoCamera->UpdateMatrices();

    // Once per frame, not per camera pass: both eyes then draw equal keys in the same order.
    SortSlice();
    qzRenderable* const* items = qzRenderList::VisibleItems() + m_sliceStart;
    const bool clearColour = (flags & kFlag_ClearColor) != 0;
    const bool clearDepthStencil = (flags & kFlag_ClearDepth) != 0;
    for (uint32_t slot = 0; slot < kCameraSlots; ++slot) {
        if (!m_cameras[slot]) continue;
        m_currentViewport = m_viewports[slot];
        m_currentCamera = m_cameras[slot];
        EmitViewport(m_currentViewport, context);
        // Follows the viewport, so each eye clears its own half and leaves the other eye's picture
        // intact.
        if (clearColour || clearDepthStencil)
            context.WriteClear(clearColour, clearDepthStencil, clearColor, clearDepth, 0);
        m_currentCamera->UpdateMatrices();
        stateBlock.Record(context);
        for (uint32_t i = 0; i < m_sliceCount; ++i) items[i]->Draw(*this, context);
    }
    // From here GetCamera falls back to the mono camera or slot 0, which is what the post-draws
    // below see.
    m_currentViewport = nullptr;
    m_currentCamera = nullptr;

    EmitViewport(nullptr, context);
    // Draws may have bound other targets, so the layer's own are applied again before the resolve.
    if (flags & kFlag_Resolve) {
        context.WriteApplyRenderTargets();
        context.WriteResolveRenderTargets((flags & kFlag_ResolveFlag) ? 1 : 0);
    }
    if (flags & kFlag_Skip30) context.WriteSkip30();
    // Runs once, not per eye, over the whole target and after the resolve, so these draws are not
    // part of the copy made above.
    for (void* item : m_postDraw) static_cast<qzRenderable*>(item)->Draw(*this, context);
}
