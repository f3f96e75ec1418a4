/*
 * Ties the factory name "Knight" to the function that builds one.
 */
#include "game/enemies/Knights.h"

#include "game/enemies/Knight.h"
#include "game/world/EntityFactory.h"

void Knights::Install() {
    EntityFactory::Register("Knight", &Knight::Construct);
}
