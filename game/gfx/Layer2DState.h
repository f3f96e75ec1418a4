// Flags and values of the handheld game's 2-D layer that its widgets, menus and popups read. The tint
// word is the batch's current colour (SpriteBatchRenderer::CurrentColor); the display mode is the
// program's.
#pragma once

#include <cstdint>

struct Layer2DState {
    // The pointer as the menus read it: pressed this frame, and where, in logical-screen pixels.
    struct Pointer {
        uint8_t pressed = 0;
        int32_t x = 0;
        int32_t y = 0;
    };

    // A menu screen exists (the achievement popup and the 2-D frame read it).
    bool menuActive = false;
    // No letterbox bars (the ending page and the pause menu set it).
    bool noBars = false;
    // Popups stay away while the credits run.
    bool popupBlocking = false;
    // The game data is not reloaded from, nor written to, the save.
    bool savingDisabled = false;
    Pointer pointer;
    // The handheld game's current state number, which the host world installs (none: -1).
    int32_t (*gameStateQuery)() = nullptr;

    int32_t GameState() const { return gameStateQuery ? gameStateQuery() : -1; }
    static Layer2DState& Get();
};

// Colour words. Widget text takes 0xRRGGBBAA, the 2-D layer's tint 0xAARRGGBB, and the UI nodes and
// sprites keep four bytes in memory in the order blue, green, red, alpha.
struct BgraBytes {
    uint8_t b = 0, g = 0, r = 0, a = 0;
    bool operator==(const BgraBytes&) const = default;
};

constexpr uint32_t ArgbFromRgba(uint32_t rgba) {
    return (rgba >> 8) | (rgba << 24);
}
constexpr uint32_t RgbaFromArgb(uint32_t argb) {
    return (argb << 8) | (argb >> 24);
}
constexpr BgraBytes BgraFromArgb(uint32_t argb) {
    return {uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16), uint8_t(argb >> 24)};
}
constexpr uint32_t ArgbFromBgra(BgraBytes bytes) {
    return uint32_t(bytes.b) | uint32_t(bytes.g) << 8 | uint32_t(bytes.r) << 16 | uint32_t(bytes.a) << 24;
}
constexpr BgraBytes BgraFromRgba(uint32_t rgba) {
    return BgraFromArgb(ArgbFromRgba(rgba));
}
constexpr uint32_t RgbaFromBgra(BgraBytes bytes) {
    return RgbaFromArgb(ArgbFromBgra(bytes));
}
