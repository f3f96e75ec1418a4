/*
 * Checks the bitmap font reader against font images that the writer builds in memory. A
 * qzDsFontSource goes through WriteDsFont to a byte vector, DsFont::Open takes those bytes, and
 * the tests look at glyph lookup, fallback glyphs, measured widths and refusals. DsFont::Relocate
 * sets a flag byte in the caller's own buffer, so the bytes are kept beside the font and compared
 * before and after. Broken images are made by patching a good one at fixed offsets, which ties
 * that test to the file layout.
 */
#include "game/ui/DsFont.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/LogCapture.h"
#include "tools/qzDsFontWriter.h"

namespace {

// The pixel count must match width times height or the writer refuses the glyph. With the default
// height of 4, 'A' at 5 wide needs 20 pixels.
qzDsFontGlyph Glyph(uint32_t c, uint8_t width, int8_t leading = 0, int8_t trailing = 0, uint8_t height = 4) {
    qzDsFontGlyph g;
    g.codePoint = c;
    g.width = width;
    g.height = height;
    g.leading = leading;
    g.trailing = trailing;
    g.pixels.assign(size_t{width} * height, 7);
    return g;
}

// 'A' 5 wide (leading 1, trailing 2), 'B' 7 wide (leading -1, trailing 3), '*' 3 wide, space 4.
qzDsFontSource SmallFont(bool withStar = true) {
    qzDsFontSource source;
    source.spaceAdvance = 4;
    source.lineHeight = 9;
    source.glyphs = {Glyph('A', 5, 1, 2), Glyph('B', 7, -1, 3)};
    if (withStar) source.glyphs.push_back(Glyph('*', 3));
    return source;
}

// bytes is declared before font, so it is filled before Open runs in the constructor body and is
// destroyed after the font. The EXPECT checks do not end the test, so one that cannot go on
// without an open font asserts IsOpen itself.
struct OpenFont {
    explicit OpenFont(const qzDsFontSource& source) : bytes(WriteDsFont(source)) {
        EXPECT_FALSE(bytes.empty());
        EXPECT_TRUE(font.Open(bytes.data(), bytes.size(), "test.dsfont"));
    }
    std::vector<uint8_t> bytes;
    DsFont font;
};

TEST(DsFont, RelocationChecksTheFontAndSetsItsFlagOnce) {
    std::vector<uint8_t> bytes = WriteDsFont(MakeTestDsFont());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[32], 0);
    std::vector<uint8_t> before = bytes;
    ASSERT_TRUE(DsFont::Relocate(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes[32], 1);
    before[32] = 1;
    EXPECT_EQ(bytes, before); // nothing else moves: offsets are resolved on access
    // A second call finds the flag already 1, succeeds and changes nothing.
    EXPECT_TRUE(DsFont::Relocate(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, before);
}

TEST(DsFont, GlyphsAreFoundInTheirBucketsWithTheirMetrics) {
    // The bucket setting may change how glyphs are filed but not what a lookup returns, so the
    // same checks run for each value.
    for (int log2 : {0, 1, 4}) {
        qzDsFontSource source = MakeTestDsFont();
        source.bucketLog2 = log2;
        OpenFont f(source);
        ASSERT_TRUE(f.font.IsOpen()) << log2;
        for (uint32_t c : {uint32_t('A'), uint32_t('z'), uint32_t('0'), uint32_t('*')}) {
            EXPECT_TRUE(f.font.HasGlyph(c)) << c;
            const DsGlyph g = f.font.FindGlyph(c);
            EXPECT_EQ(g.codePoint, c);
            EXPECT_EQ(g.width, 6);
            EXPECT_EQ(g.height, 8);
            ASSERT_NE(g.bitmap, nullptr);
            EXPECT_EQ(g.atlasRight - g.atlasLeft, 6);
            EXPECT_EQ(g.atlasBottom - g.atlasTop, 8);
        }
        EXPECT_EQ(f.font.LineHeight(), 10u);
        EXPECT_EQ(f.font.SpaceAdvance(), 4u);
    }
}

TEST(DsFont, UnknownCodePointsTakeTheStarOrTheFirstGlyph) {
    OpenFont withStar(SmallFont(true));
    EXPECT_FALSE(withStar.font.HasGlyph(0x3042));
    EXPECT_EQ(withStar.font.FindGlyph(0x3042).codePoint, uint32_t('*'));

    OpenFont noStar(SmallFont(false));
    // Read through GlyphAt(0) rather than taken to be 'A', so the test does not depend on the
    // order in which the writer stores glyphs.
    const DsGlyph first = noStar.font.GlyphAt(0);
    EXPECT_EQ(noStar.font.FindGlyph(0x3042).codePoint, first.codePoint);
    EXPECT_EQ(noStar.font.FindGlyph('*').codePoint, first.codePoint);
    // Measuring with it uses the first glyph's metrics.
    EXPECT_EQ(MeasureText("\xe3\x81\x82", ~0u, noStar.font), first.width);
}

TEST(DsFont, MeasureTextAddsSideAdjustmentsOnlyBetweenPrintingCharacters) {
    OpenFont f(SmallFont());
    // The widths are spelled out term by term. For "AAA" with limit 2 the sum is 5 + 2 + 1 + 5 =
    // 13: the second A is the last one counted, so its own trailing 2 is left out along with the
    // third A.
    struct Case {
        const char* text;
        uint32_t limit;
        int32_t width;
    } cases[] = {
        {"", ~0u, 0},
        {"   ", ~0u, 12},                      // spaces: count x advance
        {"\xc2\xa0\xc2\xa0", ~0u, 8},          // no-break spaces too
        {"A", ~0u, 5},                         // alone: no adjustments
        {"AB", ~0u, 5 + 2 + (-1) + 7},         // A's trailing, B's leading
        {"A B", ~0u, 5 + 4 + 7},               // none next to a space
        {"A\xc2\xa0", ~0u, 5 + 4},             // none before a no-break space
        {"AB", 1, 5},                          // the limit ends the text: A has no next
        {"AAA", 2, 5 + 2 + 1 + 5},
        {"A\nB", ~0u, 5 + 3 + 7},              // a line feed is a glyph ('*'), without adjustments
    };
    for (const Case& c : cases) EXPECT_EQ(MeasureText(c.text, c.limit, f.font), c.width) << c.text;
}

TEST(DsFont, HugeAdvancesSaturateInsteadOfOverflowing) {
    qzDsFontSource source = SmallFont();
    // One such advance fits an int32_t, but two make 0xE0000000, above INT32_MAX, and four would
    // wrap even an unsigned 32-bit sum. In "  AB" the letters come after the limit is reached and
    // must not push the total round.
    source.spaceAdvance = 0x70000000u;
    OpenFont f(source);
    EXPECT_EQ(MeasureText("    ", ~0u, f.font), INT32_MAX);
    EXPECT_EQ(MeasureText("  AB", ~0u, f.font), INT32_MAX);
}

TEST(DsFont, BrokenFontsAreRefusedWithALogLineAndLeftAsTheyWere) {
    const std::vector<uint8_t> good = WriteDsFont(SmallFont());
    ASSERT_FALSE(good.empty());
    // The patches go in with memcpy because the buffer is plain bytes and a field's address need
    // not be aligned for its type.
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    auto put16 = [](std::vector<uint8_t>& b, size_t at, int16_t v) { std::memcpy(b.data() + at, &v, 2); };
    // The header holds the start of the glyph records at byte 12. The patches to the first record
    // below are offsets from this value.
    uint32_t glyphsAt;
    std::memcpy(&glyphsAt, good.data() + 12, 4);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 20)});
    cases.push_back({"records cut", std::vector<uint8_t>(good.begin(), good.begin() + glyphsAt + 50)});
    std::vector<uint8_t> b = good;
    put32(b, 8, 1000000);
    cases.push_back({"glyph count", b});
    b = good;
    put32(b, 8, 0);
    cases.push_back({"no glyphs", b});
    b = good;
    put32(b, 0, 30);
    cases.push_back({"bucket log2", b});
    b = good;
    put32(b, 36, (2u << 10) | 5); // bucket 0 runs past the three glyphs
    cases.push_back({"bucket range", b});
    b = good;
    put32(b, glyphsAt + 4, uint32_t(good.size() - 2));
    cases.push_back({"bitmap outside", b});
    b = good;
    put16(b, glyphsAt + 32, 126); // 126 + 5 > 128
    cases.push_back({"glyph past the atlas", b});
    b = good;
    put16(b, glyphsAt + 34, -1);
    cases.push_back({"glyph above the atlas", b});
    b = good;
    b[28] = 20;
    cases.push_back({"atlas too large", b});
    for (Case& c : cases) {
        // Open gets the caller's own bytes, so a copy taken first shows that a refused font has
        // not been changed, its flag byte included.
        const std::vector<uint8_t> before = c.bytes;
        LogCapture log;
        DsFont font;
        EXPECT_FALSE(font.Open(c.bytes.data(), c.bytes.size(), "broken.dsfont")) << c.what;
        EXPECT_FALSE(font.IsOpen());
        EXPECT_TRUE(log.Contains("broken.dsfont")) << c.what;
        EXPECT_EQ(c.bytes, before) << c.what;
    }
}

TEST(DsFont, WriterRefusesWhatItCannotLayOut) {
    qzDsFontSource source = SmallFont();
    // 'A' is left with 19 pixels where 5 x 4 needs 20.
    source.glyphs[0].pixels.pop_back();
    EXPECT_TRUE(WriteDsFont(source).empty());
    source = SmallFont();
    source.atlasWidthLog2 = 2; // 4 pixels: 'A' is 5 wide
    source.atlasHeightLog2 = 2;
    EXPECT_TRUE(WriteDsFont(source).empty());
    EXPECT_TRUE(WriteDsFont(qzDsFontSource{}).empty());
    // A glyph given its own place past the atlas's edge would make a font the readers refuse.
    source = SmallFont();
    source.glyphs[0].atlasLeft = 126; // 126 + 5 > 128
    source.glyphs[0].atlasTop = 0;
    EXPECT_TRUE(WriteDsFont(source).empty());
    // 123 + 5 = 128 just fits, with atlasTop still 0 from above. Together with 126 this pins the
    // limit as inclusive, and the reader has to accept what the writer lets through.
    source.glyphs[0].atlasLeft = 123; // exactly to the edge
    std::vector<uint8_t> edge = WriteDsFont(source);
    DsFont font;
    EXPECT_TRUE(font.Open(edge.data(), edge.size()));
    source = SmallFont();
    source.atlasWidthLog2 = 40; // s16 coordinates cannot address it
    EXPECT_TRUE(WriteDsFont(source).empty());
}

} // namespace
