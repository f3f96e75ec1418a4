/*
 * Ties two level object names to the functions that construct their enemies.
 */
#include "game/enemies/Casters.h"

#include "game/enemies/Druid.h"
#include "game/enemies/Mergirl.h"
#include "game/world/EntityFactory.h"

void Casters::Install() {
    EntityFactory::Register("Druid", &Druid::Construct);
    EntityFactory::Register("Mergirl", &Mergirl::Construct);
}
