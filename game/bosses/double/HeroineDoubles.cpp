/*
 * Ties the name HeroineDouble to the function that builds one.
 */
#include "game/bosses/double/HeroineDoubles.h"

#include "game/bosses/double/HeroineDouble.h"
#include "game/world/EntityFactory.h"

void HeroineDoubles::Install() {
    EntityFactory::Register("HeroineDouble", &HeroineDouble::Construct);
}
