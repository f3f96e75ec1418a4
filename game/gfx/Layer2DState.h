// Flags and values of the handheld game's 2-D layer that its widgets read while they draw. The tint word
// is the batch's current colour (SpriteBatchRenderer::CurrentColor); the display mode is the program's.
#pragma once

#include <cstdint>

struct Layer2DState {
    // No letterbox bars (the ending page and the pause menu set it).
    bool noBars = false;
    // The handheld game's current state number, which the host world installs (none: -1).
    int32_t (*gameStateQuery)() = nullptr;

    int32_t GameState() const { return gameStateQuery ? gameStateQuery() : -1; }
    static Layer2DState& Get();
};
