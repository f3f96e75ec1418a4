// The handheld game's random choices (AI, drops, particles, shakes): the C runtime's rand() recurrence
// (seed = seed * 214013 + 2531011, result (seed >> 16) & 0x7FFF), one seed per thread, 1 until seeded,
// so a seeded run repeats frame for frame on every machine.
#pragma once

#include <cstdint>

#include "sys/os/os.h"

// The next value, 0..32767.
inline int GameRand() {
    return sys::CrtRand();
}

inline void GameSrand(uint32_t seed) {
    sys::CrtSrand(seed);
}
