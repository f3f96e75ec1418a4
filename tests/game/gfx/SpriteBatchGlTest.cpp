// The sprite batch on the real OpenGL device (SDL's offscreen driver over Mesa) with our own 2-D
// pipeline from the shader pak: a palettised sprite drawn through its texture set and the batch lands
// at its screen position with its palette's colours, transparent where its index is 0.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/qzDrawWarmup.h"
#include "game/core/Fixed.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "tests/support/SpriteBatchGlSupport.h"

namespace {

using namespace batch_gl_test;

// 16 x 16: red left half, green right half, a transparent 4 x 4 top-left corner, blue bottom-right.
std::vector<uint8_t> SpritePixels() {
    std::vector<uint8_t> pixels(256);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            uint8_t index = x < 8 ? 1 : 2;
            if (x < 4 && y < 4) index = 0;
            if (x >= 8 && y >= 12) index = 3;
            pixels[y * 16 + x] = index;
        }
    return pixels;
}

class SpriteBatchGl : public BatchGlFrameWorld {};

// A level's load warms the combination the batch says its items draw with; a frame of a sprite must draw
// with that very one, or the warm-up leaves the first sight of a sprite cold.
TEST_F(SpriteBatchGl, ASpriteFrameDrawsTheCombinationALevelWarmsUp) {
    const SpriteArt art =
        AddSprite("test:warm", SpritePixels(), {0x7FFF, qzPaletteWriter::Color15(255, 0, 0)});
    ASSERT_NE(art.set, nullptr);
    const qzDrawCombination warmed = SpriteBatchRenderer::DrawCombination();
    EXPECT_FALSE(qzDrawWarmup::IsReady(warmed));
    EXPECT_TRUE(art.set->Draw(FixedMat22::kIdentity, {FixedFromInt(20), FixedFromInt(20)},
                              art.palette->Row(0), 0, -4096, 0xFFFFFF, 31, false));
    RecordAndExecute();
    EXPECT_TRUE(qzDrawWarmup::IsReady(warmed)) << "the sprite drew with another combination";

    ReleaseTextureSet(art.set);
    ReleasePaletteNode(art.palette);
    ReleaseSpriteSheetNode(art.sheet);
}

TEST_F(SpriteBatchGl, APalettisedSpriteShowsItsColoursWhereItIsDrawn) {
    const SpriteArt art =
        AddSprite("test:batch", SpritePixels(), // its corner at the origin
                  {0x7FFF, qzPaletteWriter::Color15(255, 0, 0), qzPaletteWriter::Color15(0, 255, 0),
                   qzPaletteWriter::Color15(0, 0, 255)});
    SpriteSheetNode* sheet = art.sheet;
    PaletteNode* palette = art.palette;
    TextureSet* set = art.set;
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(palette, nullptr);
    ASSERT_NE(set, nullptr);

    // Drawn at pixel (100, 50), the fraction bits of the position dropped.
    const FixedVec2 position = {FixedFromInt(100) + 0x800, FixedFromInt(50) + 0x7FF};
    EXPECT_TRUE(set->Draw(FixedMat22::kIdentity, position, palette->Row(0), 0, -4096, 0xFFFFFF, 31, false));
    EXPECT_EQ(m_batch->ItemCount(), 1u);
    const std::vector<uint32_t> pixels = RecordAndExecute();
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight);
    auto at = [&](uint32_t x, uint32_t y) { return Handheld(pixels, x, y); };

    struct Probe {
        uint32_t x, y, colour;
        const char* what;
    };
    const Probe probes[] = {
        {104, 58, kRed, "left half"},
        {112, 54, kGreen, "right half"},
        {112, 63, kBlue, "bottom right"},
        {101, 51, kBackground, "index 0 is transparent"},
        {100, 54, kRed, "first column"},
        {115, 65, kBlue, "last pixel"},
        {99, 58, kBackground, "left of the sprite"},
        {116, 58, kBackground, "right of the sprite"},
        {108, 49, kBackground, "above the sprite"},
        {108, 66, kBackground, "below the sprite"},
    };
    for (const Probe& p : probes) EXPECT_EQ(at(p.x, p.y), p.colour) << p.what << " at " << p.x << ", " << p.y;

    // Flipped horizontally about its origin the sprite covers the 16 pixels left of it, mirrored.
    set->Draw(FixedMat22::kIdentity, position, palette->Row(0), 1, -4096, 0xFFFFFF, 31, false);
    const std::vector<uint32_t> flipped = RecordAndExecute();
    ASSERT_EQ(flipped.size(), pixels.size());
    EXPECT_EQ(Handheld(flipped, 95, 58), kRed);  // local x 4
    EXPECT_EQ(Handheld(flipped, 87, 63), kBlue); // local x 12
    EXPECT_EQ(Handheld(flipped, 98, 51), kBackground);
    EXPECT_EQ(Handheld(flipped, 104, 58), kBackground);

    ReleaseTextureSet(set);
    ReleasePaletteNode(palette);
    // The sheet node goes with its last reference (the set held one).
    ReleaseSpriteSheetNode(sheet);
}

// A window wider than the handheld screen, as a 16:9 one is: the screen in the middle (window pixels 64
// to 575) and margins of 32 handheld pixels each side, where the items do not show.
class SpriteBatchMarginsGl : public SpriteBatchGl {
protected:
    static constexpr uint32_t kMargin = 32;
    SpriteBatchMarginsGl() { m_width = 2 * (kScreenWidth + 2 * kMargin); }

    // Handheld pixel (x, y), x from -kMargin to kScreenWidth + kMargin - 1, alpha set.
    uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) const {
        return pixels[size_t(2 * y + 1) * m_width + size_t(2 * (x + int(kMargin)) + 1)] | 0xFF000000u;
    }
};

TEST_F(SpriteBatchMarginsGl, ItemsAreCutAtTheScreensEdgesAndTheMarginsKeepWhatWasThere) {
    const SpriteArt art =
        AddSprite("test:margins", SpritePixels(),
                  {0x7FFF, qzPaletteWriter::Color15(255, 0, 0), qzPaletteWriter::Color15(0, 255, 0),
                   qzPaletteWriter::Color15(0, 0, 255)});
    ASSERT_NE(art.set, nullptr);
    // Across the left edge (red half outside), across the right edge (green half outside), and one
    // wholly in the right margin.
    for (int x : {-8, 248, 270})
        art.set->Draw(FixedMat22::kIdentity, {FixedFromInt(x), FixedFromInt(100)}, art.palette->Row(0), 0,
                      -4096, 0xFFFFFF, 31, false);
    EXPECT_EQ(m_batch->ItemCount(), 3u);
    const std::vector<uint32_t> pixels = RecordAndExecute();
    ASSERT_EQ(pixels.size(), size_t(m_width) * m_height);

    struct Probe {
        int x, y;
        uint32_t colour;
        const char* what;
    };
    const Probe probes[] = {
        {-4, 108, kBackground, "the left sprite's red half, in the margin"},
        {-1, 108, kBackground, "the margin's last column"},
        {0, 108, kGreen, "the screen's first column"},
        {4, 108, kGreen, "the left sprite's green half, on the screen"},
        {252, 108, kRed, "the right sprite's red half, on the screen"},
        {255, 108, kRed, "the screen's last column"},
        {256, 108, kBackground, "the right sprite's green half, in the margin"},
        {260, 108, kBackground, "further in the margin"},
        {275, 108, kBackground, "the sprite in the margin"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(At(pixels, p.x, p.y), p.colour) << p.what << " at " << p.x << ", " << p.y;

    ReleaseTextureSet(art.set);
    ReleasePaletteNode(art.palette);
    ReleaseSpriteSheetNode(art.sheet);
}

} // namespace
