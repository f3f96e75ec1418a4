/*
 * Makes doors constructible by name, through the factory entry "Door".
 */
#include "game/doors/Doors.h"

#include "game/doors/Door.h"
#include "game/world/EntityFactory.h"

void Doors::Install() {
    EntityFactory::Register("Door", &Door::Construct);
}
