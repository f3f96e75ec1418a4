/*
 * Ties four class names to the functions that construct them, so the factory can build these
 * entities by name. Install must run before any of them is requested.
 */
#include "game/bosses/squid/SquidFight.h"

#include "game/enemies/DragonHead.h"
#include "game/bosses/squid/SquidBoss.h"
#include "game/bosses/squid/SquidBossRoom.h"
#include "game/world/EntityFactory.h"

void SquidFight::Install() {
    EntityFactory::Register("SquidBoss", &SquidBoss::Construct);
    EntityFactory::Register("SquidBossRoomPart", &SquidBossRoomPart::Construct);
    EntityFactory::Register("MiniSquidSpawner", &MiniSquidSpawner::Construct);
    EntityFactory::Register("DragonHead", &DragonHead::Construct);
}
