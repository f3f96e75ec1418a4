// The grimlets: the runner's return one time in four, the walker's shot from under her, its turns at
// the view's edges, and the kill tally toward the minions' achievement.
#include "game/enemies/Grimlets.h"

#include <gtest/gtest.h>

#include "game/enemies/Projectile.h"
#include "game/progress/AchievementTable.h"
#include "tests/game/enemies/EnemyTestWorld.h"

namespace {

using namespace enemy_test;

template <class T> class Counting : public T {
public:
    using T::T;
    void DropItem() override { ++drops; }
    int drops = 0;
};

class GrimletsTest : public EnemyWorld {
protected:
    void SetUp() override {
        EnemyWorld::SetUp();
        Register("grimlet.anm", BoxedSheet(52));
        RegisterScene("master_enemy_palette_2.scn");
        MakeRoom(Tiles(256, kOpen));
        env.camera.position = FixedVec2{};
        AchievementTable::Init(nullptr, 0);
    }
    void TearDown() override {
        AchievementTable::Shutdown();
        EnemyWorld::TearDown();
    }
    template <class T> T& Make(uint16_t type, int16_t x, int16_t y, bool facingLeft = false) {
        LevelObjectRecord r{};
        r.type = type;
        r.x = x, r.y = y;
        r.params[6] = facingLeft ? 0x10 : 0;
        auto* e = new T(&env, room.get(), r, nullptr);
        room->lists[kEntityList_Enemies].Append(e);
        return *e;
    }
    EntityList2D& Shots() { return room->lists[kEntityList_Projectiles]; }
};

// Past the view's left edge it comes back dashing right exactly when the roll is 0 of 4, else goes;
// a dasher past the right edge goes.
TEST_F(GrimletsTest, RunnerComesBackOneTimeInFour) {
    RemoveHeroine();
    int returns = 0;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        GrimletRunner& runner = Make<GrimletRunner>(GrimletRunner::kType, 40, 100);
        // Runs left until the next frame takes it past the edge.
        for (int i = 0; i < 100 && FixedToInt(runner.position.x) + 5 >= 1; ++i) Frames(runner, 1);
        ASSERT_EQ(runner.state, GrimletRunner::kState_Run);
        ASSERT_FALSE(Gone(runner));
        GameSrand(seed);
        const bool expected = GameRand() % 4 == 0;
        GameSrand(seed);
        Frames(runner, 1);
        EXPECT_EQ(Gone(runner), !expected);
        if (expected) {
            ++returns;
            EXPECT_EQ(runner.state, GrimletRunner::kState_Dash);
            const int ran = Frames(runner, 400);
            EXPECT_TRUE(Gone(runner));
            EXPECT_EQ(runner.flags & Entity2D::kFlag_FlipX, 0u);
            EXPECT_GT(runner.position.x - FixedFromInt(5), FixedFromInt(256));
            EXPECT_LT(ran, 200);
        }
        room->lists[kEntityList_Enemies].DeleteAll();
        env.deleteQueue.DeleteAll();
    }
    EXPECT_GT(returns, 0);
    EXPECT_LT(returns, 24);
}

// Right under her it stops and fires straight up on the throw's fourth frame; the cooldown keeps it
// walking for the next 104 frames.
TEST_F(GrimletsTest, WalkerFiresStraightUpFromUnderHer) {
    PlaceHeroine(120, 40);
    GrimletWalker& walker = Make<GrimletWalker>(GrimletWalker::kType, 100, 150);
    bool threw = false;
    for (int i = 0; i < 200 && !threw; ++i) {
        Frames(walker, 1);
        threw = walker.state == GrimletWalker::kState_Throw;
    }
    ASSERT_TRUE(threw);
    EXPECT_LT(std::abs(FixedToInt(walker.position.x) - 120), 5);
    Frames(walker, 1);
    EXPECT_EQ(walker.velocity, FixedVec2{}) << "stopped from the throw's first frame";
    Frames(walker, int(GrimletWalker::kThrowFrame));
    ASSERT_EQ(Shots().count, 1);
    auto& shot = static_cast<Projectile&>(*Shots().head);
    EXPECT_EQ(shot.position.x, walker.position.x);
    EXPECT_EQ(shot.position.y, walker.position.y - FixedFromInt(15));
    EXPECT_EQ(shot.velocity, (FixedVec2{0, GrimletWalker::kShotSpeed}));
    EXPECT_EQ(shot.acceleration.y, GrimletWalker::kShotRise);
    EXPECT_EQ(Played({GrimletWalker::kSound_Throw}).size(), 1u);
    Frames(walker, 30);
    EXPECT_EQ(walker.state, GrimletWalker::kState_Walk);
    EXPECT_GT(walker.shotCooldown, 0);
    EXPECT_EQ(Shots().count, 1) << "one shot per throw";
}

// Each walk start picks one of three speeds and sets the shared step length to match.
TEST_F(GrimletsTest, WalkSpeedSetsTheSharedStepLength) {
    RemoveHeroine();
    GrimletWalker& a = Make<GrimletWalker>(GrimletWalker::kType, 100, 100);
    GrimletWalker& b = Make<GrimletWalker>(GrimletWalker::kType, 60, 100);
    for (int i = 0; i < 12; ++i) {
        GrimletWalker& w = i % 2 ? a : b;
        w.state = GrimletWalker::kState_Walk;
        w.forceEnter = 1;
        Frames(w, 1);
        int index = -1;
        for (int k = 0; k < 3; ++k)
            if (w.speed == GrimletWalker::kSpeeds[k]) index = k;
        ASSERT_GE(index, 0) << w.speed;
        EXPECT_EQ(GrimletWalker::WalkStepTicks(), GrimletWalker::kStepTicks[index]);
    }
}

// At the view's edges a walker turns back while its budget lasts; spent, it leaves by the left edge.
TEST_F(GrimletsTest, WalkerTurnsAtTheEdgesUntilItsBudgetIsSpent) {
    RemoveHeroine();
    GrimletWalker& walker = Make<GrimletWalker>(GrimletWalker::kType, 128, 100, true);
    EXPECT_GE(walker.wanderBudget, 1200);
    EXPECT_LT(walker.wanderBudget, 1800);
    int turns = 0, frames = 0;
    uint32_t facing = walker.flags & Entity2D::kFlag_FlipX;
    while (!Gone(walker) && frames < 4000) {
        frames += Frames(walker, 1);
        if ((walker.flags & Entity2D::kFlag_FlipX) != facing) ++turns, facing ^= Entity2D::kFlag_FlipX;
        EXPECT_GT(FixedToInt(walker.position.x), -40);
        EXPECT_LT(FixedToInt(walker.position.x), 300);
    }
    EXPECT_TRUE(Gone(walker));
    EXPECT_GE(turns, 2);
    EXPECT_EQ(walker.wanderBudget, 0);
    EXPECT_LT(FixedToInt(walker.position.x), 0);
}

// Kills count toward the tally: the 80th completes it, one walker counts once though it drops twice,
// a blown grimlet takes no more hits, and later kills change nothing.
TEST_F(GrimletsTest, EightiethKillAwardsTheTally) {
    PlaceHeroine(200, 40);
    AchievementRecord* record = GetAchievementRecord(Grimlet::kKillAchievement);
    ASSERT_NE(record, nullptr);
    record->progress[0] = 78;
    struct Step {
        bool walker;
        uint32_t progress;
        bool completed;
        int drops;
    } const steps[] = {{false, 79, false, 1}, {true, 80, true, 2}, {false, 80, true, 1}, {true, 80, true, 2}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.progress);
        GameEntity* g = s.walker ? static_cast<GameEntity*>(&Make<Counting<GrimletWalker>>(42, 100, 100))
                                 : &Make<Counting<GrimletRunner>>(41, 100, 100);
        Frames(*g, 2);
        ASSERT_TRUE(Hit(*g, 1));
        Frames(*g, 1);
        EXPECT_EQ(g->state, Grimlet::kState_Blown);
        EXPECT_FALSE(Hit(*g, 1)) << "blown, it takes no hits";
        Frames(*g, 1);
        const int drops = s.walker ? static_cast<Counting<GrimletWalker>*>(g)->drops
                                   : static_cast<Counting<GrimletRunner>*>(g)->drops;
        EXPECT_EQ(drops, s.drops);
        EXPECT_EQ(record->progress[0], s.progress);
        EXPECT_EQ((record->flags & AchievementRecord::kFlag_Completed) != 0, s.completed);
        EXPECT_FLOAT_EQ(record->percent, float(s.progress) * 100.0f / 80.0f);
        EXPECT_LT(g->acceleration.y, 0) << "blown upward";
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

} // namespace
