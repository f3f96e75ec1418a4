#include "game/enemies/Lurkers.h"

#include "game/enemies/Archer.h"
#include "game/enemies/Spider.h"
#include "game/world/EntityFactory.h"

void Lurkers::Install() {
    EntityFactory::Register("Archer", &Archer::Construct);
    EntityFactory::Register("Spider", &Spider::Construct);
}
