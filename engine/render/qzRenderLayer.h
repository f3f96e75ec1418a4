// One of the sixteen render layers a frame is recorded from, in the render list's fixed order. A layer
// holds the renderables registered with it, a camera (two in stereo mode, one per eye), a render-target
// set, the blend, depth and raster blocks it draws with, an optional clear before each camera pass and
// an optional resolve after drawing, and a post-draw list of renderables drawn after its own (the post
// pass, the final blit, the screenshot hooks). Each frame the render list culls and sorts every layer,
// then records them in order. Engine thread only.
#pragma once

#include <cstdint>

#include "engine/core/ChunkedPtrList.h"
#include "engine/core/qzIntrusiveList.h"
#include "engine/render/qzRenderStateBlock.h"

class qzCamera;
class qzRenderable;
class qzRenderContext;

// Sort keys: smaller keys draw first.
using qzSortKeyFunction = float (*)(const qzRenderable& renderable);
// 0 for everything: the layer draws in the order its renderables were collected (list order).
float SortKeyNone(const qzRenderable& renderable);
// The world translation's z minus the world bounds' half depth: nearest face first.
float SortKeyByDepth(const qzRenderable& renderable);
// Minus the world bounds' far face (centre z + half depth): far things first.
float SortKeyBackToFront(const qzRenderable& renderable);
// Minus the world translation's z.
float SortKeyNegZ(const qzRenderable& renderable);

// A viewport as a part of the render target, each coordinate 0..1.
struct qzViewportRect {
    float x0, y0, x1, y1;
};
extern const qzViewportRect kViewportFull;     // {0, 0, 1, 1}
extern const qzViewportRect kViewportLeftEye;  // {0, 0, 0.5, 1}
extern const qzViewportRect kViewportRightEye; // {0.5, 0, 1, 1}

class qzRenderLayer {
public:
    static constexpr uint32_t kLayerCount = 16;
    static constexpr uint32_t kCameraSlots = 4;
    static constexpr uint32_t kNoBit = 0xFFFFFFFFu;

    // Layer flags.
    static constexpr uint32_t kFlag_ClearColor = 0x80;   // clear the colour before each camera pass
    static constexpr uint32_t kFlag_ClearDepth = 0x100;  // clear depth and stencil before each camera pass
    static constexpr uint32_t kFlag_Resolve = 0x200;     // resolve the bound targets after drawing
    static constexpr uint32_t kFlag_Skip30 = 0x400;      // record command 30 after drawing
    static constexpr uint32_t kFlag_ResolveFlag = 0x800; // carried in the resolve record
    static constexpr uint32_t kFlag_Enabled = 0x1000;    // without it a layer is neither culled nor recorded

    // The bits of the layers with a fixed role.
    static constexpr uint32_t kBit_Scene = 2;         // models and sprite quads; render target 1
    static constexpr uint32_t kBit_LitScene = 3;      // the lit scene; post pass in its post-draw list
    static constexpr uint32_t kBit_Particles = 5;     // default layer of particle effects
    static constexpr uint32_t kBit_UserInterface = 6; // user interface and the 2D sprite batch
    static constexpr uint32_t kBit_Fade = 7;          // screen transitions and fades
    static constexpr uint32_t kBit_Movie = 11;        // movie picture
    static constexpr uint32_t kBit_Final = 15;        // final blit to the back buffer

    // What a layer is built with, and what the render list's set-up gives it again.
    struct Setup {
        int32_t firstTarget; // render-target index of slot 0; -1 the back buffer
        qzRenderStateBlock stateBlock;
        qzSortKeyFunction sortKey;
        uint32_t flags;
    };

    // Takes the next bit of the layer counter (0..15 in construction order) and the render list's setup
    // of that bit; a layer built past the sixteenth gets no bit, with a log line, and holds nothing.
    // Both lists take their chunks from the render list's pool.
    qzRenderLayer();
    // Takes every renderable out (clearing its bit) and leaves the render list.
    virtual ~qzRenderLayer();
    qzRenderLayer(const qzRenderLayer&) = delete;
    qzRenderLayer& operator=(const qzRenderLayer&) = delete;

    // The layer whose bit this is while it exists, else none.
    static qzRenderLayer* FromBit(uint32_t bit);

    // Back to the setup: render targets {first, -1, -1, -1}, blocks, sort key, flags, clear colour 0,
    // clear depth 1.0, the default screen camera in slot 0, full viewports, no mono camera, empty slice.
    // The lists keep their renderables.
    void Configure(const Setup& setup);

    // Appends to the renderables list and sets the layer's bit in the mask. A renderable already in
    // the list stays there once. False (logged) when the list cannot grow or the layer has no bit.
    bool Add(qzRenderable* renderable);
    // The same for the post-draw list.
    bool AddPostDraw(qzRenderable* renderable);
    // Takes the renderable out of both lists (the list closes the gap) and clears the layer's bit; one
    // that is not in the layer leaves the lists as they are.
    void Remove(qzRenderable* renderable);
    bool Contains(const qzRenderable* renderable) const { return m_renderables.Contains(renderable); }
    bool PostDrawContains(const qzRenderable* renderable) const { return m_postDraw.Contains(renderable); }
    uint32_t RenderableCount() const { return m_renderables.Count(); }
    uint32_t PostDrawCount() const { return m_postDraw.Count(); }
    // Empties both lists, clearing the layer's bit in every renderable, and frees their chunks.
    void FreeLists();

    // None means the default screen camera. While the stereo eye cameras exist, any other camera
    // becomes the mono camera and the eyes draw in slots 0 and 1 over the left and right half.
    void SetCamera(qzCamera* camera);
    // The camera being drawn, else the mono camera, else slot 0's: never none.
    qzCamera* GetCamera() const;
    qzCamera* CameraSlot(uint32_t slot) const { return slot < kCameraSlots ? m_cameras[slot] : nullptr; }
    const qzViewportRect* ViewportSlot(uint32_t slot) const {
        return slot < kCameraSlots ? m_viewports[slot] : nullptr;
    }
    qzCamera* MonoCamera() const { return m_monoCamera; }

    // Collects the visible renderables of this frame into the render list's visible tables, each
    // with its sort key. Renderables with kFlag_Cull are tested against the four side planes of the
    // camera's frustum; a box touching a plane is kept. What no longer fits in the tables is left out
    // with a log line.
    void CullAndSort();
    // After this frame's cull: whether recording the layer draws nothing into its targets before the
    // given renderable of its post-draw list (none: before the list's end). The clear does not count.
    bool DrawsNothingBefore(const qzRenderable* postDraw) const;
    // Whether the colour clear before the camera passes reaches every pixel of the first target.
    bool ClearsEveryPixel() const;
    // Records the layer: render targets, then per camera pass the viewport, the clear, the state
    // blocks and the visible renderables in key order; then the full-target viewport, the resolve,
    // command 30 and the post-draw list. Among equal keys the renderable collected later draws first.
    virtual void Record(qzRenderContext& context);
    // The viewport of a part of the render target (none: all of it), depth 0..1.
    void EmitViewport(const qzViewportRect* rect, qzRenderContext& context) const;
    // The size of the first render target: the window for -1 (or for a target that does not exist),
    // 1920 x 1080 while there is no render device.
    void TargetSize(uint32_t* width, uint32_t* height) const;

    uint32_t Bit() const { return m_bit; }
    // This frame's visible renderables: [SliceStart, SliceStart + SliceCount) of the render list's
    // visible tables, valid from the cull to the end of the frame's submission.
    uint32_t SliceStart() const { return m_sliceStart; }
    uint32_t SliceCount() const { return m_sliceCount; }
    void ClearSlice() { m_sliceStart = m_sliceCount = 0; }

    // The layer's place in the render list.
    qzListLink<qzRenderLayer> link;

    qzSortKeyFunction sortKey = &SortKeyNone;
    qzRenderStateBlock stateBlock = {};
    int32_t renderTargets[4] = {-1, -1, -1, -1};
    uint32_t clearColor = 0; // A8R8G8B8
    float clearDepth = 1.0f;
    uint32_t flags = 0;

private:
    // Insertion sort of the slice by ascending key; an item moves in front of every item whose key is
    // greater or equal, so equal keys end up in reverse collection order.
    void SortSlice();
    bool AddTo(ChunkedPtrList& list, qzRenderable* renderable);

    ChunkedPtrList m_renderables;
    ChunkedPtrList m_postDraw;
    const qzViewportRect* m_viewports[kCameraSlots];
    qzCamera* m_cameras[kCameraSlots] = {};
    const qzViewportRect* m_currentViewport = nullptr;
    qzCamera* m_currentCamera = nullptr;
    qzCamera* m_monoCamera = nullptr;
    uint32_t m_sliceStart = 0;
    uint32_t m_sliceCount = 0;
    uint32_t m_bit;
};
