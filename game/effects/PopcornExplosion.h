// The crackling burst of popping puffs that bosses, doors and breakables go up in. Its owner fires it by
// giving it a rate, a frame count and self-delete, and hands it over (rate 0, count mode, nothing left,
// self-delete on) when the owner goes first.
#pragma once

#include <cstdint>

#include "game/core/TileBody.h"
#include "game/world/ParticleEmitter.h"

class EntityEnvironment;

class PopcornExplosion : public ParticleEmitter {
public:
    static constexpr uint16_t kCount = 35;
    static constexpr int32_t kSounds[4] = {88, 86, 83, 77};

    // Idle over the box until its owner fires it; filed into the layer's effect list.
    PopcornExplosion(EntityEnvironment* env, EntityLayer* layer, const CollisionBox& box);

    // Crackles at random intervals while it still spawns.
    void Update() override;
};

// The burst's parameters on any emitter of "popcorn_explosion.anm": spawned over the box (offsets from
// the emitter), idle (rate 0), tile collision on, self-delete off; filed into the layer's effect list.
void SetupPopcornBurst(ParticleEmitter& emitter, EntityLayer* layer, const CollisionBox& box);
// The owner lets the burst finish alone: no more puffs, and it deletes itself once the last one is gone.
void HandOverPopcornBurst(ParticleEmitter& burst);
