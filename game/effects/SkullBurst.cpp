/*
 * Emits skulls in two stages, told apart by counter. The constructor sets the drift, sway and fade
 * that both stages share and starts the spawn line below the emitter. UpdateState runs the base
 * step, then raises and dims that line once a frame; when counter reaches kSweepFrames it switches
 * to the sparse steady stage and changes nothing more.
 */
#include "game/effects/SkullBurst.h"

#include "game/world/EntityEnvironment.h"
#include "game/world/EntityLayer.h"
#include "game/effects/EffectFamily.h"

namespace {
constexpr uint8_t kSkullBurstRow = 5;
// In Fixed, about one skull every 5 frames during the sweep and one every 25 after it.
constexpr Fixed kSweepRate = 819, kSteadyRate = 163;
constexpr int32_t kBandTop = 28, kBandBottom = 36;
constexpr int32_t kLineStart = 32, kLineStep = 3; // px below, per frame up
constexpr uint16_t kSkullBurstAlphaBits = 31 << 10;

// Replaces the five alpha bits and keeps the rest of startFade; alpha must be 0 to 31.
void SetAlpha(Particles2D& set, int32_t alpha) {
    set.startFade = uint16_t((set.startFade & ~kSkullBurstAlphaBits) | (alpha << 10));
}
} // namespace

SkullBurst::SkullBurst(EntityEnvironment* env, EntityLayer* layer, uint8_t width)
    : ParticleEmitter(env, "skull.anm", kCount, layer ? layer->GetLayerDepth() : 0, layer) {
    Particles2D& set = *particles;
    EffectFamily::UseMasterPalette(*this, kSkullBurstRow);
    set.animationMode = Particles2D::kAnim_Random;
    set.emissionMode = Particles2D::kEmit_Continuous;
    set.rate = kSweepRate;
    set.killMode = Particles2D::kKill_Faded;
    set.lifetimeMin = set.lifetimeMax = 60;
    const int32_t h = HalfWidth(width);
    set.spawnBox[0] = FixedFromInt(-h), set.spawnBox[2] = FixedFromInt(h);
    set.spawnBox[1] = set.spawnBox[3] = FixedFromInt(kLineStart);
    set.velocityBox[0] = -1024, set.velocityBox[2] = 1024;
    set.velocityBox[1] = set.velocityBox[3] = -1024;
    set.acceleration = FixedVec2{0, -40};
    set.motionFlags = Particles2D::kMotion_WobbleX;
    set.wobbleAmplitudeX = 2048;
    set.wobbleRateX = 1024;
    set.fadeStepMin = -205, set.fadeStepMax = -180;
    set.angleMin = set.angleMax = 0;
    set.spinMin = set.spinMax = 0;
    set.renderFlags = Particles2D::kRender_Fade;
    EffectFamily::AppendToEffects(layer, this);
}

void SkullBurst::UpdateState() {
    ParticleEmitter::UpdateState();
    // Stopping here keeps the steady settings and holds the byte counter at 30, so it cannot wrap
    // and restart the sweep.
    if (counter >= kSweepFrames) return;
    ++counter;
    Particles2D& set = *particles;
    if (counter == kSweepFrames) {
        // The sweep has dimmed alpha to 2 by now, so the steady skulls need full alpha restored.
        SetAlpha(set, 31);
        set.rate = kSteadyRate;
        set.spawnBox[1] = FixedFromInt(kBandTop), set.spawnBox[3] = FixedFromInt(kBandBottom);
        // Falling through would set alpha to 1 and put the line back in place of the band.
        return;
    }
    SetAlpha(set, 31 - counter);
    set.spawnBox[1] = set.spawnBox[3] = FixedFromInt(kLineStart - kLineStep * counter);
}
