// End to end: the rooms past the second arena in the real program, from saves at their arrivals. In the
// spawn room crabs and bats appear 30 px outside the view, never more than two at once, and one whipped
// is replaced at a later attempt.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/flow/LevelProbe.h"
#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzDemoShipArena.h"

using namespace game_run;

namespace {

constexpr int kCrab = 24, kBat = 21, kView = 256;

} // namespace

// The ship fight's level bytes come back through the parser after the others.
TEST(ShipRoomsRun, TheProbeLineCarriesTheShipsLevelBytes) {
    const struct { uint32_t result, sunk; } cases[] = {{0, 0}, {1, 1}, {2, 1}};
    for (const auto& c : cases) {
        LevelProbe::Fields f;
        f.seals = 3, f.shipResult = c.result, f.shipSunk = c.sunk;
        const std::vector<Probe> probes = ProbesOf(LevelProbe::Line(f));
        ASSERT_EQ(probes.size(), 1u) << c.result;
        EXPECT_EQ(probes[0].seals, 3);
        EXPECT_EQ(probes[0].shipResult, int(c.result));
        EXPECT_EQ(probes[0].shipSunk, int(c.sunk));
    }
}

TEST(ShipRoomsRun, TheZoneMakesCrabsAndBatsOutsideTheViewTwoAtATime) {
    // She walks a few steps in and stands lashing to the right. While the view's left edge stays left of
    // the zone, everything it makes comes from the right and a crab, turning first, walks left at her;
    // deeper in, the crabs made behind her walk away and those ahead pass under her lash only late.
    constexpr int kWalkEnd = 70, kEnd = 900;
    std::string script = EveryFrame(1, kEnd) + Hold(10, kWalkEnd, "Right");
    for (int frame = kWalkEnd; frame < kEnd - 10; frame += 14) script += Press(frame, "X");
    SavedRun save;
    save.door = demo_level::kSpawnRoomStart;
    const std::string log = RunFromSave("spawn-room", script, kEnd, save);
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log;
    EXPECT_EQ(At(probes, 1).room, int(demo_level::kSpawnRoom));
    // Per frame: the zone's kinds alive; where each newcomer first shows against the view.
    std::map<int, int> alive;
    std::map<int, std::vector<EnemyLine>> byFrame;
    for (const EnemyLine& e : enemies)
        if (e.list == 'E' && (e.type == kCrab || e.type == kBat)) byFrame[e.frame].push_back(e);
    int appeared = 0, outside = 0, drops = 0;
    size_t before = 0;
    for (const auto& [frame, lines] : byFrame) {
        EXPECT_LE(lines.size(), 2u) << "frame " << frame;
        const Probe* view = ProbeAt(probes, frame);
        if (lines.size() > before && view) {
            ++appeared;
            // The newest is the list's last; it stands 30 px off one side of the view (a frame's move).
            const EnemyLine& e = lines.back();
            const int offLeft = view->cameraX - e.x, offRight = e.x - (view->cameraX + kView);
            if ((offLeft >= 24 && offLeft <= 36) || (offRight >= 24 && offRight <= 36)) ++outside;
        }
        if (lines.size() < before) ++drops;
        before = lines.size();
    }
    EXPECT_GE(appeared, 2) << log.substr(0, 4000);
    EXPECT_EQ(outside, appeared) << "every newcomer starts 30 px outside the view";
    EXPECT_GE(drops, 1) << "none whipped";
    EXPECT_GT(appeared, 2) << "one whipped is replaced";
}

// The ship's arena, a level of its own: the ship waits from the first frame, left of her view; walking
// on left into the start rect sends it into its walk-in, rightwards at her, until it stands on the place
// the second marker gave it.
TEST(ShipRoomsRun, WalkingIntoTheArenaSendsTheShipIn) {
    using namespace demo_ship_arena;
    constexpr int kEnd = 260;
    const std::string script = EveryFrame(1, kEnd) + Hold(10, 30, "Left");
    SavedRun save;
    save.door = kArrival;
    save.area = uint8_t(kArea);
    save.scene = kSceneName;
    save.playfield = 0;
    const std::string log = RunFromSave("ship-arena", script, kEnd, save);
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    EXPECT_EQ(At(probes, 1).room, int(kArenaRoom));
    const std::vector<EnemyLine> first = Of(enemies, 1, kShipType);
    ASSERT_EQ(first.size(), 1u) << "built as the level loads";
    EXPECT_EQ(first[0].state, 21) << "waiting";
    EXPECT_EQ(first[0].x, kShip.x);
    int inside = 0;
    for (const Probe& p : probes)
        if (!inside && p.x <= kStartArea.right) inside = p.frame;
    ASSERT_GT(inside, 0) << "she never reached the start rect";
    // The walk-in's frames in order: it starts once she is in, only ever steps right, toward her, and
    // stops short of her.
    std::vector<EnemyLine> walk;
    for (const EnemyLine& e : enemies)
        if (e.type == kShipType && e.list == 'E' && e.state == 20) walk.push_back(e);
    ASSERT_FALSE(walk.empty()) << "the start never fired";
    EXPECT_GE(walk.front().frame, inside) << "sent in before she arrived";
    EXPECT_LE(walk.front().frame, inside + 3) << "the start never fired";
    for (size_t i = 1; i < walk.size(); ++i) EXPECT_GE(walk[i].x, walk[i - 1].x) << "frame " << walk[i].frame;
    EXPECT_GE(walk.back().x - walk.front().x, 60) << "a walk in toward her";
    const Probe& her = At(probes, walk.back().frame);
    EXPECT_LT(walk.back().x, her.x) << "it comes from her left";
}
