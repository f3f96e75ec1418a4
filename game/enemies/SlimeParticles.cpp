/*
 * Turns a debris burst into four blobs that spray upwards, then tests each against floor, wall and
 * heroine once per update. The constructor replaces the burst's own settings, and UpdateState
 * works on the live particles until the emitter finishes.
 */
#include "game/enemies/SlimeParticles.h"

#include <algorithm>

#include "game/world/GameTick.h"

namespace {
constexpr Fixed kSpeedBox[4] = {-6144, -24576, 6144, -12288};
constexpr Fixed kGravity = 819;
} // namespace

SlimeParticles::SlimeParticles(EntityEnvironment* env, EntityLayer* layer, uint8_t depth)
    : DebrisBurst(env, layer, "slime_particle.anm", kCount, kPaletteAsset, 0) {
    Particles2D& set = *particles;
    // Plain blobs: none of the debris's random frames, spin or long lives.
    set.InitSimulation(uint16_t(kCount), set.frameCount);
    set.spinMin = set.spinMax = 0;
    set.renderFlags = 0;
    set.emissionMode = Particles2D::kEmit_Count;
    set.emissionCount = uint16_t(kCount);
    set.rate = Fixed(kCount * kFixedOne);
    for (int i = 0; i < 4; ++i) set.velocityBox[i] = velocityBox[i] = kSpeedBox[i];
    set.acceleration = FixedVec2{0, kGravity};
    set.depthKeyMin = set.depthKeyMax = depth;
    bounce = 1;
    hurt = 1;
}

void SlimeParticles::UpdateState() {
    if (Finished() || !bounce) return;
    const uint32_t n = std::min<uint32_t>(kCount, uint32_t(particles->particles.size()));
    for (uint32_t i = 0; i < n; ++i) {
        Particle2D& p = particles->particles[i];
        if (p.lifetime == 0) continue;
        const FixedVec2 before = p.position;
        // The floor is tested first, so a blob touching both sticks instead of turning back. It
        // rests kLift above its height before the move.
        if (TestFloor(p) & kFloorBit) {
            // Sticks where it lands, for as long as it lives.
            p.velocity = FixedVec2{};
            p.position.y = FixedWrapSub(before.y, kLift);
        } else if (TestWall(p)) {
            p.velocity.x = -p.velocity.x;
            p.position.x = before.x;
        }
        // Blobs 0 and 2 test on even frames, 1 and 3 on odd ones, which halves the work and the
        // hits.
        if (hurt && i % 2 == GameTick::Get().frameCounter % 2) HurtPlayer(p);
    }
}
