/*
 * Draws the pad's frames in code and packs them into a sprite sheet. MakeSheet asks FramePixels
 * for one frame at a time and hands each to the writer with its bounds and boxes. Pixels hold only
 * the small Ink numbers, so they show the right colours only once AddColors has filled the same
 * row of the master palette.
 */
#include "tools/qzDemoLauncher.h"

#include <cstddef>

#include "tools/qzPaletteWriter.h"
#include "tools/qzSpriteSheetWriter.h"

namespace demo_launcher {

std::vector<uint8_t> FramePixels(uint32_t frame) {
    std::vector<uint8_t> pixels(kWidth * kHeight, kClear);
    auto put = [&pixels](int32_t x, int32_t y, uint8_t ink) {
        if (x >= 0 && y >= 0 && uint32_t(x) < kWidth && uint32_t(y) < kHeight)
            pixels[size_t(y) * kWidth + x] = ink;
    };
    // The base: a slab on the last four rows with a rim on top.
    for (int32_t x = 2; x < 30; ++x) {
        put(x, 12, kRim);
        for (int32_t y = 13; y < 16; ++y) put(x, y, x == 2 || x == 29 ? kRim : kBase);
    }
    // Three chevrons above it; the lit one climbs (forward) or sinks (back) frame by frame.
    const bool back = frame >= 3;
    const uint32_t step = frame % 3;
    for (uint32_t c = 0; c < 3; ++c) {
        const int32_t top = 1 + int32_t(c) * 4;
        const uint32_t lit = back ? step : 2 - step;
        // The middle glow sits one chevron above the lit one, wrapping round: in frame 1 chevron 1
        // is lit and chevron 0, lit next in frame 2, glows; for the back pad it marks the one just
        // lit.
        const uint8_t ink = c == lit ? kGlowBright : (c + 1) % 3 == lit ? kGlow : kGlowDim;
        for (int32_t d = 0; d < 6; ++d) {
            const int32_t y = back ? top + 2 - d / 2 : top + d / 2;
            put(15 - d, y, ink);
            put(16 + d, y, ink);
        }
    }
    return pixels;
}

std::vector<uint8_t> MakeSheet() {
    qzSpriteSheetWriter writer(false);
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
        qzSpriteFrameSet set;
        qzSpriteTexture texture;
        texture.shape = 1, texture.size = 2; // 32 x 16
        // Puts pixel row 12, the rim, at y 0, so the slab hangs below the origin.
        texture.x = -int16_t(kWidth / 2), texture.y = -int16_t(kHeight - 4);
        texture.pixels = FramePixels(frame);
        set.textures = {texture};
        set.bounds[0] = texture.x, set.bounds[1] = int16_t(kWidth / 2);
        set.bounds[2] = texture.y, set.bounds[3] = 4;
        // Box 0 its body, box 2 the top her feet set off.
        for (int edge = 0; edge < 4; ++edge) set.boxes[edge][0] = set.boxes[edge][2] = kPadBox[edge];
        writer.Add(set);
    }
    return writer.Write();
}

void AddColors(std::vector<uint16_t>& colors) {
    const size_t row = kPaletteRow * 16;
    // Row 8 starts at colour 128, so a palette under 144 colours is left unchanged.
    if (colors.size() < row + 16) return;
    colors[row + kRim] = qzPaletteWriter::Color15(40, 40, 56);
    colors[row + kBase] = qzPaletteWriter::Color15(96, 104, 128);
    colors[row + kGlowDim] = qzPaletteWriter::Color15(40, 96, 120);
    colors[row + kGlow] = qzPaletteWriter::Color15(80, 176, 216);
    colors[row + kGlowBright] = qzPaletteWriter::Color15(200, 248, 255);
}

} // namespace demo_launcher
