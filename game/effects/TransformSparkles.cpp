/*
 * Sets up a particle emitter whose particles start around it and are attracted to it, and turns
 * off the births after a fixed number of updates. The constructor makes all the settings once;
 * UpdateState only counts and clears the rate, which leaves the other settings as they are.
 */
#include "game/effects/TransformSparkles.h"

#include "game/gfx/ScenePaletteNode.h"
#include "game/world/EntityLayer.h"

namespace {

constexpr const char* kTransformSparklesAnimation = "magic_particle.anm";
constexpr const char* kTransformSparklesPalette = "master_global_palette_1.scn";
constexpr uint8_t kTransformSparklesPaletteRow = 12;
constexpr uint16_t kLifetime = 120;
constexpr int32_t kSpreadPixels = 128;
constexpr Fixed kDrift = 2048;
constexpr Fixed kPull = 1638;
constexpr int32_t kCapturePixels = 8;
constexpr int16_t kFadeStep = -1536;

} // namespace

TransformSparkles::TransformSparkles(Scene2D* scene, EntityLayer* layer, const FixedVec2& at)
    : ParticleEmitter(scene, kTransformSparklesAnimation, kCount, layer ? layer->GetLayerDepth() : 0, layer) {
    Particles2D& set = *particles;
    UsePalette(kTransformSparklesPalette, kTransformSparklesPaletteRow);
    set.animationMode = Particles2D::kAnim_Random;
    set.emissionMode = Particles2D::kEmit_Continuous;
    // A half for each of the 60 birth updates adds up to 30, the same as kCount.
    set.rate = kFixedHalf;
    set.lifetimeMin = set.lifetimeMax = kLifetime;
    set.spawnBox[0] = set.spawnBox[1] = FixedFromInt(-kSpreadPixels);
    set.spawnBox[2] = set.spawnBox[3] = FixedFromInt(kSpreadPixels);
    set.velocityBox[0] = set.velocityBox[1] = -kDrift;
    set.velocityBox[2] = set.velocityBox[3] = kDrift;
    set.motionFlags = Particles2D::kMotion_Attract;
    set.wobbleAmplitudeX = kPull; // the attraction's strength
    set.killMode = Particles2D::kKill_Near;
    set.killDistance = FixedFromInt(kCapturePixels);
    // Going down from 31744 by 1536 passes 0 on the 21st step.
    set.startFade = 31 << 10;
    set.fadeStepMin = set.fadeStepMax = kFadeStep;
    set.angleMin = set.angleMax = 0;
    set.spinMin = set.spinMax = 0;
    set.renderFlags = Particles2D::kRender_Fade;
    set.depthKeyMin = set.depthKeyMax = 1;
    SetPosition(at);
    previousPosition = at;
    selfDelete = 0;
    if (layer) layer->AppendEffect(this);
}

void TransformSparkles::UpdateState() {
    ParticleEmitter::UpdateState();
    // The base update runs first, so the 61st call still works with the old rate. Nothing here
    // raises the rate again, so a wrap of frames does not restart the births.
    if (++frames > kBirthFrames) particles->rate = 0;
}
