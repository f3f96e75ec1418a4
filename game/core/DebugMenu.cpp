/*
 * Turns a state number into its log label.
 */
#include "game/core/DebugMenu.h"

namespace {
constexpr const char* kLabels[] = {
    "Debug Menu", "Ending",  "Menu 2",    "Title Screen", "Mode Select", "Magic Mode Notice", "File Menu",
    "Controls",   "Options", "Game Over", "Credits",      "None",        "Ending (Alt)",
};
} // namespace

const char* DebugMenu::StateLabel(int32_t state) {
    if (state < 0) return "None";
    // The 13 labels cover 0 to 12; 12 gives "Ending (Alt)", 13 and above give "Area".
    if (state < int32_t(sizeof kLabels / sizeof kLabels[0])) return kLabels[state];
    return "Area";
}
