#include "engine/text/TextStream.h"

namespace {

const char kEmptyText[] = "";

void TakeByte(const char*& cursor, uint32_t& byteBudget) {
    ++cursor;
    if (byteBudget != TextStream::kUnlimited) --byteBudget;
}

bool IsContinuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

} // namespace

uint32_t DecodeUtf8(const char*& cursor, uint32_t& byteBudget) {
    if (byteBudget == 0) return 0;
    const uint8_t lead = static_cast<uint8_t>(*cursor);
    // The terminator is never stepped over: the end of the text stays the end.
    if (lead == 0) return 0;
    TakeByte(cursor, byteBudget);
    if (lead < 0x80) return lead;

    uint32_t extra, value, smallest;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, value = lead & 0x1Fu, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, value = lead & 0x0Fu, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, value = lead & 0x07u, smallest = 0x10000;
    } else {
        // A continuation byte or 0xF8..0xFF cannot start a sequence: the text ends here.
        return 0;
    }
    for (uint32_t i = 0; i < extra; ++i) {
        if (byteBudget == 0) return 0; // cut short by the budget
        const uint8_t next = static_cast<uint8_t>(*cursor);
        if (next == 0) return 0; // cut short by the end of the text; the cursor stays on the terminator
        if (!IsContinuation(next)) return kReplacementCharacter; // that byte starts the next code point
        TakeByte(cursor, byteBudget);
        value = value << 6 | (next & 0x3Fu);
    }
    // Overlong forms could smuggle in characters the text is checked for ('<', '|', line ends);
    // surrogates and values past U+10FFFF are not characters.
    if (value < smallest || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return kReplacementCharacter;
    return value;
}

TextStream::TextStream(const char* text, uint32_t codePointLimit, uint32_t byteBudget)
    : m_cursor(text ? text : kEmptyText), m_codePointLimit(codePointLimit), m_byteBudget(byteBudget),
      m_position(m_cursor) {}

uint32_t TextStream::DecodeOne() {
    if (m_codePointLimit == 0) return 0;
    const uint32_t codePoint = DecodeUtf8(m_cursor, m_byteBudget);
    if (m_codePointLimit != kUnlimited) --m_codePointLimit;
    return codePoint;
}

uint32_t TextStream::Next() {
    m_previous = m_current;
    if (m_ringFill != 0) {
        m_current = m_ringCodePoints[m_ringHead];
        m_position = m_ringPositions[m_ringHead];
        m_ringHead = (m_ringHead + 1) & (kRingSize - 1);
        --m_ringFill;
    } else {
        m_current = DecodeOne();
        m_position = m_cursor;
    }
    return m_current;
}

uint32_t TextStream::Peek(uint32_t k) {
    if (k >= kRingSize) return 0;
    while (m_ringFill <= k) {
        const uint32_t slot = (m_ringHead + m_ringFill) & (kRingSize - 1);
        m_ringCodePoints[slot] = DecodeOne();
        m_ringPositions[slot] = m_cursor;
        ++m_ringFill;
    }
    return m_ringCodePoints[(m_ringHead + k) & (kRingSize - 1)];
}
