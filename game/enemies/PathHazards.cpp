/*
 * Makes the blade constructible through the factory under "PathHazard".
 */
#include "game/enemies/PathHazards.h"

#include "game/enemies/PathHazard.h"
#include "game/world/EntityFactory.h"

void PathHazards::Install() {
    EntityFactory::Register("PathHazard", &PathHazard::Construct);
}
