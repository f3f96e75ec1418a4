// The render list: the sixteen render layers in their fixed draw order, the frame's visible tables, one
// pre-draw and one end-of-frame callback. Once per engine frame PrepareFrame updates the layers' cameras
// and culls and sorts every layer into the visible tables; SubmitFrame records the layers into the
// update-side render context and posts the frame to the render thread. Engine thread only (Init runs at
// engine boot).
//
// Draw order (layer bits): 0, 1, 2 scene, 3 lit scene, 4, 5 particles, 6 user interface, 11 movie, 12,
// 10, 7 fades, 8, 9, 13, 14, 15 final blit.
#pragma once

#include <cstdint>

#include "engine/core/qzIntrusiveList.h"
#include "engine/render/qzRenderLayer.h"

class qzBlockPool;
class qzRenderable;
class qzRenderContext;
class qzStereoEyeCamera;

class qzRenderList {
public:
    static constexpr uint32_t kLayerCount = 16;
    // The visible tables hold this many renderables for all layers together.
    static constexpr uint32_t kMaxVisible = 2048;
    // Layer bits in draw order.
    static constexpr uint32_t kDrawOrder[kLayerCount] = {0,  1,  2, 3, 4, 5,  6,  11,
                                                         12, 10, 7, 8, 9, 13, 14, 15};
    // In stereo mode the layers from this draw position on draw through the eye cameras.
    static constexpr uint32_t kFirstStereoPosition = 6;
    // The chunks of the layers' lists come from one pool of this many blocks.
    static constexpr uint32_t kPoolBlocks = 50;

    using PreDrawFunction = void (*)(void* argument);
    using EndOfFrameFunction = void (*)(void* argument);

    // Links the layers in draw order and gives each its blocks, sort key, flags and camera; creates the
    // stereo eye cameras when stereo was asked for, the standard render targets (when the render-target
    // table exists and has none yet) and initialises the default screen camera. Once: a second call does
    // nothing until FreeLayerPools.
    static void Init();
    static bool IsInitialised();

    // Engine thread, once per frame before SubmitFrame (also in the boot's loading frames): updates every
    // layer's camera matrices, calls the pre-draw callback, then culls and sorts every layer.
    static void PrepareFrame();
    // Engine thread, once per frame after PrepareFrame: while a render device exists, records every layer
    // into the update-side render context and finishes the decoded GPU-handle textures; then posts the
    // frame message (kind 10, priority 50) to the render thread, with or without a device. False, with a
    // log line and nothing recorded, when there is no render thread to post to. The visible tables are
    // emptied afterwards, and the end-of-frame callback runs last.
    static bool SubmitFrame();
    // Records every linked layer in draw order into the context.
    static void RecordFrame(qzRenderContext& context);
    // Engine shutdown: empties both lists of every layer (clearing the renderables' bits) and frees their
    // chunks, removes the eye cameras, puts every layer back on the default screen camera, unlinks the
    // layers and undoes Init.
    static void FreeLayerPools();

    // The slot holds one callback, run by PrepareFrame between the camera updates and the culling (the
    // model streamer's update). Setting while the slot is taken does nothing and answers false; clearing
    // only clears a slot holding the same argument.
    static bool SetPreDrawCallback(PreDrawFunction function, void* argument);
    static void ClearPreDrawCallback(void* argument);
    // The end-of-frame slot holds one callback, run by SubmitFrame once the frame is over: after the
    // frame message has been posted (or refused), and also when there is no render thread, so that what
    // was queued for the frame does not pile up (the sprite batch's clear). Same rules as the pre-draw
    // slot.
    static bool SetEndOfFrameCallback(EndOfFrameFunction function, void* argument);
    static void ClearEndOfFrameCallback(void* argument);

    // The layer of a bit (0..15), or none. The layers are among the engine's globals, built before main.
    static qzRenderLayer* Layer(uint32_t bit);
    // What the layer of a bit is built with and set up with again by Init: its render target, blocks,
    // sort key and flags. A bit past the sixteenth gets a disabled layer's.
    static const qzRenderLayer::Setup& LayerSetup(uint32_t bit);
    // The linked layers in draw order (empty before Init).
    static const qzIntrusiveList<qzRenderLayer>& Layers();

    // The frame's visible tables, filled by the layers' culling.
    static uint32_t VisibleCount();
    static qzRenderable** VisibleItems();
    static float* VisibleKeys();
    // False when the tables are full.
    static bool AppendVisible(qzRenderable* renderable, float key);

    // Stereo (head-mounted display) mode is decided before Init: the start-up's "vr" option asks for it.
    static void RequestStereo(bool on);
    static bool StereoRequested();
    // The eye cameras (0 left, 1 right) while they exist, else none.
    static qzStereoEyeCamera* EyeCamera(uint32_t eye);

    // The pool the layers' list chunks come from.
    static qzBlockPool& LayerChunkPool();

private:
    friend class qzRenderLayer;
    // A layer leaving the list when it is destroyed.
    static void Unlink(qzRenderLayer* layer);
    static void CreateEyeCameras();
    static void RemoveEyeCameras();
};
