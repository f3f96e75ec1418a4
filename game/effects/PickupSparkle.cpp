/*
 * Carries a burst of sparkles round and up the player by computing their places afresh on each
 * update. The constructor zeroes the random velocities, because UpdateState overwrites the
 * positions after the base step. One phase value drives both the climb and the turn, and the angle
 * also decides which side of the player's depth a sparkle is drawn on.
 */
#include "game/effects/PickupSparkle.h"

#include "game/effects/EffectFamily.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityLayer.h"
#include "game/world/GameEntity.h"

PickupSparkle::PickupSparkle(EntityEnvironment* env, EntityLayer* layer, const char* animation,
                             uint16_t count, uint8_t row)
    : ParticleEmitter(env, animation, count, layer ? layer->GetLayerDepth() : 0, layer), env(env) {
    Particles2D& set = *particles;
    EffectFamily::UseBurstAtOnce(*this, row, kLifetime);
    for (Fixed& bound : set.velocityBox) bound = 0;
    EffectFamily::UsePlayerDepth(*this, env, -1);
    SetPosition(EffectFamily::PlayerPosition(env, position));
    previousPosition = position;
    EffectFamily::AppendToEffects(layer, this);
}

void PickupSparkle::UpdateState() {
    ParticleEmitter::UpdateState();
    Particles2D& set = *particles;
    if (set.capacity == 0) {
        // Nothing to show, and an empty set never counts as finished.
        Destroy();
        return;
    }
    // Read as a Fixed, phase is the height climbed; read as an angle, it is the turn. Over 50
    // frames that makes 40 px and two and a half turns.
    phase += kPhaseStep;
    // Spaces the slots evenly round the circle: 8 slots lie 8192 units, or 45 degrees, apart. The
    // check above rules out a division by zero.
    const int32_t step = 65536 / set.capacity;
    const GameEntity* player = EffectFamily::Player(env);
    const FixedVec2 centre = EffectFamily::PlayerPosition(env, position);
    for (uint32_t i = 0; i < set.capacity; ++i) {
        Particle2D& p = set.particles[i];
        if (p.lifetime == 0) continue;
        const Angle16 a = AngleFromInt(int64_t(phase) + int64_t(i) * step);
        p.position = FixedVec2{centre.x + kRadiusPixels * FixedSin(a), centre.y - phase};
        if (!player) {
            p.depthKey = set.depthKeyMin; // the layer's depth
            continue;
        }
        const uint32_t sixteenth = a / 4096;
        // Sectors 5 to 11 span 112.5 to 270 degrees, so the depth switches near the outer ends of
        // the swing, where the sparkle is beside the player and the jump shows least.
        const int32_t side = sixteenth >= 5 && sixteenth <= 11 ? 1 : -1;
        p.depthKey = uint8_t(int32_t(player->depth) + side);
    }
}
