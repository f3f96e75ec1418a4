// The route's cave run: from the save at the town's crystal, west through the town (the square's
// cutscene on the way, its pages turned with Return while she stands locked in the square) to the town's
// west door, Up into the cave beside its own town door, and east through the cave's rooms. Her keys
// wait on walls and doors where they can, so that a save a few pixels off the written one plays alike.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzDemoTown.h"

namespace route_cave {

// The save the town's run leaves, as written for this run alone: at the crystal, the gate to the save
// house open (story bit 12), the fireball bought and selected, the town's gems.
constexpr uint8_t kFireball = 4;
constexpr int kSavedGems = 30;
inline game_run::SavedRun TownSave() {
    game_run::SavedRun save;
    save.items = {kFireball};
    save.selected = kFireball;
    save.gems = kSavedGems;
    save.list4Bits = {demo_town::kReleaseStoryBit};
    save.door = demo_town::kAtCrystalDoor;
    save.area = uint8_t(demo_town::kArea);
    save.scene = demo_town::kSceneName;
    save.playfield = 0;
    return save;
}

// Level frames of the town's part. Left is held from the start: in the square her control goes for the
// cutscene, whose talk Return turns (she stands locked in the square, away from every rect that Return
// starts a talk in); freed, she walks on to the street's west wall, where Up (well after she passed the
// house's door) takes the town's west door.
constexpr int kWalkWest = 10, kTalkFrom = 200, kTalkTo = 540, kAtWestWall = 850, kWestDoorUntil = 1000;
// By then she stands in the cave's room 1, beside its town door.
constexpr int kInCave = 1100;

inline std::string TownKeys();

// The cave's part, each room from a frame at which she stands still at its arrival, whenever the town's
// part let her in: room 1 east through its door; in room 2 over the spikes (one hit: the pit right after
// them takes a jump from their far side) and the pit; in room 3 two long jumps over the pool to the
// wall, Up at its door; in room 4 east to the ledge, a jump onto it and Up at the arena's door; in the
// arena east to its far door, lashing, jumping now and then, the fireball cast at its first enemies.
constexpr int kRoomOne = kInCave, kRoomTwo = kRoomOne + 190, kRoomThree = kRoomTwo + 220,
              kRoomFour = kRoomThree + 330, kArena = kRoomFour + 340, kEnd = kArena + 700;
constexpr int kCasts[] = {kArena + 2, kArena + 40};

inline std::string CaveKeys() {
    using game_run::Hold;
    using game_run::Press;
    std::string script = Hold(kRoomOne, kRoomOne + 140, "Right");
    script += Hold(kRoomTwo, kRoomTwo + 120, "Right") + Hold(kRoomTwo + 70, kRoomTwo + 92, "Z");
    script += Hold(kRoomThree, kRoomThree + 120, "Right");
    for (int jump : {50, 80}) script += Hold(kRoomThree + jump, kRoomThree + jump + 14, "Z");
    for (int frame = kRoomThree + 130; frame < kRoomThree + 230; frame += 6) script += Press(frame, "Up");
    script += Hold(kRoomFour, kRoomFour + 130, "Right") + Hold(kRoomFour + 130, kRoomFour + 160, "Z");
    script += Hold(kRoomFour + 135, kRoomFour + 150, "Right");
    for (int frame = kRoomFour + 140; frame < kRoomFour + 250; frame += 6) script += Press(frame, "Up");
    for (int frame : kCasts) script += Press(frame, "S");
    script += Hold(kArena + 60, kEnd - 10, "Right");
    for (int frame = kArena + 70; frame < kEnd - 10; frame += 14) script += Press(frame, "X");
    for (int frame = kArena + 80; frame < kEnd - 10; frame += 90) script += Hold(frame, frame + 12, "Z");
    return script;
}

inline std::string TownKeys() {
    using game_run::Hold;
    using game_run::Press;
    std::string script = Hold(kWalkWest, kWestDoorUntil, "Left");
    for (int frame = kTalkFrom; frame <= kTalkTo; frame += 20) script += Press(frame, "Return");
    for (int frame = kAtWestWall; frame < kWestDoorUntil; frame += 6) script += Press(frame, "Up");
    return script;
}

// Probes every few frames from one frame to another, and at the last.
inline std::string ProbesEvery(int step, int from, int to) {
    std::string text;
    for (int frame = from; frame < to; frame += step) text += std::to_string(frame) + " probe\n";
    return text + std::to_string(to) + " probe\n";
}

// The scene (its asset index) of each level probe line, by frame.
inline std::map<int, int> LevelsOf(const std::string& log) {
    std::map<int, int> levels;
    std::istringstream text(log);
    for (std::string line; std::getline(text, line);) {
        int frame = 0, level = 0;
        const size_t at = line.find(" level ");
        if (line.rfind("LevelProbe: frame ", 0) != 0 || at == std::string::npos ||
            std::sscanf(line.c_str(), "LevelProbe: frame %d", &frame) != 1 ||
            std::sscanf(line.c_str() + at, " level %d", &level) != 1)
            continue;
        levels[frame] = level;
    }
    return levels;
}

// The first probe at or after a frame in a scene; 0 for none.
inline int FirstIn(const std::map<int, int>& levels, int from, const char* scene) {
    const int level = AssetNameTable::Find(scene);
    for (auto it = levels.lower_bound(from); it != levels.end(); ++it)
        if (it->second == level) return it->first;
    return 0;
}

// The whole run from the program's start: the title and the file select's keys, then the level's.
// Probes every few frames on the way, every frame in the arena (its enemies' lines).
inline std::string Script() {
    std::string level = TownKeys() + CaveKeys() + ProbesEvery(5, 1, kRoomOne - 1);
    level += ProbesEvery(2, kRoomOne, kArena - 1) + game_run::EveryFrame(kArena, kEnd);
    return game_run::StartFirstSlot() + game_run::LevelFrames(level);
}

} // namespace route_cave
