/*
 * Supplies the defaults that need code: sounds still play, a shake is freed, and one shared host
 * is built on first use.
 */
#include "game/player/HumanFormHost.h"

#include "game/core/GameSoundPlayer.h"
#include "game/core/Wobble2D.h"

void HumanFormHost::PlayEffectSound(int32_t id) {
    PlaySoundEffect(id);
}

void HumanFormHost::InstallCameraShake(Wobble2D* shake) {
    delete shake;
}

HumanFormHost& HumanFormHost::None() {
    static HumanFormHost none;
    return none;
}
