#include "game/enemies/BossShips.h"

#include "game/enemies/BossShip.h"
#include "game/world/EntityFactory.h"

void BossShips::Install() {
    EntityFactory::Register("BossShip", &BossShip::Construct);
}
