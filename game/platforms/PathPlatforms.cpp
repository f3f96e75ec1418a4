/*
 * Gives the entity factory a name and a Construct function for four path solids, so that level
 * objects of these kinds can be built by name.
 */
#include "game/platforms/PathPlatforms.h"

#include "game/platforms/Flipper.h"
#include "game/platforms/PathPlatform.h"
#include "game/platforms/TopSpike.h"
#include "game/world/EntityFactory.h"

void PathPlatforms::Install() {
    EntityFactory::Register("PathPlatform", &PathPlatform::Construct);
    EntityFactory::Register("HaltingPathPlatform", &HaltingPathPlatform::Construct);
    EntityFactory::Register("Flipper", &Flipper::Construct);
    EntityFactory::Register("TopSpike", &TopSpike::Construct);
}
