// Writes ".tex" textures: u32 format index, u32 width, u32 height, 20 zero bytes, then level 0's rows
// tightly packed (a partial 4 x 4 block counts whole) as one LZ block.
//
// Pictures are given as A8R8G8B8 words, rows top first, and converted into any of the thirteen
// formats: the 32-bit formats keep the words (X8R8G8B8 with alpha 0xFF), A8L8 and L8 take the
// luminance ((77 r + 150 g + 29 b) / 256), R32F the luminance / 255, the float formats the four
// channels / 255 (red first), A1R5G5B5 the top bits with alpha 1 from 128 up, and DXT1 / DXT5 are
// compressed block by block (two end colours per block from the pixels' extremes; DXT1 keeps pixels
// with alpha under 128 transparent).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render/qzTexture.h"

class qzTextureWriter {
public:
    static constexpr uint32_t kHeaderSize = 32;

    // A ".tex" file of level-0 bytes already in the format's layout; empty when the size does not match
    // the format, width and height, or the format is unknown.
    static std::vector<uint8_t> Write(uint32_t format, uint32_t width, uint32_t height, const uint8_t* pixels,
                                      size_t size);
    static std::vector<uint8_t> Write(uint32_t format, uint32_t width, uint32_t height,
                                      const std::vector<uint8_t>& pixels) {
        return Write(format, width, height, pixels.data(), pixels.size());
    }
    // A picture converted into the format and written as a ".tex" file.
    static std::vector<uint8_t> WritePicture(uint32_t format, uint32_t width, uint32_t height,
                                             const std::vector<uint32_t>& argb);
    static bool WriteFile(const char* path, const std::vector<uint8_t>& bytes);

    // Level-0 bytes of a picture (width x height words) in the format; empty for an unknown format
    // or a picture of the wrong size.
    static std::vector<uint8_t> Convert(uint32_t format, uint32_t width, uint32_t height,
                                        const std::vector<uint32_t>& argb);
    // One 4 x 4 block (16 words, rows top first).
    static void EncodeDxt1Block(const uint32_t* argb16, uint8_t out[8]);
    static void EncodeDxt5Block(const uint32_t* argb16, uint8_t out[16]);

    // A small colourful picture: cells of 8 x 8 pixels in eight opaque colours that every format
    // keeps exactly (channels 0 or 255, and each 4 x 4 block one colour, so DXT loses nothing).
    static std::vector<uint32_t> TestPicture(uint32_t width, uint32_t height);
    // The ".tex" file of the test picture, DXT1 by default.
    static std::vector<uint8_t> TestTexture(uint32_t format = QZ_DXT1, uint32_t width = 64,
                                            uint32_t height = 64);
};
