// What the small particle effects share: the player they gather round, the master palette they draw
// in, and the item display list some of them live in (it keeps running while an item is shown).
#pragma once

#include <cstdint>

#include "game/core/Fixed.h"

class Entity2D;
class EntityEnvironment;
class EntityLayer;
class GameEntity;
class ParticleEmitter;

class EffectFamily {
public:
    static constexpr const char* kPalette = "master_global_palette_1.scn";

    // The current form entity, none without an environment or a player.
    static GameEntity* Player(EntityEnvironment* env);
    // The player's position; fallback without a player.
    static FixedVec2 PlayerPosition(EntityEnvironment* env, const FixedVec2& fallback);
    // The particles' depth range becomes the player's depth + offset; without a player the emitter
    // keeps the depth its layer gave it.
    static void UsePlayerDepth(ParticleEmitter& emitter, EntityEnvironment* env, int32_t offset);
    // The emitter draws in row of the master palette.
    static void UseMasterPalette(ParticleEmitter& emitter, uint8_t row);
    // A burst of its whole capacity on the first frame, each particle a random frame of the animation
    // drawn in row, living lifetime frames; the emitter ends with its last particle.
    static void UseBurstAtOnce(ParticleEmitter& emitter, uint8_t row, uint16_t lifetime);
    // Into the layer's item display list, or its effect list when it has none.
    static void AppendToItemDisplay(EntityLayer* layer, Entity2D* entity);
    // Into the layer's effect list.
    static void AppendToEffects(EntityLayer* layer, Entity2D* entity);
};
