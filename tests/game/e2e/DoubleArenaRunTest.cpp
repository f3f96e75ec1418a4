// End to end: the double's arena in the real program, from a save standing at its arrival. The double
// starts its fight at once: built in mode 0, it plans on its first update, which the spawn cycle runs in
// the frame that builds it, so the frame's probe already shows the plan: mode 4 (phase one) standing in
// state 20 through the start pattern's 60 frames, then phase one's first pick. She walks up to it on its
// perch and lashes, and its health falls under her lashes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/bosses/double/HeroineDouble.h"
#include "game/bosses/double/HeroineDoubleAi.h"
#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoBossRooms.h"

using namespace game_run;

namespace {

SavedRun InTheDoublesArena() {
    SavedRun save;
    save.door = demo_boss_rooms::kDoubleStart;
    save.area = uint8_t(demo_boss_rooms::kArea);
    save.scene = demo_boss_rooms::kSceneName;
    save.playfield = 0;
    return save;
}

// The double's line at a frame; none when it has no line there.
const EnemyLine* DoubleAt(const std::vector<EnemyLine>& lines, int frame) {
    for (const EnemyLine& e : lines)
        if (e.frame == frame && e.type == HeroineDouble::kType && e.list == 'E') return &e;
    return nullptr;
}

} // namespace

// Her lash reaches this far in front of her feet (the whip box of her sheet, its far edge included) and
// the double's body this far to either side of its own.
constexpr int kLashReach = 41, kDoubleHalfWidth = 8;

TEST(DoubleArenaRun, TheDoubleStartsItsFightAndHerLashesTakeItsHealth) {
    using demo_boss_rooms::kDoubleX;
    // She walks up to the double on its perch while it stands through its first pattern, then lashes.
    constexpr int kWalk = 2, kStop = 48, kFirstLash = 46, kLashEvery = 14, kEnd = 240;
    constexpr int kFirstPattern = 60; // frames of state 20 before phase one's first pick
    constexpr int kStandPick = 90;    // the pick that stands again
    constexpr int kPickSlack = 6;
    std::string script = EveryFrame(1, kEnd) + Hold(kWalk, kStop, "Right");
    for (int frame = kFirstLash; frame < kEnd - 10; frame += kLashEvery) script += Press(frame, "X");
    const std::string log = RunFromSave("double-arena", script, kEnd, InTheDoublesArena());
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log;
    ASSERT_FALSE(enemies.empty()) << log;
    EXPECT_EQ(At(probes, 1).room, int(demo_boss_rooms::kDoubleRoom));

    // It starts at once on its perch with full health: the start mode plans the first pattern on its
    // first update (so the first line already shows phase one), state 20 for the pattern's 60 frames.
    const EnemyLine* first = DoubleAt(enemies, 1);
    ASSERT_NE(first, nullptr) << log;
    EXPECT_EQ(first->health, HeroineDouble::kHealth);
    EXPECT_EQ(first->x, kDoubleX);
    for (int frame = 1; frame <= kFirstPattern; ++frame) {
        const EnemyLine* d = DoubleAt(enemies, frame);
        ASSERT_NE(d, nullptr) << frame;
        EXPECT_EQ(d->state, HeroineDouble::kState_Stand) << frame;
        EXPECT_EQ(d->mode, HeroineDoubleAi::kMode_PhaseOne) << frame;
        EXPECT_EQ(d->x, kDoubleX) << frame << " stands on its perch";
    }

    // Then phase one's first pick: a pattern's opening state (the ready crouch, the jump or the dance)
    // a few frames after the start pattern's 60 counted from the first probe, or the pick that stands
    // 90 frames longer.
    int picked = 0;
    for (int frame = kFirstPattern + 1; frame <= kEnd && !picked; ++frame) {
        const EnemyLine* d = DoubleAt(enemies, frame);
        ASSERT_NE(d, nullptr) << frame;
        EXPECT_EQ(d->mode, HeroineDoubleAi::kMode_PhaseOne) << frame;
        if (d->state != HeroineDouble::kState_Stand) picked = frame;
    }
    ASSERT_GT(picked, 0) << "no pick after the start pattern";
    const int pickState = DoubleAt(enemies, picked)->state;
    if (picked <= kFirstPattern + kPickSlack) {
        EXPECT_TRUE(pickState == HeroineDouble::kState_Ready || pickState == HeroineDouble::kState_Jump ||
                    pickState == HeroineDouble::kState_ElephantDance)
            << "state " << pickState;
    } else {
        EXPECT_NEAR(picked, kFirstPattern + kStandPick, kPickSlack) << "state " << pickState;
    }

    // Her lashes take its health: the first loss comes while it is within her lash in front of her;
    // health never comes back, and stays above the second phase's mark.
    int hit = 0, last = HeroineDouble::kHealth;
    for (int frame = 1; frame <= kEnd; ++frame) {
        const EnemyLine* d = DoubleAt(enemies, frame);
        if (!d) continue;
        EXPECT_LE(d->health, last) << frame;
        if (!hit && d->health < HeroineDouble::kHealth) hit = frame;
        last = d->health;
    }
    ASSERT_GT(hit, kFirstLash) << "her lashes never hurt it";
    EXPECT_LT(last, HeroineDouble::kHealth);
    EXPECT_GT(last, HeroineDouble::kPhaseTwoHealth);
    const Probe& her = At(probes, hit);
    const EnemyLine* struck = DoubleAt(enemies, hit);
    ASSERT_NE(struck, nullptr);
    EXPECT_GE(struck->x + kDoubleHalfWidth, her.x) << "in front of her";
    EXPECT_LE(struck->x - kDoubleHalfWidth, her.x + kLashReach) << "within her lash";
}
