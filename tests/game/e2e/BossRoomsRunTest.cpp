// End to end: the spy's and the squid's rooms in the real program, each from a save standing at its
// arrival. Her arrival starts the room's script, which sets the boss into the state that ends its wait
// on the first frame: the spy is already in its first band (out of its waiting mode), the squid out of
// its floating wait with its planner fighting, both at full health where their records put them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/enemies/BossSpy.h"
#include "game/enemies/SquidBoss.h"
#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoBossRooms.h"

using namespace game_run;

namespace {

SavedRun AtTheBossRooms(uint8_t door) {
    SavedRun save;
    save.door = door;
    save.area = uint8_t(demo_boss_rooms::kArea);
    save.scene = demo_boss_rooms::kSceneName;
    save.playfield = 0;
    return save;
}

} // namespace

TEST(BossRoomsRun, ArrivingStartsTheSpysAndTheSquidsFights) {
    using namespace demo_boss_rooms;
    constexpr int kEnd = 8;
    const struct {
        const char* name;
        uint8_t door;
        uint32_t room;
        int type, health, x;
        int waitingState; // what it shows until the script frees it
        int fightMode;
    } rooms[] = {{"spy-room", kSpyStart, kSpyRoom, BossSpy::kType, BossSpy::kHealth, kSpyX, BossSpy::kState_Wait,
                  BossSpyAi::kMode_Band1},
                 {"squid-room", kSquidStart, kSquidRoom, SquidBoss::kType, SquidBoss::kHealth, kSquidX,
                  SquidBoss::kState_Float, SquidBossAi::kMode_Fight}};
    for (const auto& r : rooms) {
        const std::string log = RunFromSave(r.name, EveryFrame(1, kEnd), kEnd, AtTheBossRooms(r.door));
        const std::vector<Probe> probes = ProbesOf(log);
        const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
        ASSERT_FALSE(probes.empty()) << log;
        EXPECT_EQ(At(probes, 1).room, int(r.room)) << r.name;
        for (int frame = 1; frame <= kEnd; ++frame) {
            const std::vector<EnemyLine> boss = Of(enemies, frame, r.type);
            ASSERT_EQ(boss.size(), 1u) << r.name << " frame " << frame;
            EXPECT_EQ(boss[0].health, r.health) << r.name;
            EXPECT_EQ(boss[0].x, r.x) << r.name;
            EXPECT_NE(boss[0].state, r.waitingState) << r.name << " frame " << frame;
            EXPECT_EQ(boss[0].mode, r.fightMode) << r.name << " frame " << frame;
        }
    }
}
