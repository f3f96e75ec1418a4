#include "game/effects/Effects.h"

#include "game/effects/MagicParticle.h"
#include "game/effects/TransformSparkles.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/PlayerFormManager.h"

namespace {

ParticleEmitter* MakeTransformSparkles(EntityEnvironment& env, EntityLayer& layer, const FixedVec2& at) {
    return new TransformSparkles(&env, &layer, at);
}

uint16_t SparkleFrames(const ParticleEmitter& sparkles) {
    return static_cast<const TransformSparkles&>(sparkles).frames;
}

void MakeDeathBurst(EntityEnvironment& env, EntityLayer& layer, const FixedVec2& at) {
    auto* burst = new MagicParticle(&env, &layer);
    burst->SetPosition(at);
    burst->previousPosition = at;
    // In front of everything on her layer.
    burst->depth = 0;
    burst->particles->depthKeyMin = burst->particles->depthKeyMax = 0;
}

} // namespace

void Effects::Install() {
    // Entity sparks.
    // Form manager.
    PlayerFormManager::s_effects.transformSparkles = &MakeTransformSparkles;
    PlayerFormManager::s_effects.sparkleFrames = &SparkleFrames;
    PlayerFormManager::s_effects.deathBurst = &MakeDeathBurst;
    // Factory classes.
}

void Effects::Uninstall() {
    // Entity sparks.
    // Form manager.
    PlayerFormManager::s_effects = FormManagerEffects{};
    // Factory classes.
}
