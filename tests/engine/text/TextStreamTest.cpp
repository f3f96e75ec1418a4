#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/TextStream.h"

namespace {

// The bytes in a heap block of exactly their size (plus a terminator when asked), so that a read past
// them is caught by the address sanitizer.
std::vector<char> Exact(const std::string& bytes, bool terminated = true) {
    std::vector<char> block(bytes.begin(), bytes.end());
    if (terminated) block.push_back('\0');
    block.shrink_to_fit();
    return block;
}

TEST(DecodeUtf8, DecodesValidOverlongSurrogateAndTruncatedSequences) {
    constexpr uint32_t kAll = TextStream::kUnlimited;
    struct Case {
        std::string bytes;
        uint32_t budget;
        uint32_t code;
        size_t taken;
    };
    const Case cases[] = {
        {"A", kAll, 'A', 1},
        {"\xC3\xA9", kAll, 0xE9, 2},
        {"\xE2\x80\xA6", kAll, 0x2026, 3},
        {"\xF0\x9F\x98\x80", kAll, 0x1F600, 4},
        {"\xF4\x8F\xBF\xBF", kAll, 0x10FFFF, 4},
        {"\xED\x9F\xBF", kAll, 0xD7FF, 3},
        // Overlong forms give U+FFFD and take their bytes: never a '/', a NUL or any other ASCII byte.
        {"\xC0\xAF", kAll, 0xFFFD, 2},
        {"\xC0\x80", kAll, 0xFFFD, 2},
        {"\xC1\xBF", kAll, 0xFFFD, 2},
        {"\xE0\x80\xAF", kAll, 0xFFFD, 3},
        {"\xF0\x80\x80\xAF", kAll, 0xFFFD, 4},
        // Surrogates and values past U+10FFFF.
        {"\xED\xA0\x80", kAll, 0xFFFD, 3},
        {"\xED\xBF\xBF", kAll, 0xFFFD, 3},
        {"\xF4\x90\x80\x80", kAll, 0xFFFD, 4},
        // Cut short by the end of the text: the end, with the cursor on the terminator.
        {"\xC3", kAll, 0, 1},
        {"\xE2\x80", kAll, 0, 2},
        {"\xF0\x9F\x98", kAll, 0, 3},
        // Interrupted by a byte that is not a continuation byte: that byte is decoded next.
        {"\xC3\x41", kAll, 0xFFFD, 1}, // 0x41 is 'A'
        {"\xE2\x80\x41", kAll, 0xFFFD, 2},
        // Bytes that cannot start a sequence end the text and stay consumed.
        {"\x80", kAll, 0, 1},
        {"\xBF\x41", kAll, 0, 1},
        {"\xFF", kAll, 0, 1},
        {"\xF8\x88\x80\x80\x80", kAll, 0, 1},
        {"", kAll, 0, 0},
        // The byte budget.
        {"AB", 0, 0, 0},
        {"AB", 1, 'A', 1},
        {"\xE2\x80\xA6", 2, 0, 2},
        {"\xC3\xA9", 1, 0, 1},
    };
    for (const Case& k : cases) {
        const std::vector<char> text = Exact(k.bytes);
        const char* cursor = text.data();
        uint32_t budget = k.budget;
        EXPECT_EQ(DecodeUtf8(cursor, budget), k.code)
            << testing::PrintToString(k.bytes) << " budget " << k.budget;
        EXPECT_EQ(size_t(cursor - text.data()), k.taken) << testing::PrintToString(k.bytes);
        if (k.budget != kAll) {
            EXPECT_EQ(budget, k.budget - uint32_t(k.taken)) << testing::PrintToString(k.bytes);
        }
    }
}

TEST(DecodeUtf8, ASequenceCutShortByTheBudgetLeavesItEmpty) {
    const std::vector<char> text = Exact("\xE2\x80\xA6");
    const char* cursor = text.data();
    uint32_t budget = 2;
    EXPECT_EQ(DecodeUtf8(cursor, budget), 0u);
    EXPECT_EQ(budget, 0u);
    EXPECT_EQ(DecodeUtf8(cursor, budget), 0u);
    EXPECT_EQ(cursor, text.data() + 2);
}

TEST(TextStream, ACodePointLimitEndsTheTextForEver) {
    TextStream stream("abcdef", 3);
    EXPECT_EQ(stream.Next(), uint32_t('a'));
    EXPECT_EQ(stream.Next(), uint32_t('b'));
    EXPECT_EQ(stream.Peek(0), uint32_t('c'));
    EXPECT_EQ(stream.Peek(1), 0u);
    EXPECT_EQ(stream.Next(), uint32_t('c'));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(stream.Next(), 0u);
}

TEST(TextStream, PeekedCodePointsComeBackInOrderWithTheirPositions) {
    const std::vector<char> text = Exact("a\xC3\xA9\xE2\x80\xA6z");
    TextStream stream(text.data());
    EXPECT_EQ(stream.Peek(1), 0xE9u);
    EXPECT_EQ(stream.Peek(2), 0x2026u);
    EXPECT_EQ(stream.Next(), uint32_t('a'));
    EXPECT_EQ(stream.Position(), text.data() + 1);
    EXPECT_EQ(stream.Next(), 0xE9u);
    EXPECT_EQ(stream.Position(), text.data() + 3);
    EXPECT_EQ(stream.Previous(), uint32_t('a'));
    EXPECT_EQ(stream.Next(), 0x2026u);
    EXPECT_EQ(stream.Position(), text.data() + 6);
    EXPECT_EQ(stream.Next(), uint32_t('z'));
    EXPECT_EQ(stream.Next(), 0u);
}

TEST(TextStream, SkipMovesTheCurrentCodePointToPrevious) {
    TextStream stream("xy");
    EXPECT_EQ(stream.Next(), uint32_t('x'));
    EXPECT_EQ(stream.Peek(0), uint32_t('y'));
    stream.Skip();
    EXPECT_EQ(stream.Previous(), uint32_t('x'));
    EXPECT_EQ(stream.Current(), uint32_t('y'));
}

TEST(TextStream, StopsAtTheEndOfItsBytes) {
    // Lookahead past the end, and a sequence cut short by the terminator: nothing beyond the text is read
    // and the position never passes the terminator.
    for (const std::string bytes : {"ab", "a\xE2\x80", "a\xF0\x9F"}) {
        const std::vector<char> text = Exact(bytes);
        TextStream stream(text.data());
        EXPECT_EQ(stream.Peek(3), 0u);
        EXPECT_EQ(stream.Next(), uint32_t('a'));
        for (int i = 0; i < 6; ++i) stream.Next();
        EXPECT_EQ(stream.Current(), 0u) << testing::PrintToString(bytes);
        EXPECT_EQ(stream.Position(), text.data() + bytes.size()) << testing::PrintToString(bytes);
        EXPECT_EQ(stream.Peek(3), 0u);
        EXPECT_EQ(stream.Cursor(), text.data() + bytes.size());
    }
}

TEST(TextStream, AByteBudgetReadsAnUnterminatedBufferToItsEnd) {
    const std::string bytes = "ab\xE2\x80";
    const std::vector<char> text = Exact(bytes, false);
    TextStream stream(text.data(), TextStream::kUnlimited, uint32_t(text.size()));
    EXPECT_EQ(stream.Next(), uint32_t('a'));
    EXPECT_EQ(stream.Next(), uint32_t('b'));
    EXPECT_EQ(stream.Peek(3), 0u);
    EXPECT_EQ(stream.Next(), 0u);
    EXPECT_EQ(stream.ByteBudget(), 0u);
    EXPECT_EQ(stream.Cursor(), text.data() + text.size());
}

TEST(TextStream, ALoneContinuationByteEndsTheTextPastIt) {
    const std::vector<char> text = Exact("\x80"
                                         "a");
    TextStream stream(text.data());
    EXPECT_EQ(stream.Next(), 0u);
    EXPECT_EQ(stream.Position(), text.data() + 1);
}

TEST(TextStream, ANullTextIsEmpty) {
    TextStream stream(nullptr);
    EXPECT_EQ(stream.Peek(0), 0u);
    EXPECT_EQ(stream.Next(), 0u);
}

} // namespace
