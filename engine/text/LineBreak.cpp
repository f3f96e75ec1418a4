/*
 * Decides from a code point, its two neighbours and two fixed tables whether a line may break
 * before it. It keeps no state and knows no widths, so the caller chooses among the allowed
 * places. A previous of 0 is in neither table, so a break before a leading U+3042 is allowed and
 * the caller must reject the empty line.
 */
#include "engine/text/LineBreak.h"

#include <algorithm>

namespace {

constexpr uint32_t kNoLineEnd[] = {
    0x2018, 0x201C, 0xFF08, 0x3014, 0xFF3B, 0xFF5B, 0x3008, 0x300A, 0x300C,
    0x300E, 0x3010, 0xFFE5, 0xFF04, 0xFFE0, 0xFFE1, 0xFF20, 0x3012, 0x266F,
};
static_assert(std::size(kNoLineEnd) == 18);

constexpr uint32_t kNoLineStart[] = {
    0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF01, 0x2019, 0x201D, 0xFF09, 0x3015,
    0xFF3D, 0xFF5D, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x002C, 0x002E, 0x003F, 0x0021, 0x3005,
    0x30FC, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x30A1,
    0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6, 0x309B,
    0x309C, 0x0025, 0x30FD, 0x30FE, 0x309D, 0x309E, 0x3003, 0x2032, 0x2033, 0x2103, 0x00B0,
};
static_assert(std::size(kNoLineStart) == 59);

bool Contains(std::span<const uint32_t> table, uint32_t codePoint) {
    return std::find(table.begin(), table.end(), codePoint) != table.end();
}

} // namespace

std::span<const uint32_t> NoLineEndCodePoints() {
    return kNoLineEnd;
}

std::span<const uint32_t> NoLineStartCodePoints() {
    return kNoLineStart;
}

bool CannotEndLine(uint32_t codePoint) {
    return Contains(kNoLineEnd, codePoint);
}

bool CannotStartLine(uint32_t codePoint) {
    return Contains(kNoLineStart, codePoint);
}

bool IsLineBreakAllowed(uint32_t previous, uint32_t current, uint32_t next) {
    // Must come first: in "a-b" the next test would refuse the 'b', while in "-," the comma falls
    // through and is refused there.
    if (previous == '-' && !CannotStartLine(current)) return true;
    // No breaks inside Latin words, before a no-break space or before anything else below U+3000.
    if (current != ' ' && current < 0x3000) return false;
    // Tested before the space rule, so even a space after U+300C gives no break.
    if (CannotEndLine(previous)) return false;
    if (current == ' ' && !CannotStartLine(next)) return true;
    // A space is in neither table, so a break before one is allowed whatever follows it.
    return !CannotStartLine(current);
}
