#include "game/level/PathPlatforms.h"

#include "game/level/Flipper.h"
#include "game/level/PathPlatform.h"
#include "game/level/TopSpike.h"
#include "game/world/EntityFactory.h"

void PathPlatforms::Install() {
    EntityFactory::Register("PathPlatform", &PathPlatform::Construct);
    EntityFactory::Register("HaltingPathPlatform", &HaltingPathPlatform::Construct);
    EntityFactory::Register("Flipper", &Flipper::Construct);
    EntityFactory::Register("TopSpike", &TopSpike::Construct);
}
