/*
 * Looks up a fade colour by index: 13 gives 0x00FF7F, while 14 and above give white.
 */
#include "game/script/ScriptColourTable.h"

namespace {

constexpr uint32_t kColours[ScriptColourTable::kCount] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF,
    0x00FFFF, 0x007FFF, 0x7F00FF, 0xFF007F, 0xFF7F00, 0x7FFF00, 0x00FF7F,
};

} // namespace

uint32_t ScriptColourTable::Colour(uint32_t index) {
    return index < kCount ? kColours[index] : 0xFFFFFF;
}
