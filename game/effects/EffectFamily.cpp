/*
 * Gives the particle effects one place for finding the player, setting up a burst and choosing a
 * layer list. The functions keep no state; they write straight into the emitter's particle set, so
 * a caller's own settings must follow them to last. A null environment or layer is accepted where
 * one is passed in.
 */
#include "game/effects/EffectFamily.h"

#include "game/gfx/EntityList2D.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/GameEntity.h"
#include "game/world/ParticleEmitter.h"

GameEntity* EffectFamily::Player(EntityEnvironment* env) {
    return env ? env->GetPlayerEntity() : nullptr;
}

// Tries the player entity first, then the position the environment itself keeps, and only then the
// fallback.
FixedVec2 EffectFamily::PlayerPosition(EntityEnvironment* env, const FixedVec2& fallback) {
    if (GameEntity* player = Player(env)) return player->position;
    const FixedVec2* point = env ? env->GetPlayerPosition() : nullptr;
    return point ? *point : fallback;
}

void EffectFamily::UsePlayerDepth(ParticleEmitter& emitter, EntityEnvironment* env, int32_t offset) {
    GameEntity* player = Player(env);
    if (!player) return;
    const uint8_t key = uint8_t(int32_t(player->depth) + offset);
    // Equal bounds put all particles at one depth: a player at 40 with offset 1 gives 41.
    emitter.particles->depthKeyMin = emitter.particles->depthKeyMax = key;
}

void EffectFamily::UseMasterPalette(ParticleEmitter& emitter, uint8_t row) {
    emitter.UsePalette(kPalette, row);
}

void EffectFamily::UseBurstAtOnce(ParticleEmitter& emitter, uint8_t row, uint16_t lifetime) {
    Particles2D& set = *emitter.particles;
    UseMasterPalette(emitter, row);
    set.animationMode = Particles2D::kAnim_Random;
    set.emissionMode = Particles2D::kEmit_Count;
    set.emissionCount = set.capacity;
    set.rate = FixedFromInt(set.capacity);
    // Both bounds become equal; a caller that wants a spread raises lifetimeMax afterwards, as
    // AirBubbles does.
    set.lifetimeMin = set.lifetimeMax = lifetime;
}

void EffectFamily::AppendToItemDisplay(EntityLayer* layer, Entity2D* entity) {
    if (!layer) return;
    if (EntityList2D* list = layer->GetList(kEntityList_ItemGet)) {
        list->Append(entity);
        return;
    }
    layer->AppendEffect(entity);
}

void EffectFamily::AppendToEffects(EntityLayer* layer, Entity2D* entity) {
    if (layer) layer->AppendEffect(entity);
}
