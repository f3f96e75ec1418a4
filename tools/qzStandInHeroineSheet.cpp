/*
 * Draws a simple blocky figure and writes it as a 4-bit sprite sheet. Picture paints one frame as
 * filled rectangles of palette indices, and MakeStandInHeroineSheet wraps each frame in a set of
 * one texture, with collision edges taken from StandInHeroine, before the sheet writer packs them
 * all.
 */
#include "tools/qzStandInHeroineSheet.h"

#include "game/world/StandInHeroine.h"
#include "tools/qzSpriteSheetWriter.h"

namespace {

// Palette indices: 1 hair, 2 skin, 3 dress, 4 boots.
std::vector<uint8_t> Picture(uint32_t width, uint32_t height, bool step) {
    std::vector<uint8_t> pixels(size_t(width) * height, 0);
    // The far edges are exclusive and clipped to the picture; later fills cover earlier ones.
    auto fill = [&](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint8_t index) {
        for (uint32_t y = y0; y < y1 && y < height; ++y)
            for (uint32_t x = x0; x < x1 && x < width; ++x) pixels[size_t(y) * width + x] = index;
    };
    fill(4, 2, 12, 8, 1);  // hair
    fill(5, 8, 11, 12, 2); // face
    fill(4, 12, 12, 24, 3);
    if (step) {
        fill(3, 24, 6, 30, 2), fill(10, 24, 13, 30, 2);
        fill(2, 30, 6, 32, 4), fill(10, 30, 14, 32, 4);
    } else {
        fill(5, 24, 8, 30, 2), fill(9, 24, 12, 30, 2);
        fill(5, 30, 8, 32, 4), fill(9, 30, 12, 32, 4);
    }
    return pixels;
}

} // namespace

std::vector<uint8_t> MakeStandInHeroineSheet() {
    constexpr uint8_t kTall = 2, kSize = 2;
    uint32_t width = 0, height = 0;
    qzSpriteSheetWriter::ShapeSize(kTall, kSize, &width, &height);
    qzSpriteSheetWriter writer;
    for (uint32_t frame = 0; frame < kStandInHeroineFrames; ++frame) {
        qzSpriteFrameSet set;
        // Only boxes 0 and 1 get the body's edges; the other four stay zero.
        for (int box = 0; box < 2; ++box) {
            set.boxes[0][box] = StandInHeroine::kBodyLeft;
            set.boxes[1][box] = StandInHeroine::kBodyRight;
            set.boxes[2][box] = StandInHeroine::kBodyTop;
            set.boxes[3][box] = StandInHeroine::kBodyBottom;
        }
        // Puts the origin at the bottom centre: the 16 x 32 picture starts at -8, -32.
        const int16_t left = int16_t(-int32_t(width) / 2), top = int16_t(-int32_t(height));
        // Right and bottom name the last pixel covered, so the bounds run from -8 to 7 and from
        // -32 to -1.
        set.bounds[0] = left, set.bounds[1] = int16_t(left + int32_t(width) - 1);
        set.bounds[2] = top, set.bounds[3] = -1;
        qzSpriteTexture texture;
        texture.x = left, texture.y = top;
        texture.shape = kTall, texture.size = kSize;
        // Frame 1 alone has the legs apart; any other frame stands.
        texture.pixels = Picture(width, height, frame == 1);
        set.textures.push_back(texture);
        writer.Add(set);
    }
    return writer.Write();
}
