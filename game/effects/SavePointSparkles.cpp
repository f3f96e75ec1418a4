/*
 * Gathers sparkles from a wide ring onto a target. The base step spawns them off to one side;
 * UpdateState then picks the target for this frame, moves new sparkles onto the ring around it,
 * and either stops a sparkle that is close enough or hands it to SteerToTarget. As the target is
 * looked up on each update, sparkles in flight follow a moving player.
 */
#include "game/effects/SavePointSparkles.h"

#include <cstdlib>

#include "game/core/GameRandom.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityLayer.h"

namespace {

constexpr const char* kSavePointSparklesAnimation = "magic_particle.anm";
constexpr const char* kSavePointSparklesPalette = "master_global_palette_1.scn";
constexpr uint8_t kPaletteRow = 12;
constexpr int32_t kOffscreen = -256; // a new sparkle's first frame, before it is placed
constexpr int32_t kRingPixels = 200, kRingSpread = 50;
constexpr int32_t kAimAbovePixels = 15;

} // namespace

SavePointSparkles::SavePointSparkles(EntityEnvironment* environment, EntityLayer* layer, const FixedVec2& at,
                                     uint16_t frames)
    : ParticleEmitter(environment, kSavePointSparklesAnimation, kCount, layer ? layer->GetLayerDepth() : 0, layer),
      environment(environment) {
    Particles2D& set = *particles;
    UsePalette(kSavePointSparklesPalette, kPaletteRow);
    set.animationMode = Particles2D::kAnim_Random;
    set.emissionMode = Particles2D::kEmit_Frames;
    // Here the count is a number of frames, not sparkles: 60 frames at the half rate give about 30
    // sparkles.
    set.emissionCount = frames;
    set.rate = kFixedHalf;
    set.lifetimeMin = set.lifetimeMax = kLifetime;
    for (Fixed& bound : set.spawnBox) bound = FixedFromInt(kOffscreen);
    set.depthKeyMin = set.depthKeyMax = 0;
    SetPosition(at);
    previousPosition = at;
    if (layer) layer->AppendEffect(this);
}

void SavePointSparkles::UpdateState() {
    ParticleEmitter::UpdateState();
    FixedVec2 target = targetPoint;
    // Exactly (0, 0) means no fixed target, so the origin itself cannot be one. The player comes
    // next, then the emitter's own position if there is no player.
    if (target.x == 0 && target.y == 0) {
        const FixedVec2* player = environment ? environment->GetPlayerPosition() : nullptr;
        target = player ? *player : position;
    }
    for (Particle2D& p : particles->particles) {
        if (p.lifetime == 0) continue;
        if (p.age <= 1) {
            // Picks one of sixteen directions 22.5 degrees apart: a draw of 730 gives 7, or 157.5
            // degrees.
            const Angle16 a = AngleFromInt(int64_t(GameRand() % 1600 / 100) * 4096);
            // The two radii are drawn separately, 200 to 249 px, so the sparkles do not sit on one
            // exact circle.
            const int32_t rx = kRingPixels + GameRand() % kRingSpread;
            const int32_t ry = kRingPixels + GameRand() % kRingSpread;
            p.position = FixedVec2{target.x + FixedSin(a) * rx, target.y + FixedCos(a) * ry};
        }
        const int32_t dx = (target.x - p.position.x) / kFixedOne, dy = (target.y - p.position.y) / kFixedOne;
        // Measured to the target, not to the aim point; that point is 15 px above it, within the
        // 25 px limit, so a sparkle flying there does arrive.
        if (std::abs(dx) + std::abs(dy) < kArrivalPixels) {
            // A stopped sparkle fails this test, so its lifetime is not set again while it rests
            // near the target.
            if (p.velocity.x != 0 || p.velocity.y != 0) {
                p.velocity = FixedVec2{};
                p.lifetime = kArrivedLifetime;
            }
        } else {
            SteerToTarget(p, target);
        }
    }
}

void SavePointSparkles::SteerToTarget(Particle2D& p, const FixedVec2& target) const {
    FixedVec2 direction;
    NormalizeFixed(
        FixedVec2{target.x - p.position.x, target.y - FixedFromInt(kAimAbovePixels) - p.position.y},
        direction);
    // Ages 0 to 9 move at 1 px a frame, 10 to 19 at 2, which covers 210 px in 60 frames. The
    // lifetime of 500 keeps the value near 51, well inside a byte.
    const uint8_t speed = uint8_t(1 + p.age / 10);
    // The velocity is replaced, not added to, so a sparkle turns at once when the target moves.
    p.velocity = FixedVec2{direction.x * speed, direction.y * speed};
}
