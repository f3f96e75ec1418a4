// The handheld game's non-fatal error print. It never stops the program: the caller goes on with a
// safe fallback (an index out of its table draws nothing).
#pragma once

#include <cstddef>

// Messages longer than the buffer are cut to kPanicBufferSize - 1 characters.
constexpr size_t kPanicBufferSize = 1024;

// Prints "Panicf <message>\n" on standard output and as one line through the engine's print hook.
void Panicf(const char* format, ...) __attribute__((format(printf, 1, 2)));
