/*
 * Fills in and clears the function pointers through which the entity, the form manager and the
 * factory create effects. Install has to run before those effects are wanted, and Uninstall must
 * undo each entry, so a maker added to one belongs in the other as well.
 */
#include "game/effects/Effects.h"

#include "game/effects/MagicParticle.h"
#include "game/effects/SlashImpactChain.h"
#include "game/effects/StaticSprite.h"
#include "game/effects/Torch.h"
#include "game/effects/TransformSparkles.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/GameEntity.h"
#include "game/world/PlayerFormManager.h"

void Effects::Install() {
    // Entity sparks.
    GameEntity::s_createSlashImpacts = &SlashImpactChain::Create;
    // Form manager.
    FormManagerEffects& form = PlayerFormManager::s_effects;
    form.transformSparkles = [](EntityEnvironment& env, EntityLayer& layer,
                                const FixedVec2& at) -> ParticleEmitter* {
        return new TransformSparkles(&env, &layer, at);
    };
    // The cast is unchecked, so this may only be given an emitter that the transformSparkles maker
    // above returned.
    form.sparkleFrames = [](const ParticleEmitter& sparkles) -> uint16_t {
        return static_cast<const TransformSparkles&>(sparkles).frames;
    };
    form.deathBurst = [](EntityEnvironment& env, EntityLayer& layer, const FixedVec2& at) {
        auto* burst = new MagicParticle(&env, &layer);
        burst->SetPosition(at);
        burst->previousPosition = at;
        // In front of everything on her layer.
        burst->depth = 0;
        // The particles carry their own depth range, so it is set to 0 along with the entity's
        // depth.
        burst->particles->depthKeyMin = burst->particles->depthKeyMax = 0;
    };
    // Factory classes.
    EntityFactory::Register("StaticSprite", &StaticSprite::Construct);
    EntityFactory::Register("Torch", &Torch::Construct);
}

// A default FormManagerEffects replaces the whole set of form makers at once, while the factory
// classes are cleared name by name.
void Effects::Uninstall() {
    // Entity sparks.
    GameEntity::s_createSlashImpacts = nullptr;
    // Form manager.
    PlayerFormManager::s_effects = FormManagerEffects{};
    // Factory classes.
    EntityFactory::Register("StaticSprite", nullptr);
    EntityFactory::Register("Torch", nullptr);
}
