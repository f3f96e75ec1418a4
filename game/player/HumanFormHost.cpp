#include "game/player/HumanFormHost.h"

HumanFormHost& HumanFormHost::None() {
    static HumanFormHost none;
    return none;
}
