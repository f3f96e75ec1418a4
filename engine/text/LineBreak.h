// Where a line may break: at spaces in Latin text, between any two CJK characters, and never against the
// Japanese line-breaking rules (characters that may not end a line, characters that may not start one).
// The bitmap-font word wrap and the outline-font layout break by this one rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Characters that may not end a line (opening brackets and quotes, currency signs, ...).
std::span<const uint32_t> NoLineEndCodePoints();
// Characters that may not start a line (closing brackets, punctuation, small kana, ...).
std::span<const uint32_t> NoLineStartCodePoints();

bool CannotEndLine(uint32_t codePoint);
bool CannotStartLine(uint32_t codePoint);

// May a line break be placed before current, between previous and next (0 where there is none)?
bool IsLineBreakAllowed(uint32_t previous, uint32_t current, uint32_t next);
