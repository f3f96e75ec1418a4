#include "game/enemies/Enemies.h"

#include "game/enemies/PathHazards.h"

void Enemies::Install() {
    PathHazards::Install();
}
