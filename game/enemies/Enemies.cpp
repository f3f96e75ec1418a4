#include "game/enemies/Enemies.h"

#include "game/enemies/Knights.h"
#include "game/enemies/PathHazards.h"

void Enemies::Install() {
    PathHazards::Install();
    Knights::Install();
}
