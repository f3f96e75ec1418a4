#include "game/level/LevelObjects.h"

#include "game/level/AmbientSfxs.h"
#include "game/level/Blocks.h"
#include "game/level/BossClearItem.h"
#include "game/level/Chests.h"
#include "game/level/Doors.h"
#include "game/level/Eyeballs.h"
#include "game/level/ItemPickups.h"
#include "game/level/Jugs.h"
#include "game/level/Mines.h"
#include "game/level/PathPlatforms.h"
#include "game/level/Pickups.h"
#include "game/level/Platforms.h"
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
