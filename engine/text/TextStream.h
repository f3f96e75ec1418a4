// The UTF-8 reader every measuring, wrapping and drawing routine walks its text with: code point by code
// point, with up to four code points of lookahead, under a code-point limit and a byte budget.
//
// A code point of 0 means the end of the text: a zero byte, an exhausted limit or budget, a byte that
// cannot start a sequence, or a sequence cut short by the end of the text. The stream never moves past a
// zero byte, so once it has reported the end it keeps reporting it, and a text cut off in the middle of
// a sequence is never read beyond its terminator or its budget.
//
// Sequences that decode to a value their length should not carry (overlong forms), to a UTF-16 surrogate
// (U+D800..U+DFFF) or to a value above U+10FFFF give U+FFFD with all their bytes consumed; a sequence
// interrupted by a byte that is not a continuation byte gives U+FFFD and that byte is decoded next.
#pragma once

#include <cstdint>

constexpr uint32_t kReplacementCharacter = 0xFFFD;

// Decodes one sequence at cursor, reading at most byteBudget bytes (all ones: unlimited) and advancing
// both past what it took. See above for what malformed input gives.
uint32_t DecodeUtf8(const char*& cursor, uint32_t& byteBudget);

class TextStream {
public:
    static constexpr uint32_t kUnlimited = 0xFFFFFFFFu;

    // A stream over text that decodes at most codePointLimit code points and reads at most byteBudget
    // bytes (all ones: no limit). A null text is an empty one.
    explicit TextStream(const char* text, uint32_t codePointLimit = kUnlimited,
                        uint32_t byteBudget = kUnlimited);

    // Consumes and returns the next code point.
    uint32_t Next();
    // The code point k places ahead of the current one (k = 0..3), without consuming it. Past the end it
    // is 0; k above 3 is beyond the lookahead and gives 0.
    uint32_t Peek(uint32_t k);
    // Consumes the next code point.
    void Skip() { Next(); }

    uint32_t Current() const { return m_current; }
    // The current code point before the last Next or Skip.
    uint32_t Previous() const { return m_previous; }
    // The address just after the current code point.
    const char* Position() const { return m_position; }
    // The address of the next byte to decode (past any lookahead).
    const char* Cursor() const { return m_cursor; }
    uint32_t CodePointLimit() const { return m_codePointLimit; }
    uint32_t ByteBudget() const { return m_byteBudget; }

private:
    static constexpr uint32_t kRingSize = 4;

    uint32_t DecodeOne();

    const char* m_cursor;
    uint32_t m_codePointLimit;
    uint32_t m_byteBudget;
    uint32_t m_current = 0;
    const char* m_position;
    uint32_t m_previous = 0;
    uint32_t m_ringCodePoints[kRingSize] = {};
    const char* m_ringPositions[kRingSize] = {};
    uint32_t m_ringHead = 0;
    uint32_t m_ringFill = 0;
};
