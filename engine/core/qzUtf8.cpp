/*
 * Turns a lead byte and the continuation bytes behind it into one code point by masking and
 * shifting.
 */
#include "engine/core/qzUtf8.h"

uint32_t DecodeUtf8Char(const char*& cursor, const char* end, uint8_t lead) {
    int count;
    if ((lead & 0xE0) == 0xC0)
        count = 1;
    else if ((lead & 0xF0) == 0xE0)
        count = 2;
    else if ((lead & 0xF8) == 0xF0)
        count = 3;
    else
        return 0;

    if (end - cursor < count) {
        // A cursor already at or past end stays put instead of moving backwards.
        if (cursor < end) cursor = end;
        return 0;
    }
    const uint32_t l = lead;
    const uint32_t b1 = static_cast<uint8_t>(cursor[0]);
    uint32_t code;
    if (count == 1) {
        // The mask cuts off the lead's marker bits: lead 0xC3 gives 0xC0, and b1 0xA9 adds 0x29,
        // so the code is 0xE9.
        code = ((l << 6) & 0x7FF) | (b1 & 0x3F);
    } else {
        const uint32_t b2 = static_cast<uint8_t>(cursor[1]);
        if (count == 2) {
            code = ((l << 12) & 0xFFFF) | ((b1 << 6) & 0xFFF) | (b2 & 0x3F);
        } else {
            const uint32_t b3 = static_cast<uint8_t>(cursor[2]);
            code = ((l << 18) & 0x1FFFFF) | ((b1 << 12) & 0x3FFFF) | ((b2 << 6) & 0xFFF) | (b3 & 0x3F);
        }
    }
    cursor += count;
    return code;
}
