// End to end: the arena in the real program, from a save standing at its arrival. Her lash finds the
// crab before her: it is hit, then gone from the enemy list; walking on towards the knight, it raises
// its shield and guards, and her first lash then meets the shield: it blocks, losing no health, and is
// pushed back; a shot shows the crab where its probe line puts it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/enemies/Crab.h"
#include "game/enemies/Knight.h"
#include "game/flow/LevelProbe.h"
#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoEnemies.h"
#include "tools/qzDemoLevel.h"

using namespace game_run;

namespace {

// A saved game standing at the arena's arrival, playfield 1 of the demo level.
SavedRun InTheArena() {
    SavedRun save;
    save.door = demo_level::kArenaStart;
    return save;
}

constexpr int kKnight = Knight::kTypePlain;

} // namespace

// The parser reads the lines the level's probe writes, one per enemy and shot.
TEST(ArenaRun, EnemyLinesComeBackThroughTheParser) {
    const std::vector<EnemyLine> lines =
        EnemyLinesOf("LevelProbe: frame 3 heroine 1 2\n"
                     "EnemyProbe: frame 812 list E type 27 state 22 health 5 mode 4 x 100 y 159\n"
                     "EnemyProbe: frame 812 list P type 0 state 4 health 0 mode 0 x -130 y 150\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].type, 27);
    EXPECT_EQ(lines[0].state, 22);
    EXPECT_EQ(lines[0].mode, 4);
    EXPECT_EQ(lines[1].list, 'P');
    EXPECT_EQ(lines[1].x, -130);
    EXPECT_EQ(Of(lines, 812, 27).size(), 1u);
    EXPECT_TRUE(Of(lines, 812, 0).empty()) << "shots are not enemies";
}

TEST(ArenaRun, TheLashKillsTheCrabAndTheKnightRaisesItsShield) {
    // Lashes while the crab comes near, then a walk on towards the knight.
    constexpr int kShot = 60, kFirstLash = 70, kLastLash = 190, kWalk = 230, kStop = 262, kGuardLash = 280,
                  kEnd = 330;
    const std::string shots = TempDir("arena-shots");
    std::string script = TakeShot(shots, kShot) + EveryFrame(1, kEnd);
    for (int frame = kFirstLash; frame <= kLastLash; frame += 24) script += Press(frame, "X");
    script += Hold(kWalk, kStop, "Right");
    for (int frame = kGuardLash; frame < kEnd - 10; frame += 13) script += Press(frame, "X");
    const std::string log = RunFromSave("arena", script, kEnd, InTheArena());
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log;
    ASSERT_FALSE(enemies.empty()) << log;

    const Probe& start = At(probes, 1);
    EXPECT_EQ(start.playfield, 1);
    EXPECT_EQ(start.room, int(demo_level::kArenaRoom));

    // The arena's kinds are on the list from the first probe on, one of each; nothing else is.
    std::set<int> arena = {demo_level::kMainObjects[0].type}, listed;
    for (const demo_level::Object& o : demo_level::kArenaObjects) arena.insert(o.type);
    for (const EnemyLine& e : enemies)
        if (e.frame == 1 && e.list == 'E') listed.insert(e.type);
    // Those near her view are made at once (the stronger knight at the far end waits until she comes).
    for (int type : {21, 24, 27, 30, 31}) EXPECT_EQ(Of(enemies, 1, type).size(), 1u) << "type " << type;
    for (int type : listed) EXPECT_TRUE(arena.count(type)) << "type " << type;

    // The crab: sent spinning off (state 18) by a lash, then gone for good.
    const int hit = [&] {
        for (const EnemyLine& e : enemies)
            if (e.type == kCrab && e.state == Crab::kState_SpinOff) return e.frame;
        return 0;
    }();
    ASSERT_GT(hit, kFirstLash) << "never hit";
    int gone = 0;
    for (int frame = hit; frame <= kEnd && !gone; ++frame)
        if (ProbeAt(probes, frame) && Of(enemies, frame, kCrab).empty()) gone = frame;
    ASSERT_GT(gone, hit) << "never gone";
    for (int frame = gone; frame <= kEnd; ++frame) EXPECT_TRUE(Of(enemies, frame, kCrab).empty()) << frame;

    // The knight: no shield while she stands lashing, raised then guarding once she walks near.
    int raised = 0, guarding = 0;
    for (const EnemyLine& e : enemies) {
        if (e.type != kKnight) continue;
        if (e.frame < kWalk) {
            EXPECT_NE(e.state, Knight::kState_RaiseShield) << e.frame;
            EXPECT_NE(e.state, Knight::kState_Guard) << e.frame;
            continue;
        }
        if (e.state == Knight::kState_RaiseShield && !raised) raised = e.frame;
        if (e.state == Knight::kState_Guard && !guarding) guarding = e.frame;
    }
    ASSERT_GT(raised, kWalk);
    EXPECT_GT(guarding, raised);
    const Probe& near = At(probes, raised);
    const std::vector<EnemyLine> knight = Of(enemies, raised, kKnight);
    ASSERT_EQ(knight.size(), 1u);
    EXPECT_LE(std::abs(knight[0].x - near.x), Knight::kWalkNear);

    // Her lashes at the onGuard knight: the first meets the shield (state 23, a block), which takes it
    // all and gives ground.
    int block = 0;
    for (const EnemyLine& e : enemies)
        if (e.type == kKnight && e.list == 'E' && e.frame >= kGuardLash && e.state == Knight::kState_Block) {
            block = e.frame;
            break;
        }
    ASSERT_GT(block, 0) << "her lashes never met its shield";
    const std::vector<EnemyLine> onGuard = Of(enemies, block - 1, kKnight),
                                 onBlock = Of(enemies, block, kKnight);
    ASSERT_EQ(onGuard.size(), 1u);
    ASSERT_EQ(onBlock.size(), 1u);
    EXPECT_EQ(onGuard[0].state, Knight::kState_Guard);
    EXPECT_EQ(onBlock[0].health, onGuard[0].health);
    EXPECT_EQ(onBlock[0].health, int(Knight::kHealthPlain));
    const std::vector<EnemyLine> after = Of(enemies, block + 10, kKnight);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_GT(after[0].x, onGuard[0].x) << "pushed back from her";

    // The shot before the first lash: the crab's shell where its probe line says, none a crab's width
    // beside it.
    const std::vector<EnemyLine> crab = Of(enemies, kShot, kCrab);
    ASSERT_EQ(crab.size(), 1u);
    const Probe& view = At(probes, kShot);
    const Rgb shell =
        Drawn(demo_enemies::kCrabShell.r, demo_enemies::kCrabShell.g, demo_enemies::kCrabShell.b);
    const std::string shot = ShotFile(shots, kShot);
    const int onIt =
        CountColour(shot, view, crab[0].x - 12, crab[0].x + 12, crab[0].y - 14, crab[0].y, shell);
    const int beside =
        CountColour(shot, view, crab[0].x - 44, crab[0].x - 20, crab[0].y - 14, crab[0].y, shell);
    EXPECT_GE(onIt, 40) << "crab at " << crab[0].x << "," << crab[0].y;
    EXPECT_EQ(beside, 0);
}
