/*
 * Passes the registration on to the Install of each enemy, hazard and boss group, so the concrete
 * classes stay known to their groups alone; a group added later needs its header and its call
 * here.
 */
#include "game/bestiary/Enemies.h"

#include "game/enemies/Casters.h"
#include "game/enemies/Crawlers.h"
#include "game/enemies/Fliers.h"
#include "game/bosses/double/HeroineDoubles.h"
#include "game/bosses/ship/BossShips.h"
#include "game/bosses/spy/BossSpies.h"
#include "game/enemies/Knights.h"
#include "game/enemies/Lurkers.h"
#include "game/enemies/PathHazards.h"
#include "game/bosses/squid/SquidFight.h"
#include "game/enemies/Walkers.h"

void Enemies::Install() {
    PathHazards::Install();
    Knights::Install();
    Walkers::Install();
    Casters::Install();
    Crawlers::Install();
    Fliers::Install();
    BossShips::Install();
    BossSpies::Install();
    HeroineDoubles::Install();
    SquidFight::Install();
    Lurkers::Install();
}
