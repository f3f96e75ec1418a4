/*
 * Ties the factory name "Jug" to Jug::Construct.
 */
#include "game/level/Jugs.h"

#include "game/level/Jug.h"
#include "game/world/EntityFactory.h"

void Jugs::Install() {
    EntityFactory::Register("Jug", &Jug::Construct);
}
