// The final blit: copies the frame image to the back buffer with the brightness setting, letterboxed
// (or stretched) to the window it is shown in. It sits in the last layer's post-draw list and records
// its draw like any renderable. Engine thread.
#pragma once

#include <cstdint>

#include "engine/render/qzRenderable.h"

class qzFinalBlit : public qzRenderable {
public:
    static constexpr uint32_t kMode_Letterbox = 0; // black bars keep the back buffer's aspect
    static constexpr uint32_t kMode_Stretch = 1;
    // Brightness within this of 0.5 draws with the plain copy.
    static constexpr float kNeutralBand = 0.01f;

    struct Box {
        uint16_t x, y, width, height;
    };

    qzFinalBlit();

    // The one final blit of the process, built before main.
    static qzFinalBlit& Get();

    // Nothing until the shader pak is loaded or while there is no render device.
    void Draw(qzRenderLayer& layer, qzRenderContext& context) override;

    // The centred viewport of a window of width x height pixels whose client area is clientWidth x
    // clientHeight, for a picture of the given aspect. False (box untouched) when the client area has the
    // back buffer's aspect (backWidth x backHeight) or no area at all.
    static bool Letterbox(uint32_t width, uint32_t height, uint32_t clientWidth, uint32_t clientHeight,
                          uint32_t backWidth, uint32_t backHeight, Box* box);
    // The size of the client area the back buffer is shown in: the render device's window in pixels,
    // else the window size of the device.
    static void ClientSize(uint32_t* width, uint32_t* height);

    int32_t sourceTarget = 2; // the frame image
    uint32_t windowMode = kMode_Letterbox;
};
