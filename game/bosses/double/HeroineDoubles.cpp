#include "game/enemies/HeroineDoubles.h"

#include "game/enemies/HeroineDouble.h"
#include "game/world/EntityFactory.h"

void HeroineDoubles::Install() {
    EntityFactory::Register("HeroineDouble", &HeroineDouble::Construct);
}
