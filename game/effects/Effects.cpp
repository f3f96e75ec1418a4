#include "game/effects/Effects.h"

#include "game/effects/SlashImpactChain.h"
#include "game/world/GameEntity.h"

void Effects::Install() {
    // Entity sparks.
    GameEntity::s_createSlashImpacts = &SlashImpactChain::Create;
    // Form manager.
    // Factory classes.
}

void Effects::Uninstall() {
    // Entity sparks.
    GameEntity::s_createSlashImpacts = nullptr;
    // Form manager.
    // Factory classes.
}
