/*
 * Throws sparkles out from the player and draws them to the emitter's own position, with chimes
 * along the way. The constructor leaves velocities at zero and meters the sparkles out slowly;
 * UpdateState runs the base step, plays a chime when one is due, then throws new particles and
 * pulls all live ones. The emitter must therefore stand at the prop, while the player's position
 * matters just for the start of a flight.
 */
#include "game/effects/PropMagicSparkles.h"

#include <algorithm>
#include <cstdlib>

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/effects/EffectFamily.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityLayer.h"

namespace {
constexpr uint8_t kPropMagicSparklesRow = 12;
constexpr int16_t kPropMagicSparklesSpin = 1536;
constexpr Fixed kTopSpeed = 16384;
constexpr int32_t kAbovePixels = 16;
} // namespace

PropMagicSparkles::PropMagicSparkles(EntityEnvironment* env, EntityLayer* layer)
    : ParticleEmitter(env, "magic_particle.anm", kCount, layer ? layer->GetLayerDepth() : 0, layer),
      env(env) {
    Particles2D& set = *particles;
    EffectFamily::UseMasterPalette(*this, kPropMagicSparklesRow);
    set.animationMode = Particles2D::kAnim_Random;
    set.emissionMode = Particles2D::kEmit_Count;
    set.emissionCount = kCount;
    // At half a sparkle a frame the 180 take 360 frames to appear.
    set.rate = kFixedHalf;
    set.lifetimeMin = set.lifetimeMax = kLifetime;
    for (Fixed& bound : set.velocityBox) bound = 0; // the rule throws each sparkle itself
    set.spinMin = -kPropMagicSparklesSpin, set.spinMax = kPropMagicSparklesSpin;
    set.renderFlags = Particles2D::kRender_Rotate;
    EffectFamily::AppendToItemDisplay(layer, this);
}

void PropMagicSparkles::UpdateState() {
    ParticleEmitter::UpdateState();
    // Chimes fall on frames 0, 60 and so on to 480, nine in all, cycling through the three sounds;
    // frame 240 gives index 4 % 3 = 1.
    if (frames % kChimeFrames == 0 && frames < kChimesUntil)
        PlaySoundEffect(kChimes[frames / kChimeFrames % 3]);
    ++frames;
    const FixedVec2 player = EffectFamily::PlayerPosition(env, position);
    for (Particle2D& p : particles->particles) {
        if (p.lifetime == 0) continue;
        if (p.age <= 1) {
            // Each axis gets a whole speed from -4 to 4 px a frame.
            const int32_t vx = GameRand() % 9 - 4;
            const int32_t vy = GameRand() % 9 - 4;
            p.velocity = FixedVec2{FixedFromInt(vx), FixedFromInt(vy)};
            // The player's current position is used, so the source moves along with her while
            // sparkles are still coming out.
            p.position = FixedVec2{player.x, player.y - FixedFromInt(kAbovePixels)};
        }
        // Limits each axis to 4 px a frame before the pull is added; without it the steady pull
        // would keep building up speed.
        p.velocity.x = std::clamp(p.velocity.x, -kTopSpeed, kTopSpeed);
        p.velocity.y = std::clamp(p.velocity.y, -kTopSpeed, kTopSpeed);
        FixedVec2 pull;
        NormalizeFixed(FixedVec2{position.x - p.position.x, position.y - p.position.y}, pull);
        p.velocity = FixedVec2{p.velocity.x + pull.x, p.velocity.y + pull.y};
        const int32_t dx = (position.x - p.position.x) / kFixedOne,
                      dy = (position.y - p.position.y) / kFixedOne;
        // Distance is the sum of both axes in whole pixels: 12 and 12 count as arrived, 15 and 10
        // do not.
        if (std::abs(dx) + std::abs(dy) < kArrivalPixels && (p.velocity.x != 0 || p.velocity.y != 0)) {
            p.velocity = FixedVec2{};
            p.lifetime = kArrivedLifetime;
        }
    }
}
