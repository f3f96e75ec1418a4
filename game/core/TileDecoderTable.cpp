/*
 * Turns palettised tiles into 16-bit texels in three separate stages: a converted palette, a
 * decoder picked from the table, and a final one-bit rotation of the finished texels.
 */
#include "game/core/TileDecoderTable.h"

namespace {

// One decoder per depth and flip; the flips only change which source row and pixel feed an output
// texel, so one template serves all eight.
template <bool EightBit, bool FlipX, bool FlipY>
bool DecodeTile(uint16_t* destination, uint32_t pitch, const uint8_t* tile, const uint16_t* palette) {
    constexpr uint32_t rowBytes = EightBit ? 8 : 4;
    bool transparent = false;
    for (uint32_t row = 0; row < kTileSide; ++row) {
        const uint8_t* source = tile + (FlipY ? kTileSide - 1 - row : row) * rowBytes;
        uint16_t* out = destination + row * pitch;
        for (uint32_t x = 0; x < kTileSide; ++x) {
            const uint32_t pixel = FlipX ? kTileSide - 1 - x : x;
            // At 4 bits a byte holds two pixels, so pixel 5 reads byte 2 and shifts it by 4 to get
            // the high nibble.
            const uint32_t index = EightBit ? source[pixel] : (source[pixel >> 1] >> ((pixel & 1) * 4)) & 0xF;
            if (index == 0) {
                out[x] = 0;
                transparent = true;
            } else {
                out[x] = palette[index];
            }
        }
    }
    return transparent;
}

} // namespace

// The order has to match SelectTileDecoder, with flip bit 0 as FlipX and bit 1 as FlipY: a 4-bit
// tile flipped vertically is 4 + 2 = 6.
const TileDecoder TileDecoderTable[8] = {
    DecodeTile<true, false, false>, DecodeTile<true, true, false>,   DecodeTile<true, false, true>,
    DecodeTile<true, true, true>,   DecodeTile<false, false, false>, DecodeTile<false, true, false>,
    DecodeTile<false, false, true>, DecodeTile<false, true, true>,
};

void RotateTexelsRight(uint16_t* texels, size_t count) {
    for (size_t i = 0; i < count; ++i) texels[i] = RotateTexelRight(texels[i]);
}

void ConvertPaletteToR5G5B5A1(const uint16_t* colors, uint32_t count, uint16_t* out) {
    // Without this an empty palette would still get a write to out[0].
    if (count == 0) return;
    out[0] = 0;
    for (uint32_t i = 1; i < count; ++i) out[i] = ColorToR5G5B5A1(colors[i]);
}
