/*
 * Installs four groups of enemies through one call, running their installers in a fixed order.
 */
#include "game/enemies/Enemies.h"

#include "game/enemies/BossShips.h"
#include "game/enemies/Knights.h"
#include "game/enemies/PathHazards.h"
#include "game/enemies/Walkers.h"

void Enemies::Install() {
    PathHazards::Install();
    Knights::Install();
    Walkers::Install();
    BossShips::Install();
}
