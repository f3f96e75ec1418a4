/*
 * Ties four class names to their Construct functions, so the factory can build these enemies by
 * name once Install has run.
 */
#include "game/enemies/Walkers.h"

#include "game/enemies/Bat.h"
#include "game/enemies/Crab.h"
#include "game/enemies/Mummy.h"
#include "game/enemies/Naga.h"
#include "game/world/EntityFactory.h"

void Walkers::Install() {
    EntityFactory::Register("Bat", &Bat::Construct);
    EntityFactory::Register("Crab", &Crab::Construct);
    EntityFactory::Register("Mummy", &Mummy::Construct);
    EntityFactory::Register("Naga", &Naga::Construct);
}
