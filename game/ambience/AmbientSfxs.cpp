#include "game/level/AmbientSfxs.h"

#include "game/level/AmbientSfxLoop.h"
#include "game/level/AmbientSfxPeriodic.h"
#include "game/world/EntityFactory.h"

void AmbientSfxs::Install() {
    EntityFactory::Register("AmbientSfxLoop", &AmbientSfxLoop::Construct);
    EntityFactory::Register("AmbientSfxPeriodic", &AmbientSfxPeriodic::Construct);
}
