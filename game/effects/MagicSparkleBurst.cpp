/*
 * Sets up a looping fountain in its constructor and leaves all later motion to the base emitter.
 */
#include "game/effects/MagicSparkleBurst.h"

#include "game/effects/EffectFamily.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityLayer.h"

MagicSparkleBurst::MagicSparkleBurst(EntityEnvironment* env, EntityLayer* layer)
    : ParticleEmitter(env, "magic_particle.anm", kCount, layer ? layer->GetLayerDepth() : 0, layer) {
    Particles2D& set = *particles;
    EffectFamily::UseMasterPalette(*this, 12);
    set.animationMode = Particles2D::kAnim_Loop;
    set.emissionMode = Particles2D::kEmit_Continuous;
    // Half a sparkle a frame, each living 60 frames, keeps 30 in flight, which is exactly kCount:
    // change the three together.
    set.rate = kFixedHalf;
    set.lifetimeMin = set.lifetimeMax = 60;
    set.velocityBox[0] = -6144, set.velocityBox[1] = -8192;
    set.velocityBox[2] = 6144, set.velocityBox[3] = 4096;
    // Gravity takes about 40 frames to stop the fastest rise, 8192 / 204, so even those sparkles
    // are falling before they end at 60.
    set.acceleration = FixedVec2{0, 204};
    set.spinMin = -1536, set.spinMax = 1536;
    set.renderFlags = Particles2D::kRender_Rotate;
    EffectFamily::AppendToEffects(layer, this);
}
