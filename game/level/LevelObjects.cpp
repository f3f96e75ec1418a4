/*
 * Chains the Install functions of the object families into one call, which has to run before a
 * level builds its records by class name. Some of these calls register a single class, as
 * ZLauncher does, and others several, as Mines and Props do.
 */
#include "game/level/LevelObjects.h"

#include "game/ambience/AmbientSfxs.h"
#include "game/blocks/Blocks.h"
#include "game/level/BossClearItem.h"
#include "game/level/Chests.h"
#include "game/doors/Doors.h"
#include "game/doors/Eyeballs.h"
#include "game/pickups/ItemPickups.h"
#include "game/level/Jugs.h"
#include "game/level/Mines.h"
#include "game/platforms/PathPlatforms.h"
#include "game/pickups/Pickups.h"
#include "game/platforms/Platforms.h"
#include "game/level/Props.h"
#include "game/level/UnderwaterZone.h"
#include "game/level/ZLauncher.h"

void LevelObjects::Install() {
    ZLauncher::Install();
    UnderwaterZone::Install();
    Pickups::Install();
    ItemPickups::Install();
    Jugs::Install();
    Chests::Install();
    Blocks::Install();
    Doors::Install();
    Eyeballs::Install();
    BossClearItem::Install();
    AmbientSfxs::Install();
    Mines::Install();
    Platforms::Install();
    PathPlatforms::Install();
    Props::Install();
}
