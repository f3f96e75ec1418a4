/*
 * Ties three type names to static construct functions, so the factory can build these enemies by
 * name.
 */
#include "game/enemies/Fliers.h"

#include "game/enemies/Orc.h"
#include "game/enemies/Pincer.h"
#include "game/enemies/Scarecrow.h"
#include "game/world/EntityFactory.h"

void Fliers::Install() {
    EntityFactory::Register("Orc", &Orc::Construct);
    EntityFactory::Register("Pincer", &Pincer::Construct);
    EntityFactory::Register("Scarecrow", &Scarecrow::Construct);
}
