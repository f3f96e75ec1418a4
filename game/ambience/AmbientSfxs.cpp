/*
 * Ties two class names to the static functions through which the factory builds those ambience
 * entities.
 */
#include "game/ambience/AmbientSfxs.h"

#include "game/ambience/AmbientSfxLoop.h"
#include "game/ambience/AmbientSfxPeriodic.h"
#include "game/world/EntityFactory.h"

void AmbientSfxs::Install() {
    EntityFactory::Register("AmbientSfxLoop", &AmbientSfxLoop::Construct);
    EntityFactory::Register("AmbientSfxPeriodic", &AmbientSfxPeriodic::Construct);
}
