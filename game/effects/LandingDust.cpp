/*
 * Kicks a burst of particles to one side of the player and dims them together. The constructor
 * fills in the particle set's spawn line, sideways speeds and upward drift, places the emitter at
 * the player and derives the fade step from the set's starting alpha. UpdateState runs the base
 * step, then writes the lowered alpha back.
 */
#include "game/effects/LandingDust.h"

#include "game/effects/EffectFamily.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityLayer.h"

namespace {
constexpr Fixed kSlowest = 819, kFastest = 2048; // per px of spread
constexpr Fixed kRise = -82;
constexpr uint16_t kAlphaBits = 31 << 10;
} // namespace

LandingDust::LandingDust(EntityEnvironment* env, EntityLayer* layer, const char* animation, uint8_t row,
                         bool toRight, uint16_t count, uint16_t spread)
    : ParticleEmitter(env, animation, count, layer ? layer->GetLayerDepth() : 0, layer), toRight(toRight) {
    Particles2D& set = *particles;
    EffectFamily::UseBurstAtOnce(*this, row, kLifetime);
    const int32_t s = spread;
    if (toRight) {
        set.spawnBox[0] = 0, set.spawnBox[2] = FixedFromInt(s);
        set.velocityBox[0] = s * kSlowest, set.velocityBox[2] = s * kFastest;
    } else {
        set.spawnBox[0] = FixedFromInt(-s), set.spawnBox[2] = 0;
        // Bounds run from minimum to maximum, so on the left the fast speed comes first: a spread
        // of 16 px gives -8 to -3.2 px a frame.
        set.velocityBox[0] = -s * kFastest, set.velocityBox[2] = -s * kSlowest;
    }
    set.spawnBox[1] = set.spawnBox[3] = 0;
    set.velocityBox[1] = set.velocityBox[3] = 0;
    set.acceleration = FixedVec2{0, kRise};
    set.renderFlags = Particles2D::kRender_Fade;
    EffectFamily::UsePlayerDepth(*this, env, -1);
    SetPosition(EffectFamily::PlayerPosition(env, position));
    previousPosition = position;
    const int32_t alpha = (set.startFade & kAlphaBits) >> 10;
    fade = FixedFromInt(alpha);
    // A starting alpha of 31 gives a step of 3963: the first update shows 30, the 32nd reaches 0.
    fadeStep = alpha ? kFadeSpan / alpha : 0; // no alpha: nothing to fade
    EffectFamily::AppendToEffects(layer, this);
}

void LandingDust::UpdateState() {
    ParticleEmitter::UpdateState();
    if (fadeStep == 0) return;
    fade -= fadeStep;
    const int32_t alpha = fade / kFixedOne; // truncated: -0.9 still counts as 0
    // Shifted left, a negative alpha would set bits outside the five of the alpha field.
    if (alpha < 0) return;
    particles->startFade = uint16_t((particles->startFade & ~kAlphaBits) | (alpha << 10));
    particles->resetFade = 1;
}
