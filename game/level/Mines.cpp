/*
 * Hands the factory the Construct functions of both classes, each under its class name.
 */
#include "game/level/Mines.h"

#include "game/level/Mine.h"
#include "game/level/SkullEmitterObject.h"
#include "game/world/EntityFactory.h"

void Mines::Install() {
    EntityFactory::Register("Mine", &Mine::Construct);
    EntityFactory::Register("SkullEmitterObject", &SkullEmitterObject::Construct);
}
