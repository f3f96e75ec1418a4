/*
 * Checks that measuring text through a DsFontMetrics view gives the same widths as measuring with
 * the DsFont it was built from, and that WrapText, given the view, breaks lines that fit by the
 * font's own measure. Both tests open a font written in memory by WriteDsFont and hand the open
 * font to the view. MeasureText with the font itself is the reference, so no expected widths are
 * written down here.
 */
#include "game/ui/DsFontMetrics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/TextStream.h"
#include "engine/text/WrapText.h"
#include "game/ui/DsFont.h"
#include "tools/qzDsFontWriter.h"

namespace {

// WriteDsFont returns nothing for a glyph with a pixel too few, so the factor 2 in the pixel count
// must stay equal to height.
qzDsFontGlyph MetricsGlyph(uint32_t c, uint8_t width, int8_t leading, int8_t trailing) {
    qzDsFontGlyph g;
    g.codePoint = c;
    g.width = width;
    g.height = 2;
    g.leading = leading;
    g.trailing = trailing;
    g.pixels.assign(size_t{width} * 2, 9);
    return g;
}

// Side adjustments on every glyph, so a view that got them wrong would measure differently.
struct AdjustedFont {
    AdjustedFont() {
        qzDsFontSource source;
        source.spaceAdvance = 5;
        source.glyphs = {MetricsGlyph('A', 5, 1, 2), MetricsGlyph('B', 7, -1, 3), MetricsGlyph('W', 11, 2, -1),
                         MetricsGlyph('*', 3, 0, 1), MetricsGlyph(0x2026, 9, -2, 2)};
        bytes = WriteDsFont(source);
        EXPECT_TRUE(font.Open(bytes.data(), bytes.size(), "adjusted.dsfont"));
    }
    std::vector<uint8_t> bytes;
    DsFont font;
};

TEST(DsFontMetrics, MeasuresAsTheFontDoes) {
    AdjustedFont f;
    const DsFontMetrics metrics(f.font);
    // Literals are split after a hex escape when the next letter is A or B: those are hex digits
    // and would otherwise join the escape.
    const char* texts[] = {"",
                           "A",
                           "AB",
                           "A B",
                           "AB\xC2\xA0"
                           "BA",
                           "WWW  A",
                           " A ",
                           "A\nB",
                           "A\r\nB",
                           "zq?",
                           "A\xE2\x80\xA6"
                           "B",
                           "\xFF"
                           "A",
                           "B*B*",
                           "W W W W W W W W W W W W"};
    for (const char* text : texts) {
        // A limit can cut between two letters: with limit 1, "AB" loses A's trailing 2 as well as
        // B.
        for (uint32_t limit : {TextStream::kUnlimited, 0u, 1u, 2u, 3u})
            EXPECT_EQ(MeasureText(text, limit, metrics), MeasureText(text, limit, f.font))
                << "'" << text << "' limit " << limit;
    }
}

// Every wrapped line fits the width by the font's own measure, unless it is one word too wide alone.
TEST(DsFontMetrics, WrappedLinesFitByTheFontsMeasure) {
    AdjustedFont f;
    const DsFontMetrics metrics(f.font);
    // The run of seven BW pairs measures 49 + 77 + 35 - 12 = 149, wider than the largest width
    // tried, so it exercises the one-word exception.
    const std::string text = "AB BA WWA A AAAA BBB W\xE2\x80\xA6W BWBWBWBWBWBWBW A\nB AB\xC2\xA0"
                             "BA AB AB";
    for (int32_t width : {10, 20, 31, 47, 80}) {
        std::vector<LineRecord> lines(64);
        const WrapResult result = WrapText(text.c_str(), metrics, width, lines.data(), 64);
        ASSERT_GT(result.lines, 2u) << width;
        EXPECT_EQ(*result.stop, 0) << width; // all of it placed
        for (uint32_t i = 0; i < result.lines; ++i) {
            const int32_t measured = MeasureText(lines[i].start, lines[i].codePoints, f.font);
            bool oneWord = true;
            TextStream stream(lines[i].start, lines[i].codePoints);
            for (uint32_t c = stream.Next(); c != 0; c = stream.Next())
                oneWord &= c != ' '; // no break at U+00A0
            if (!oneWord) {
                EXPECT_LE(measured, width) << "width " << width << " line " << i;
            }
        }
    }
}

} // namespace
