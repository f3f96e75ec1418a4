// End to end: the second arena in the real program, from a save standing at its arrival. Her lash finds
// the slime first: it dies (state 11) and is gone from the enemy list; she lashes the pacing skeleton until
// it collapses, jumps onto the heap and stands on it (her probe on its top) until it gets up; at the
// pool's edge she lashes the pincer as it leaps and it comes through unharmed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/enemies/Pincer.h"
#include "game/enemies/Skeleton.h"
#include "game/enemies/Slime.h"
#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoLevel.h"

using namespace game_run;

namespace {

constexpr int kSlimeDying = 11;

} // namespace

TEST(SecondArenaRun, SlimeDiesSkeletonCollapsesUnderHerAndThePincerLeapsThroughHerLash) {
    // Lashes at the slime and the skeleton; a jump onto the heap once it lies; after it gets up, on to
    // the kerb at the pool's edge and lashes as the pincer leaps.
    constexpr int kFirstLash = 30, kLastLash = 250, kJump = 270, kKerb = 880, kPoolLash = 920, kEnd = 1150;
    std::string script = EveryFrame(1, kEnd) + Hold(20, 140, "Right");
    for (int frame = kFirstLash; frame <= kLastLash; frame += 16) script += Press(frame, "X");
    script += Hold(kJump, kJump + 12, "Z") + Hold(kJump, kJump + 16, "Right");
    script += Hold(kKerb, kKerb + 12, "Z") + Hold(kKerb, kKerb + 40, "Right");
    for (int frame = kPoolLash; frame < kEnd - 10; frame += 16) script += Press(frame, "X");
    SavedRun save;
    save.door = demo_level::kSecondArenaStart;
    const std::string log = RunFromSave("second-arena", script, kEnd, save);
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log;
    ASSERT_FALSE(enemies.empty()) << log;
    EXPECT_EQ(At(probes, 1).room, int(demo_level::kSecondArenaRoom));

    // The slime: dying (state 11), then gone for good.
    const int dying = FirstInState(enemies, Slime::kType, kSlimeDying);
    ASSERT_GT(dying, kFirstLash) << "never hit";
    int gone = 0;
    for (int frame = dying; frame <= kEnd && !gone; ++frame)
        if (ProbeAt(probes, frame) && Of(enemies, frame, Slime::kType).empty()) gone = frame;
    ASSERT_GT(gone, dying) << "never gone";
    for (int frame = gone; frame <= kEnd; ++frame)
        EXPECT_TRUE(Of(enemies, frame, Slime::kType).empty()) << frame;

    // The pacing skeleton: lashed down to a heap, which she stands on (her feet on its top) until it
    // gets up.
    const int collapsed = FirstInState(enemies, Skeleton::kTypePatrol, Skeleton::kState_Collapsed);
    ASSERT_GT(collapsed, kFirstLash) << "never collapsed";
    ASSERT_LT(collapsed, kJump) << "collapsed too late for the jump";
    const int up = FirstInState(enemies, Skeleton::kTypePatrol, Skeleton::kState_GetUp, collapsed);
    ASSERT_GT(up, collapsed) << "never got up";
    const std::vector<EnemyLine> heap = Of(enemies, collapsed, Skeleton::kTypePatrol);
    ASSERT_EQ(heap.size(), 1u);
    int onHeap = 0;
    const int top = At(probes, kJump + 40).y;
    EXPECT_LT(top, heap[0].y - 16) << "on the heap, above the floor";
    for (int frame = kJump + 40; frame < up; ++frame) {
        const Probe* her = ProbeAt(probes, frame);
        if (!her) continue;
        EXPECT_EQ(her->y, top) << "frame " << frame << ": standing on the heap's top";
        EXPECT_LE(std::abs(her->x - heap[0].x), 16) << "frame " << frame;
        ++onHeap;
    }
    EXPECT_GT(onHeap, 400);

    // The pincer: her lashes at the pool's edge while it leaps leave it whole and leaping.
    int leapingNear = 0;
    for (const EnemyLine& e : enemies) {
        if (e.type != Pincer::kType || e.list != 'E') continue;
        EXPECT_EQ(e.health, 1) << e.frame;
        EXPECT_NE(e.state, Pincer::kState_SpinOff) << e.frame;
        const Probe* her = ProbeAt(probes, e.frame);
        if (e.frame >= kPoolLash && her && e.state == Pincer::kState_Leap && std::abs(e.x - her->x) <= 48)
            ++leapingNear;
    }
    EXPECT_GT(leapingNear, 0) << "it never leapt near her while she lashed";
}
