#include "game/enemies/Enemies.h"

#include "game/enemies/PathHazards.h"
#include "game/enemies/Walkers.h"

void Enemies::Install() {
    PathHazards::Install();
    Walkers::Install();
}
