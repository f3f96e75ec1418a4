// The widget fonts: the grid metrics the game keeps, the atlases the writer draws on that grid from the
// outline font, and the registry reading them in order.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/gfx/GuiFontRegistry.h"
#include "tests/game/gfx/OutlineFontTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzGlyphAtlasWriter.h"

namespace {

using font_test::kOutlineFont;
using font_test::OutlineFont;

// The layout of the first standard font serves the tests here, so the metrics, the written atlas
// and the pixel reads below agree on one grid.
constexpr GlyphGridLayout kLayout = GuiFontRegistry::kStandardFonts[0].layout;

// The alpha values inside glyph index i's cell, its top row first (the atlas stores its bottom row
// first).
std::vector<uint8_t> CellAlpha(const std::vector<uint8_t>& atlas, const GuiGlyphMetrics& cell) {
    std::vector<uint8_t> alpha;
    const int32_t width = GuiFontRegistry::GridAtlasWidth(kLayout);
    const int32_t height = GuiFontRegistry::GridAtlasHeight(kLayout);
    for (int32_t y = 0; y < kLayout.cellHeight; ++y)
        for (int32_t x = 0; x < kLayout.cellWidth; ++x) {
            // Counting back from the last stored row undoes the bottom-up order: y 0 of a cell
            // whose top is 0 reads row height - 1, and each further y steps one stored row down.
            const size_t row = size_t(height - 1 - (cell.top + y));
            // A pixel takes four bytes after the header with alpha as the last of them, hence the
            // factor 4 and the + 3.
            alpha.push_back(
                atlas[GuiFontRegistry::kAtlasHeaderSize + (row * size_t(width) + size_t(cell.left + x)) * 4 + 3]);
        }
    return alpha;
}

// The faintest nonzero alpha counts as ink, and an empty vector has none.
bool AnyInk(const std::vector<uint8_t>& alpha) {
    for (uint8_t a : alpha)
        if (a) return true;
    return false;
}

// Cells are handed out from code 30, sixteen to a row. Code 33 is index 3, so column 3 of row 0;
// code 46 is index 16, so column 0 of row 1; code 126 is index 96, so column 0 of row 6. Codes 30
// and 31 keep their places in the count though their metrics are zero.
TEST(GuiFontRegistryTest, GridMetricsLeaveTheControlCodesEmptyAndGiveEveryGlyphItsCell) {
    const GuiFontRegistry::MetricsTable table = GuiFontRegistry::GridMetrics(kLayout);
    const struct {
        int code;
        int32_t left, top, width, advance;
    } cases[] = {
        {30, 0, 0, 0, 0},
        {31, 0, 0, 0, 0},
        {32, 0, 0, 0, kLayout.cellWidth}, // a space only advances
        {33, 3 * kLayout.cellWidth, 0, kLayout.cellWidth, kLayout.cellWidth},
        {46, 0, kLayout.cellHeight, kLayout.cellWidth, kLayout.cellWidth}, // first cell of row 1
        {126, 0, 6 * kLayout.cellHeight, kLayout.cellWidth, kLayout.cellWidth},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The table starts at kFirstCode, not at 0, so a character code has to be rebased before
        // it indexes.
        const GuiGlyphMetrics& glyph = table[size_t(c.code - GuiFontRegistry::kFirstCode)];
        EXPECT_EQ(glyph.left, c.left);
        EXPECT_EQ(glyph.top, c.top);
        EXPECT_EQ(glyph.width, c.width);
        EXPECT_EQ(glyph.advance, c.advance);
        // A glyph with a width is raised by the ascent, which makes its y offset negative; the
        // entries without a width, the space among them, keep 0.
        EXPECT_EQ(glyph.yOffset, c.width ? -kLayout.ascent : 0);
    }
    // Codes 30 to 126 are 97 cells: six full rows of sixteen and one cell over, which needs a
    // seventh row.
    EXPECT_EQ(GuiFontRegistry::GridAtlasHeight(kLayout), 7 * kLayout.cellHeight);
}

// Checks the writer against the registry's own arithmetic: the header must give the size computed
// from the layout, and ink must turn up in the cells that GridMetrics names. A change to the grid
// on one side alone fails here.
TEST(GuiFontRegistryTest, TheWrittenAtlasHoldsEachGlyphInItsCellOnTheGrid) {
    const std::vector<uint8_t> font = OutlineFont();
    ASSERT_FALSE(font.empty()) << kOutlineFont;
    std::string error;
    const std::vector<uint8_t> atlas = WriteGlyphAtlas(font, kLayout, &error);
    ASSERT_FALSE(atlas.empty()) << error;
    uint32_t offset = 0, width = 0, height = 0;
    ASSERT_TRUE(GuiFontRegistry::ReadAtlasHeader(atlas.data(), atlas.size(), &offset, &width, &height));
    EXPECT_EQ(int32_t(width), GuiFontRegistry::GridAtlasWidth(kLayout));
    EXPECT_EQ(int32_t(height), GuiFontRegistry::GridAtlasHeight(kLayout));

    const GuiFontRegistry::MetricsTable table = GuiFontRegistry::GridMetrics(kLayout);
    auto cell = [&](char code) { return table[size_t(code - GuiFontRegistry::kFirstCode)]; };
    EXPECT_FALSE(AnyInk(CellAlpha(atlas, cell(' '))));
    for (char code : {'!', 'A', 'g', '~'}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(AnyInk(CellAlpha(atlas, cell(code))));
    }
    // '_' sits on the baseline, '!' stands above it: their ink lies on either side of the ascent row.
    const std::vector<uint8_t> underscore = CellAlpha(atlas, cell('_')), bang = CellAlpha(atlas, cell('!'));
    // Rows count downwards from the cell's top. The seeds lie outside the cell on either side, so
    // the first inked pixel replaces them; lowestBang ends as the largest inked y and
    // highestUnderscore as the smallest.
    int lowestBang = -1, highestUnderscore = kLayout.cellHeight;
    for (int32_t y = 0; y < kLayout.cellHeight; ++y)
        for (int32_t x = 0; x < kLayout.cellWidth; ++x) {
            if (bang[size_t(y * kLayout.cellWidth + x)]) lowestBang = y;
            if (underscore[size_t(y * kLayout.cellWidth + x)] && y < highestUnderscore) highestUnderscore = y;
        }
    // The two bounds overlap by a row: '!' may reach down to the ascent row itself and '_' may
    // start one row above it, which leaves room for antialiased edges.
    EXPECT_LE(lowestBang, kLayout.ascent);
    EXPECT_GE(highestUnderscore, kLayout.ascent - 1);

    // Three bytes are no font: the writer answers with an empty atlas and fills in the error text.
    EXPECT_TRUE(WriteGlyphAtlas({1, 2, 3}, kLayout, &error).empty());
    EXPECT_FALSE(error.empty());
}

TEST(GuiFontRegistryTest, FontsAreNumberedInOrderAndABrokenAtlasKeepsItsIdWithoutATexture) {
    // Declared before the registry and therefore destroyed after it.
    sprite_test::ResourceService resources;
    const std::vector<uint8_t> font = OutlineFont();
    ASSERT_FALSE(font.empty()) << kOutlineFont;
    const std::vector<uint8_t> atlas = WriteGlyphAtlas(font, kLayout, nullptr);
    ASSERT_FALSE(atlas.empty());
    // Four bytes are one pixel, so the header stays whole and still announces the full size while
    // the data falls one pixel short of it.
    std::vector<uint8_t> truncated(atlas.begin(), atlas.end() - 4);
    qzResourceHandle* held[] = {resources.Add("good.pvr", atlas), resources.Add("short.pvr", truncated)};

    const GuiFontRegistry::MetricsTable table = GuiFontRegistry::GridMetrics(kLayout);
    GuiFontRegistry registry;
    LogCapture log;
    // Ids follow the order of the calls and start at 1. The short and the missing atlas use up 2
    // and 3 all the same, so a font that fails to load does not shift the ids of those after it.
    EXPECT_EQ(registry.AddFont("good.pvr", table.data(), 40, 16), 1u);
    EXPECT_EQ(registry.AddFont("short.pvr", table.data(), 36, 16), 2u);
    EXPECT_EQ(registry.AddFont("missing.pvr", table.data(), 34, 16), 3u);
    EXPECT_TRUE(log.Contains("does not hold its pixels"));
    EXPECT_TRUE(log.Contains("no glyph atlas \"missing.pvr\""));

    const GuiFontRegistry::FontEntry* good = registry.Find(1);
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->atlasWidth, GuiFontRegistry::GridAtlasWidth(kLayout));
    EXPECT_EQ(good->atlasHeight, GuiFontRegistry::GridAtlasHeight(kLayout));
    EXPECT_NE(good->texture, nullptr);
    EXPECT_EQ(good->glyphCount, 97);
    EXPECT_EQ(good->lineHeight, 40);
    // The entry holds the caller's pointer rather than a copy of the metrics, so a table must
    // outlive the registry it was given to.
    EXPECT_EQ(good->metrics, table.data());
    for (uint32_t id : {2u, 3u}) {
        ASSERT_NE(registry.Find(id), nullptr);
        EXPECT_EQ(registry.Find(id)->texture, nullptr);
        EXPECT_EQ(registry.Find(id)->atlasWidth, 0);
    }
    EXPECT_EQ(registry.Find(4), nullptr);
    for (qzResourceHandle* handle : held) resources.manager.Release(handle);
}

// Create builds the process-wide registry on the first call and returns the same object on the
// second, leaving the count at 3. Missing atlases do not stop the registration, so names, line
// heights and metrics can be checked without textures.
TEST(GuiFontRegistryTest, TheProcessRegistryRegistersTheThreeStandardFontsOnce) {
    LogCapture log; // no atlases here: each is logged
    GuiFontRegistry& registry = GuiFontRegistry::Create();
    EXPECT_EQ(&GuiFontRegistry::Create(), &registry);
    EXPECT_EQ(registry.Count(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Standard fonts are indexed from 0 and ids from 1, so index 0 has id 1.
        EXPECT_EQ(GuiFontRegistry::StandardFontId(i), i + 1);
        const GuiFontRegistry::FontEntry* font = registry.Find(i + 1);
        ASSERT_NE(font, nullptr);
        EXPECT_STREQ(font->atlasName, GuiFontRegistry::kStandardFonts[i].atlasName);
        EXPECT_EQ(font->lineHeight, GuiFontRegistry::kStandardFonts[i].lineHeight);
        EXPECT_EQ(font->spaceAdvance, 16);
        EXPECT_EQ(font->metrics, GuiFontRegistry::StandardMetrics(i));
    }
    // Destroy ends the shared instance so that later tests start without one; from then on
    // StandardFontId answers 0, an id no font gets.
    GuiFontRegistry::Destroy();
    EXPECT_EQ(GuiFontRegistry::Get(), nullptr);
    EXPECT_EQ(GuiFontRegistry::StandardFontId(0), 0u);
}

} // namespace
