// Palettised pixels to 16-bit texels. Colours are 15-bit (red bits 0-4, green 5-9, blue 10-14);
// index 0 is transparent. Palettes are first converted to R5G5B5A1 (red 11-15, green 6-10, blue 1-5,
// alpha bit 0), tiles are decoded through them, and the finished texels are rotated right by one bit
// into A1R5G5B5 (texture format 12): index 0 gives 0x0000, colour c gives
// 0x8000 | (c & 0x1F) << 10 | (c >> 5 & 0x1F) << 5 | (c >> 10 & 0x1F).
//
// The eight tile decoders expand one 8 x 8 tile (32 bytes at 4 bits per pixel, low nibble first; 64
// bytes at 8 bits) with an optional flip into texels.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kTileSide = 8;
constexpr uint32_t kTileBytes4bpp = 32;
constexpr uint32_t kTileBytes8bpp = 64;

// A 15-bit colour as R5G5B5A1 with the alpha bit set.
constexpr uint16_t ColorToR5G5B5A1(uint16_t color) {
    return static_cast<uint16_t>((color & 0x1F) << 11 | (color >> 5 & 0x1F) << 6 | (color >> 10 & 0x1F) << 1 |
                                 1);
}
// R5G5B5A1 to A1R5G5B5: the alpha bit moves from bit 0 to bit 15.
constexpr uint16_t RotateTexelRight(uint16_t texel) {
    return static_cast<uint16_t>(texel >> 1 | (texel & 1) << 15);
}
// What an opaque index of colour c becomes in the uploaded texture.
constexpr uint16_t ColorToA1R5G5B5(uint16_t color) {
    return RotateTexelRight(ColorToR5G5B5A1(color));
}
void RotateTexelsRight(uint16_t* texels, size_t count);

// out[0] = 0 and out[i] = ColorToR5G5B5A1(colors[i]) for i in 1..count-1.
void ConvertPaletteToR5G5B5A1(const uint16_t* colors, uint32_t count, uint16_t* out);

// Writes 8 x 8 texels, output row r at destination + r * pitch (in texels). palette holds converted
// colours: 16 for a 4-bit tile (already offset to its row), 256 for an 8-bit one. True when any source
// index is 0 (that texel is written as 0).
using TileDecoder = bool (*)(uint16_t* destination, uint32_t pitch, const uint8_t* tile,
                             const uint16_t* palette);

// Index: 0-3 the 8-bit decoders, 4-7 the 4-bit ones; within a group the flip (0 none, 1 horizontal,
// 2 vertical, 3 both).
extern const TileDecoder TileDecoderTable[8];

inline TileDecoder SelectTileDecoder(bool eightBit, uint32_t flip) {
    return TileDecoderTable[(eightBit ? 0 : 4) + (flip & 3)];
}
