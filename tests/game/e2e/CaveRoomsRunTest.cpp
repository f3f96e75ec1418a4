// End to end: the four rooms past room 10, from a save standing on room 10's ledge. Each Up door by a
// room's left wall takes her on, room by room, to room 14; every object of the enemy list in those rooms
// comes to life where its record puts it, and none of it hurts her on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/world/EntityFactory.h"
#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoLevel.h"

using namespace game_run;

TEST(CaveRoomsRun, TheLedgeDoorLeadsThroughRoomsElevenToFourteen) {
    // Each step: a few frames left into the door beside the arrival, then Up.
    constexpr int kFirstStep = 45, kStepEvery = 180, kSteps = 4, kEnd = 800;
    std::string script = EveryFrame(1, kEnd);
    for (int step = 0; step < kSteps; ++step) {
        const int at = kFirstStep + step * kStepEvery;
        script += Hold(at, at + 12, "Left") + Hold(at + 16, at + 22, "Up");
    }
    SavedRun save;
    save.door = demo_level::kCaveRoomsReturn;
    const std::string log = RunFromSave("cave-rooms", script, kEnd, save);
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    std::vector<int> rooms;
    for (const Probe& p : probes)
        if (rooms.empty() || rooms.back() != p.room) rooms.push_back(p.room);
    EXPECT_EQ(rooms, (std::vector<int>{10, 11, 12, 13, 14}));
    // Each object of the enemy list in the rooms she passed came to life where its record puts it.
    for (const demo_level::Object& object : demo_level::kCaveRoomObjects) {
        if (EntityFactory::Row(object.type).list != kEntityList_Enemies) continue;
        const bool seen = std::any_of(enemies.begin(), enemies.end(), [&](const EnemyLine& e) {
            return e.list == 'E' && e.x == object.x && e.y == object.y;
        });
        EXPECT_TRUE(seen) << "type " << object.type << " at " << object.x << " " << object.y;
    }
    const int hurt = FirstFrame(probes, 1, [&](const Probe& p) { return p.health < probes.front().health; });
    EXPECT_EQ(hurt, 0) << "hurt at frame " << hurt;
}
