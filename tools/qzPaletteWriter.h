// Writes the handheld game's palettes: 15-bit colours (u16, red bits 0-4, green 5-9, blue 10-14),
// index 0 transparent. A ".pal" file is 256 colours (512 bytes); a scene (".scn") starts with its
// layer palette and then its sprite palette, 256 colours each (1024 bytes), before the rest of the scene.
#pragma once

#include <cstdint>
#include <vector>

class qzPaletteWriter {
public:
    static constexpr uint32_t kColorCount = 256;

    // The 15-bit colour of 8-bit channels (each keeps its top five bits).
    static constexpr uint16_t Color15(uint8_t r, uint8_t g, uint8_t b) {
        return static_cast<uint16_t>((r >> 3) | (g >> 3) << 5 | (b >> 3) << 10);
    }

    // A ".pal": colors padded with 0 (or cut) to 256 entries.
    static std::vector<uint8_t> WritePal(const std::vector<uint16_t>& colors);
    // The 1024-byte palette pair a scene starts with: the layer palette, then the sprite palette (each
    // padded or cut to 256 colours).
    static std::vector<uint8_t> WriteScenePalettes(const std::vector<uint16_t>& layer,
                                                   const std::vector<uint16_t>& sprite);
    // A palette whose colour i of row r is distinct for every (r, i): handy to tell rows apart.
    static std::vector<uint16_t> TestPalette();
};
