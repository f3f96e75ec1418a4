#include "game/player/HumanFormHost.h"

#include "game/core/GameSoundPlayer.h"

void HumanFormHost::PlayEffectSound(int32_t id) {
    PlaySoundEffect(id);
}

HumanFormHost& HumanFormHost::None() {
    static HumanFormHost none;
    return none;
}
