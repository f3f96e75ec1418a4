#include "game/effects/Effects.h"

#include "game/effects/StaticSprite.h"
#include "game/effects/Torch.h"
#include "game/world/EntityFactory.h"

void Effects::Install() {
    // Entity sparks.
    // Form manager.
    // Factory classes.
    EntityFactory::Register("StaticSprite", &StaticSprite::Construct);
    EntityFactory::Register("Torch", &Torch::Construct);
}

void Effects::Uninstall() {
    // Entity sparks.
    // Form manager.
    // Factory classes.
    EntityFactory::Register("StaticSprite", nullptr);
    EntityFactory::Register("Torch", nullptr);
}
