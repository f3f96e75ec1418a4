// One step of UTF-8 decoding for the text code.
#pragma once

#include <cstdint>

// Decodes the sequence that starts with lead, whose continuation bytes start at cursor; the cursor
// advances past the bytes taken. Continuation bytes are taken as they are. A byte that does not start a
// two-, three- or four-byte sequence gives 0 and takes nothing. A sequence cut short by end gives 0
// with the cursor at end, so a caller never reads past its text.
uint32_t DecodeUtf8Char(const char*& cursor, const char* end, uint8_t lead);
