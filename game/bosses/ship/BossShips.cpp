/*
 * Lets the factory build the ship from its registered name.
 */
#include "game/bosses/ship/BossShips.h"

#include "game/bosses/ship/BossShip.h"
#include "game/world/EntityFactory.h"

void BossShips::Install() {
    EntityFactory::Register("BossShip", &BossShip::Construct);
}
