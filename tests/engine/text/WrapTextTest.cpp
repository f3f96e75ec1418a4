/*
 * Checks line breaking from the single break decision up to whole wrapped texts.
 * IsLineBreakAllowed judges a position by its neighbours, MeasureText adds up advances, and
 * WrapText fills line records while reporting how much text it consumed. Fixed glyph widths make
 * each expected break countable by hand. The records point into the source text, so the helpers
 * copy the lines out while that text is still alive.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/text/GlyphMetrics.h"
#include "engine/text/LineBreak.h"
#include "engine/text/TextStream.h"
#include "engine/text/WrapText.h"
#include "tests/engine/text/FixedWidthMetrics.h"

namespace wrap_text_test {

// These two glyphs are ten units wide in Wrap, against one for the others, so a single one
// overflows most of the boxes used below.
constexpr uint32_t kWide = 'W';
constexpr uint32_t kWideKanji = 0x6F22; // 漢

// The bytes of a line record.
std::string LineText(const LineRecord& line) {
    // A record holds a start and a count of code points, not bytes. Reading the stream to its
    // limit turns the count into an end pointer, which is needed as kana take three bytes each.
    TextStream stream(line.start, line.codePoints);
    while (stream.Next() != 0) {
    }
    return std::string(line.start, stream.Position());
}

// Wraps the text and returns its lines as strings. The full WrapResult is handed out only when the
// caller passes a place for it.
std::vector<std::string> Wrap(const std::string& text, int32_t width, WrapResult* result = nullptr,
                              uint32_t maxLines = 64) {
    const FixedWidthMetrics font(1, {{kWide, 10}, {kWideKanji, 10}});
    std::vector<LineRecord> records(maxLines);
    const WrapResult r = WrapText(text.c_str(), font, width, records.data(), maxLines);
    if (result) *result = r;
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < r.lines; ++i) lines.push_back(LineText(records[i]));
    return lines;
}

TEST(IsLineBreakAllowed, FollowsTheSpaceCjkAndKinsokuRules) {
    struct Case {
        uint32_t previous, current, next;
        bool allowed;
    };
    const Case cases[] = {
        {'a', 'b', 'c', false},     // inside a Latin word
        {'a', ' ', 'b', true},      // before a space
        {'a', 0xA0, 'b', false},    // before a no-break space
        {'-', 'k', 0, true},        // after a hyphen
        {'-', '.', 0, false},       // ... but not before a character that may not start a line
        {0x3042, 0x3044, 0, true},  // between two kana
        {0x3042, 'a', 0, false},    // before a Latin letter
        {0xFF08, 0x3042, 0, false}, // after an opening bracket
        {0x3042, 0x3002, 0, false}, // before an ideographic full stop
        {0x3042, 0x30C3, 0, false}, // before a small tsu
        {0x201C, ' ', 'a', false},  // after an opening quote
    };
    for (const Case& k : cases)
        EXPECT_EQ(IsLineBreakAllowed(k.previous, k.current, k.next), k.allowed)
            << std::hex << k.previous << " " << k.current << " " << k.next;
    // Pins the sizes of both tables, so an entry added or lost by accident is noticed.
    EXPECT_EQ(NoLineEndCodePoints().size(), 18u);
    EXPECT_EQ(NoLineStartCodePoints().size(), 59u);
}

TEST(MeasureText, SumsAdvancesWithTheirNeighboursUpToTheLimit) {
    // Gives 'a' the advance 1, 'b' 2 and 'c' 3, so "abc" measures 6 and its first two letters 3.
    // It also records the neighbours passed for each glyph.
    struct Recorder : GlyphMetrics {
        int32_t GlyphAdvance(uint32_t previous, uint32_t current, uint32_t next) const override {
            seen.emplace_back(previous, current, next);
            return int32_t(current - 'a' + 1);
        }
        // Mutable because GlyphAdvance is const and still has to record its calls.
        mutable std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> seen;
    } font;
    EXPECT_EQ(MeasureText("abc", TextStream::kUnlimited, font), 6);
    EXPECT_EQ(font.seen, (std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{
                             {0, 'a', 'b'}, {'a', 'b', 'c'}, {'b', 'c', 0}}));
    font.seen.clear();
    EXPECT_EQ(MeasureText("abc", 2, font), 3);
    // With a limit of two, 'b' is given 0 as its next code point and not 'c': the limit acts as
    // the end of the text for the neighbours too.
    EXPECT_EQ(font.seen,
              (std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{{0, 'a', 'b'}, {'a', 'b', 0}}));
    EXPECT_EQ(MeasureText("", TextStream::kUnlimited, font), 0);
}

TEST(WrapText, WrapsTexts) {
    // Two cases traced with one unit per glyph. "abcd efgh" in 6 overflows at 'f', the seventh
    // unit, so the line ends at the space, which is dropped. "あいう。" in 3 overflows at the full
    // stop, which may not start a line, so the break moves back to before "う".
    struct Case {
        const char* name;
        std::string text;
        int32_t width;
        std::vector<std::string> lines;
    };
    // clang-format off
    const Case cases[] = {
        {"the space of a soft break is dropped", "abcd efgh", 6, {"abcd", "efgh"}},
        {"a word wider than the box stays whole", "abcdefghij", 4, {"abcdefghij"}},
        {"breaks after a hyphen", "well-known", 6, {"well-", "known"}},
        {"everything fits", "ab cd", 10, {"ab cd"}},
        {"no break before a no-break space", "ab\u00A0cd ef", 4, {"ab\u00A0cd", "ef"}},
        {"no break after an opening bracket", "あい（う", 3, {"あい", "（う"}},
        {"no break before a full stop", "あいう。", 3, {"あい", "う。"}},
        {"kana break anywhere", "あいう", 2, {"あい", "う"}},
        {"CR LF", "a\r\nb", 10, {"a", "b"}},
        {"CR", "a\rb", 10, {"a", "b"}},
        {"LF", "a\nb", 10, {"a", "b"}},
        {"the text's own blank line", "a\n\nb", 10, {"a", "", "b"}},
        {"leading spaces are kept on the first line and after a line end", "  ab\n  cd", 10, {"  ab", "  cd"}},
        {"spaces after the last soft break make no line", "abcd    ", 4, {"abcd"}},
        {"an empty text", "", 4, {}},
        {"a wide kanji goes on a line of its own", "あ漢い", 4, {"あ", "漢", "い"}},
        {"a wide letter goes on a line of its own", "ab W cd", 4, {"ab", "W", "cd"}},
        {"a wide kanji first keeps the word after it", "漢abc", 2, {"漢abc"}},
        {"a byte that cannot start a sequence ends the text", "ab\x80\x63\x64", 10, {"ab"}},
        {"a sequence cut short ends the text", "ab\xE2\x80", 10, {"ab"}},
    };
    // clang-format on
    for (const Case& k : cases) EXPECT_EQ(Wrap(k.text, k.width), k.lines) << k.name;
}

TEST(WrapText, CountsLineEndsAsConsumed) {
    WrapResult result;
    const std::string text = "a\r\nb";
    EXPECT_EQ(Wrap(text, 10, &result), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(result.lines, 2u);
    // The four are 'a', CR, LF and 'b': a CR LF pair ends one line but counts as two code points.
    EXPECT_EQ(result.codePoints, 4u);
}

TEST(WrapText, StopsAtTheLineLimit) {
    const std::string text = "a\nb\nc";
    const FixedWidthMetrics font;
    // With no record array WrapText still counts lines. The limit of two stops it after "a\nb\n",
    // four code points in, with stop on the first one not consumed.
    const WrapResult result = WrapText(text.c_str(), font, 10, nullptr, 2);
    EXPECT_EQ(result.lines, 2u);
    EXPECT_EQ(result.codePoints, 4u);
    EXPECT_STREQ(result.stop, "c");
}

TEST(WrapText, NeverMakesARunOfEmptyLines) {
    // Wide glyphs that can break anywhere around them, in a box narrower than any of them.
    WrapResult result;
    const std::string text = "漢漢 漢";
    EXPECT_EQ(Wrap(text, 1, &result), (std::vector<std::string>{"漢", "漢", "漢"}));
    // The space makes no line of its own but is still consumed, so three lines account for four
    // code points and stop reaches the terminator.
    EXPECT_EQ(result.codePoints, 4u);
    EXPECT_EQ(result.stop, text.c_str() + text.size());
}

} // namespace wrap_text_test
