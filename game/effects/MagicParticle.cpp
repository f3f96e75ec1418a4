/*
 * Bursts a ring of sparkles whose paths follow from their slot numbers, not from chance. The
 * constructor zeroes the emitter's random velocities but keeps a random spin; UpdateState, after
 * the base step, stores a direction for a new particle and then speeds it up along that line.
 */
#include "game/effects/MagicParticle.h"

#include "game/effects/EffectFamily.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityLayer.h"

namespace {
constexpr uint8_t kMagicParticleRow = 12;
constexpr int16_t kMagicParticleSpin = 1536;
} // namespace

MagicParticle::MagicParticle(EntityEnvironment* env, EntityLayer* layer)
    : ParticleEmitter(env, "magic_particle.anm", kCount, layer ? layer->GetLayerDepth() : 0, layer) {
    Particles2D& set = *particles;
    EffectFamily::UseBurstAtOnce(*this, kMagicParticleRow, kLifetime);
    // The rule sets every velocity: a random first step would leave the ring uneven.
    for (Fixed& bound : set.velocityBox) bound = 0;
    set.spinMin = -kMagicParticleSpin, set.spinMax = kMagicParticleSpin;
    set.renderFlags = Particles2D::kRender_Rotate;
    EffectFamily::AppendToItemDisplay(layer, this);
}

void MagicParticle::UpdateState() {
    ParticleEmitter::UpdateState();
    // Bounded by both sizes, since i indexes the direction array as well as the particle set.
    for (uint32_t i = 0; i < kCount && i < particles->capacity; ++i) {
        Particle2D& p = particles->particles[i];
        if (p.lifetime == 0) continue;
        FixedVec2& d = direction[i];
        // A zero direction marks a slot not yet aimed; the unit vector stored below is never zero.
        if (p.age <= 1 && d.x == 0 && d.y == 0) {
            // Slots lie 2184 units, about 12 degrees, apart; slot 0 heads straight down.
            const Angle16 a = AngleFromInt(int64_t(i) * kAngleStep);
            d = FixedVec2{FixedSin(a), FixedCos(a)};
            p.velocity = d;
        } else if (p.age != 0) {
            // Ages 2 and 3 add the direction once each; later ages add nothing.
            const int32_t times = 3 / p.age;
            p.velocity = FixedVec2{p.velocity.x + d.x * times, p.velocity.y + d.y * times};
        }
    }
}
