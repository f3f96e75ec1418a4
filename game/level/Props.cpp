/*
 * Registers five classes under their own names. The ambient fish and gull are declared in the
 * ambience folder but registered here, together with the props from the level folder.
 */
#include "game/level/Props.h"

#include "game/ambience/AmbientFish.h"
#include "game/ambience/AmbientGull.h"
#include "game/level/DanceSpirit.h"
#include "game/level/Drip.h"
#include "game/level/InteractiveProp.h"
#include "game/world/EntityFactory.h"

void Props::Install() {
    EntityFactory::Register("InteractiveProp", &InteractiveProp::Construct);
    EntityFactory::Register("AmbientFish", &AmbientFish::Construct);
    EntityFactory::Register("AmbientGull", &AmbientGull::Construct);
    EntityFactory::Register("Drip", &Drip::Construct);
    EntityFactory::Register("DanceSpirit", &DanceSpirit::Construct);
}
