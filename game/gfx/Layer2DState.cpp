/*
 * Holds the one shared state, built on the first Get call.
 */
#include "game/gfx/Layer2DState.h"

Layer2DState& Layer2DState::Get() {
    static Layer2DState state;
    return state;
}
