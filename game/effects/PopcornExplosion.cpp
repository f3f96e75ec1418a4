/*
 * Prepares, sounds and winds down a burst of popping puffs. SetupPopcornBurst leaves an emitter
 * idle with rate 0, so nothing spawns until its owner raises the rate; the two setup and hand-over
 * functions take a plain ParticleEmitter, so they also serve emitters that are not a
 * PopcornExplosion. Update adds the crackle while spawning goes on, and HandOverPopcornBurst ends
 * the spawning and lets the emitter delete itself.
 */
#include "game/effects/PopcornExplosion.h"

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/effects/EffectFamily.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityLayer.h"
#include "game/world/GameTick.h"

namespace {
constexpr uint8_t kPopcornExplosionRow = 11;
constexpr uint16_t kRemaining = 120;
constexpr int32_t kParkedPixels = 100;
} // namespace

void SetupPopcornBurst(ParticleEmitter& emitter, EntityLayer* layer, const CollisionBox& box) {
    Particles2D& set = *emitter.particles;
    EffectFamily::UseMasterPalette(emitter, kPopcornExplosionRow);
    set.animationMode = Particles2D::kAnim_ByAge;
    set.emissionMode = Particles2D::kEmit_Continuous;
    set.rate = 0;
    set.emissionCount = kRemaining;
    set.lifetimeMin = 34, set.lifetimeMax = 36;
    // The box is in whole pixels, the spawn bounds in Fixed.
    set.spawnBox[0] = FixedFromInt(box.left), set.spawnBox[1] = FixedFromInt(box.top);
    set.spawnBox[2] = FixedFromInt(box.right), set.spawnBox[3] = FixedFromInt(box.bottom);
    set.velocityBox[0] = -4096, set.velocityBox[1] = -12288;
    set.velocityBox[2] = 4096, set.velocityBox[3] = -4096;
    set.acceleration = FixedVec2{0, -16};
    set.spinMin = -1200, set.spinMax = 1200;
    for (Fixed& bound : set.scaleBox) bound = kFixedOne;
    set.scaleVelocityBox[0] = set.scaleVelocityBox[1] = 0;
    // Growth of 0 to 128 a frame on top of a scale of 1 lets a puff reach about 2.1 times its size
    // in 36 frames.
    set.scaleVelocityBox[2] = set.scaleVelocityBox[3] = 128;
    set.uniformScale = 0;
    set.renderFlags = Particles2D::kRender_Scale | Particles2D::kRender_Rotate;
    set.depthKeyMin = 0, set.depthKeyMax = 100;
    emitter.tileCollision = 1;
    emitter.selfDelete = 0;
    // A parking place: the spawn box is relative to the emitter, so the burst covers its target
    // only after the emitter is moved there.
    emitter.SetPosition(FixedVec2{FixedFromInt(kParkedPixels), FixedFromInt(kParkedPixels)});
    emitter.previousPosition = emitter.position;
    emitter.velocity = emitter.acceleration = FixedVec2{};
    EffectFamily::AppendToEffects(layer, &emitter);
}

void HandOverPopcornBurst(ParticleEmitter& burst) {
    Particles2D& set = *burst.particles;
    // Rate 0 also silences PopcornExplosion::Update, which needs a positive rate to crackle.
    set.rate = 0;
    set.emissionMode = Particles2D::kEmit_Count;
    set.emissionCount = 0;
    burst.selfDelete = 1;
}

PopcornExplosion::PopcornExplosion(EntityEnvironment* env, EntityLayer* layer, const CollisionBox& box)
    : ParticleEmitter(env, "popcorn_explosion.anm", kCount, layer ? layer->GetLayerDepth() : 0, layer) {
    SetupPopcornBurst(*this, layer, box);
}

void PopcornExplosion::Update() {
    ParticleEmitter::Update();
    // A finished burst is only queued for deletion here, so its fields are still whole.
    if (particles->rate <= 0 || particles->emissionCount == 0) return;
    // The interval, 3 to 6, is drawn anew each frame, so the rhythm stays uneven: frame 12 sounds
    // for 3, 4 and 6 but not for 5, and frame 60 for all four, while frame 61 is silent.
    const uint32_t interval = 3 + uint32_t(GameRand() % 4);
    if (GameTick::Get().frameCounter % interval == 0) PlaySoundEffect(kSounds[GameRand() % 4]);
}
