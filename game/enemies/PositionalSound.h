// A sound that also follows the entity on its positional emitter, heard from where the heroine is.
#pragma once

#include <cstdint>

#include "game/core/GameSoundPlayer.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/GameEntity.h"

inline void PlayOnEmitter(GameEntity& entity, int32_t sound) {
    const FixedVec2* listener = entity.environment ? entity.environment->GetPlayerPosition() : nullptr;
    entity.loopSound.Start(PlaySoundEffect(sound), 127, listener ? *listener : FixedVec2{});
}
