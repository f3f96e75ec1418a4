/*
 * Gives the entity factory a name and a Construct function for three enemies, so each can be built
 * by name.
 */
#include "game/enemies/Crawlers.h"

#include "game/enemies/BiterFish.h"
#include "game/enemies/Skeleton.h"
#include "game/enemies/Slime.h"
#include "game/world/EntityFactory.h"

void Crawlers::Install() {
    EntityFactory::Register("Skeleton", &Skeleton::Construct);
    EntityFactory::Register("Slime", &Slime::Construct);
    EntityFactory::Register("BiterFish", &BiterFish::Construct);
}
