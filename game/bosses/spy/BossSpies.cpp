/*
 * Lets the factory build the spy from its registered name.
 */
#include "game/bosses/spy/BossSpies.h"

#include "game/bosses/spy/BossSpy.h"
#include "game/world/EntityFactory.h"

void BossSpies::Install() {
    EntityFactory::Register("BossSpy", &BossSpy::Construct);
}
