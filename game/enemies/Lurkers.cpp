/*
 * Ties five names to the Construct functions of their classes, so that the factory can build each
 * by name; the two grimlet kinds have separate entries.
 */
#include "game/enemies/Lurkers.h"

#include "game/enemies/Archer.h"
#include "game/enemies/Grimlets.h"
#include "game/enemies/Spider.h"
#include "game/enemies/VinePot.h"
#include "game/world/EntityFactory.h"

void Lurkers::Install() {
    EntityFactory::Register("Archer", &Archer::Construct);
    EntityFactory::Register("GrimletRunner", &GrimletRunner::Construct);
    EntityFactory::Register("GrimletWalker", &GrimletWalker::Construct);
    EntityFactory::Register("Spider", &Spider::Construct);
    EntityFactory::Register("VinePot", &VinePot::Construct);
}
