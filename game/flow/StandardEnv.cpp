/*
 * Chooses the level from the save slot's location and builds it, all within the constructor. A
 * stored level index is tried first; 255 means no level is named, and the area number then picks a
 * row of the start table. An index that gives no level is turned into 255 so that it takes the
 * same path. Failure is reported only through Built(), which the owner has to check.
 */
#include "game/flow/StandardEnv.h"

#include <strings.h>

#include <cstring>

#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/AssetNameTable.h"
#include "game/progress/GameData.h"

namespace {
// Row n belongs to area kFirstArea + n, so the order matters: area 23 is row 10, "cave0_" with
// room 51 and playfield 2. Areas may share a prefix and differ only in where they start, as 24, 25
// and 26 do with rooms 0, 8 and 18.
constexpr StandardEnv::Area kAreas[] = {
    {"layergym0_", 0, 0},
    {"mobility0_", 0, 0},
    {"shop0_", 0, 0},
    {"brindleport0_", 0, 0},
    {"ocean0_", 0, 3},
    {"ocean0_", 0, 3},
    {"ocean0_", 2, 3},
    {"chef_house_", 0, 0},
    {"intro_ambush_", 0, 1},
    {"outro_", 0, 1},
    {"cave0_", 51, 2},
    {"scarecrowfield0_", 0, 1},
    {"scarecrowfield0_", 8, 1},
    {"scarecrowfield0_", 18, 1},
    {"hook_master_hut_", 0, 0},
    {"desert0_", 0, 0},
    {"cave0_", 3, 2},
    {"cave0_", 8, 2},
    {"cave0_", 0, 2},
    {"forest0_", 0, 0},
    {"forest2_", 1, 0},
    {"forest2_", 3, 0},
    {"forest2_", 2, 0},
    {"forest2_", 5, 0},
    {"forest3_", 0, 0},
    {"forestzombie0_", 0, 0},
    {"lab1_", 0, 2},
    {"lab1_boss_", 0, 1},
    {"lab2_lobby_", 0, 1},
    {"lab3_", 0, 2},
    {"lab3_", 0, 2},
    {"lab3_boss_", 0, 1},
    {"intro_boss_", 0, 0},
    {"finalboss_", 0, 0},
    {"genieboss_", 0, 0},
};
// Areas 13 to 47 need 35 rows; this catches a missing or extra row, but not two swapped ones.
static_assert(sizeof(kAreas) / sizeof(kAreas[0]) == StandardEnv::kLastArea - StandardEnv::kFirstArea + 1);
} // namespace

const StandardEnv::Area* StandardEnv::AreaStart(uint32_t area) {
    return area >= kFirstArea && area <= kLastArea ? &kAreas[area - kFirstArea] : nullptr;
}

StandardEnv::StandardEnv(LevelWorldFlags* world) : EnvBase(world) {
    playfieldsAhead = 5;
    GameData& data = GameData::Get();
    // A local copy: changes to it reach the slot only through SetLocation.
    GameLocation location = data.Location();
    // A stored level that names no scene, or a scene with no files, is an edited or stale slot: the
    // area's start stands in for it, so the game goes on. A level whose scene is there but cannot be
    // built is not swapped for another: it is not entered, and the slot stays as it was.
    if (location.levelIndex != 255) {
        const bool isScene = LoadLevelByAssetIndex(location.levelIndex);
        if (!isScene || layers.count == 0) {
            const char* scene = AssetNameTable::Name(location.levelIndex);
            qzResourceManager* manager = qzServices::ResourceManager();
            const Area* area = AreaStart(location.stateNumber);
            const size_t prefixLength = area ? std::strlen(area->prefix) : 0;
            // True when the scene is the area prefix plus exactly five characters, ignoring case.
            // The length test keeps "lab1_" from claiming a longer "lab1_boss_" scene name. In
            // that case the fallback would only go back to the scenes that have just failed.
            const bool areaStartsThere = area && scene && std::strlen(scene) == prefixLength + 5 &&
                                         strncasecmp(scene, area->prefix, prefixLength) == 0;
            if (areaStartsThere || (isScene && manager && manager->HasHandle(scene))) {
                qzPrintf("StandardEnv(ERROR) : level index %u (%s) cannot be built: it is not entered\n",
                         location.levelIndex, scene);
                // Leaves before the build step, so Built() stays false.
                return;
            }
            qzPrintf(
                "StandardEnv(ERROR) : level index %u (%s) gives no level, the start of area %u instead\n",
                location.levelIndex, scene ? scene : "no scene", location.stateNumber);
            location.levelIndex = 255;
        }
    }
    if (location.levelIndex == 255) {
        const Area* area = AreaStart(location.stateNumber);
        if (area) {
            location.room = area->room;
            location.playfield = area->playfield;
            // Stores the area's start room and playfield over the slot's old ones, with 255 as the
            // level index.
            data.SetLocation(location);
            AddScenes(area->prefix);
        } else {
            // Nothing is added here, yet the build step below still runs and decides Built().
            qzPrintf("StandardEnv(ERROR) : area %u has no level\n", location.stateNumber);
        }
    }
    m_built = BuildRoomsAndRegions();
}
