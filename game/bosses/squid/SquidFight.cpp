#include "game/enemies/SquidFight.h"

#include "game/enemies/DragonHead.h"
#include "game/enemies/SquidBoss.h"
#include "game/enemies/SquidBossRoom.h"
#include "game/world/EntityFactory.h"

void SquidFight::Install() {
    EntityFactory::Register("SquidBoss", &SquidBoss::Construct);
    EntityFactory::Register("SquidBossRoomPart", &SquidBossRoomPart::Construct);
    EntityFactory::Register("MiniSquidSpawner", &MiniSquidSpawner::Construct);
    EntityFactory::Register("DragonHead", &DragonHead::Construct);
}
