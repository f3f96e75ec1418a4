#include "game/enemies/BossSpies.h"

#include "game/enemies/BossSpy.h"
#include "game/world/EntityFactory.h"

void BossSpies::Install() {
    EntityFactory::Register("BossSpy", &BossSpy::Construct);
}
