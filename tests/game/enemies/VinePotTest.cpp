// The vine pot: it wakes only with her near on both axes, spits while she stays in line (the fourth
// round cut short), and any fire hit earns the burning achievement without killing it.
#include "game/enemies/VinePot.h"

#include <gtest/gtest.h>

#include "game/progress/AchievementTable.h"
#include "tests/game/enemies/EnemyTestWorld.h"

namespace {

using namespace enemy_test;

constexpr int16_t kPotX = 100, kPotY = 159;

class VinePotTest : public EnemyWorld {
protected:
    void SetUp() override {
        EnemyWorld::SetUp();
        Register("vinepot.anm", BoxedSheet(99));
        MakeRoom();
        AchievementTable::Init(nullptr, 0);
    }
    void TearDown() override {
        AchievementTable::Shutdown();
        EnemyWorld::TearDown();
    }
    EntityList2D& Shots() { return room->lists[kEntityList_Projectiles]; }
};

TEST_F(VinePotTest, WakesOnlyWithHerWithin125AboveOrBelow) {
    struct Case {
        int dx, dy;
        bool wakes;
    } const cases[] = {{0, 0, true},    {159, 0, true},   {-20, -125, true},
                       {160, 0, false}, {0, -126, false}, {10, -200, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << " " << c.dy);
        PlaceHeroine(kPotX + c.dx, kPotY + c.dy);
        VinePot& pot = Spawn<VinePot>(kPotX, kPotY);
        Frames(pot, 30);
        EXPECT_EQ(pot.state == VinePot::kState_Wake, c.wakes);
        if (!c.wakes) {
            EXPECT_EQ(pot.state, EnemyBase::kState_Idle);
            EXPECT_EQ(pot.playing, 0) << "asleep and frozen";
        }
        EXPECT_EQ(pot.position, (FixedVec2{FixedFromInt(kPotX), FixedFromInt(kPotY)})) << "never falls";
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

// She stays in line: one seed per spitting state at its frame 29; the fourth state still spits but
// loses the in-line bit at frame 47 and goes back to watching, whose rising resets the count.
TEST_F(VinePotTest, FourthSpitRoundIsCutShort) {
    PlaceHeroine(kPotX + 60, kPotY);
    VinePot& pot = Spawn<VinePot>(kPotX, kPotY);
    std::vector<uint32_t> spitLengths; // frames each spitting state ran
    uint32_t seeds = 0;
    bool risen = false;
    uint32_t last = 0;
    for (int i = 0; i < 3000 && !risen; ++i) {
        Frames(pot, 1);
        const bool spitting = pot.state == EnemyBase::kState_Attack;
        if (last != 0 && (!spitting || pot.framesInState < last)) spitLengths.push_back(last);
        last = spitting ? pot.framesInState : 0;
        seeds += Shots().count;
        Shots().DeleteAll();
        risen = pot.state == VinePot::kState_Rise && spitLengths.size() >= 4;
    }
    ASSERT_GE(spitLengths.size(), 4u);
    EXPECT_EQ(seeds, 4u);
    ASSERT_EQ(spitLengths.size(), 4u);
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(spitLengths[k], 90u) << k;
    EXPECT_EQ(spitLengths[3], VinePot::kSpitCutFrame + 1) << "the in-line bit goes at frame 47";
    EXPECT_TRUE(risen);
    Frames(pot, 1);
    EXPECT_EQ(pot.shotsFired, 0);
}

// Fire earns the achievement at once, killing or not; other hits do not.
TEST_F(VinePotTest, FireHitAwardsBonfireWithoutKilling) {
    struct Case {
        uint8_t kind;
        uint16_t damage;
        bool awarded;
        uint16_t health;
    } const cases[] = {{AttackRecord::kKind_Fire, 1, true, 4},
                       {AttackRecord::kKind_HairWhip, 1, false, 4},
                       {AttackRecord::kKind_Fire, 9, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        AchievementTable::Init(nullptr, 0);
        PlaceHeroine(kPotX + 150, kPotY);
        VinePot& pot = Spawn<VinePot>(kPotX, kPotY);
        Frames(pot, 2);
        ASSERT_TRUE(Hit(pot, c.damage, c.kind));
        Frames(pot, 1);
        EXPECT_EQ(pot.health, c.health);
        EXPECT_EQ((GetAchievementRecord(VinePot::kBonfireAchievement)->flags &
                   AchievementRecord::kFlag_Completed) != 0,
                  c.awarded);
        room->lists[kEntityList_Enemies].DeleteAll();
        env.deleteQueue.DeleteAll();
    }
}

// Killed: it drops once, the burst runs and it goes 21 frames after the death clip has ended.
TEST_F(VinePotTest, KilledItBurstsAndGoes) {
    PlaceHeroine(kPotX + 150, kPotY);
    VinePot& pot = Spawn<VinePot>(kPotX, kPotY);
    Frames(pot, 2);
    ASSERT_TRUE(Hit(pot, 9));
    const int frames = Frames(pot, 400);
    EXPECT_TRUE(Gone(pot));
    EXPECT_GT(frames, 23 * 5);
    EXPECT_LT(frames, 23 * 5 + 30);
    EXPECT_EQ(Played({VinePot::kSound_LobbedOut}).size(), 1u);
}

} // namespace
