// Two running totals of texture bytes for the memory display: what is held now and what was ever
// made. Code that creates textures outside the cache (the bitmap-font atlases) raises them itself;
// any thread may.
#pragma once

#include <cstdint>

class TextureMemoryCounters {
public:
    // Raises both totals by bytes (for an atlas: width x height x 2). Totals wrap at 2^32.
    static void Raise(uint32_t bytes);
    // Lowers the held total when such a texture goes.
    static void Lower(uint32_t bytes);
    static uint32_t HeldBytes();
    static uint32_t CreatedBytes();
    static void ResetForTest();
};
