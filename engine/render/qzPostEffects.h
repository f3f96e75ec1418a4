// The frame's post effects as a whole: the depth-fog settings the mesh shaders read, and the set-up that
// puts the post pass, the final blit and the two screenshot hooks into their layers' post-draw lists.
// Engine thread.
#pragma once

#include <cstdint>

// The one depth-fog record. The mesh draw sends params as a vertex constant and color as a pixel
// constant while on is set.
struct qzDepthFogSettings {
    float start;
    float end;
    float color[4]; // red, green, blue, alpha
    uint8_t on;
    float params[4]; // start², end² - start², then two words nothing here writes
};

class qzPostEffects {
public:
    // The depth-fog record.
    static qzDepthFogSettings& Settings();
    // The render list's defaults: start 0, end 100, colour (0.75, 0.75, 0.75) with alpha 0, off,
    // parameters 0.
    static void ResetDepthFog();
    // The fog script function: start, end and colour (alpha 1), the two parameters from them, fog on.
    static void SetDepthFog(float start, float end, float red, float green, float blue);

    // The render list's set-up: the lit-scene layer's post-draw list takes the post pass, then the
    // first screenshot hook; the last layer's the final blit, then the second screenshot hook; the depth
    // fog goes back to its defaults. Renderables already there stay once.
    static void InstallInLayers();
};
