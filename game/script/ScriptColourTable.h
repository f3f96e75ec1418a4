// The colours a script's fade names by index, as the level's colour overlay takes them (0xRRGGBB).
#pragma once

#include <cstdint>

class ScriptColourTable {
public:
    static constexpr uint32_t kCount = 14;

    // White past the table.
    static uint32_t Colour(uint32_t index);
};
