#include "game/level/Doors.h"

#include "game/level/Door.h"
#include "game/world/EntityFactory.h"

void Doors::Install() {
    EntityFactory::Register("Door", &Door::Construct);
}
