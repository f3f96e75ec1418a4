// The render list: once per engine frame it prepares the render layers and submits them, which records
// them into the update-side render context and posts the frame to the render thread. The sixteen layers
// (cameras, culling, sorting, recording) come with the render-layer work; until then a frame records
// nothing and SubmitFrame only posts it, so the render thread still runs, fences and presents every frame.
#pragma once

#include <cstdint>

class qzRenderList {
public:
    // Once; a second call does nothing.
    static void Init();
    static bool IsInitialised();
    // Engine thread, once per frame before SubmitFrame: camera matrices, culling and sorting of the layers;
    // nothing to prepare until the layers exist.
    static void PrepareFrame();
    // Engine thread: posts the frame message (kind 10, priority 50) to the render thread; false when
    // there is no render thread to post to.
    static bool SubmitFrame();
    // Engine shutdown: frees the layers' list pools (none yet) and undoes Init.
    static void FreeLayerPools();
};
