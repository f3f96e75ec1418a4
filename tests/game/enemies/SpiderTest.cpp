// The spider: it wakes only with the heroine near on both axes, spits one aimed shot, a kill mid-drop
// lifts it by the thread still out, and the killed spider falls out of the view.
#include "game/enemies/Spider.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/enemies/Projectile.h"
#include "tests/game/enemies/EnemyTestWorld.h"

namespace {

using namespace enemy_test;

class CountingSpider : public Spider {
public:
    using Spider::Spider;
    void DropItem() override { ++drops; }
    int drops = 0;
};

constexpr int16_t kSpiderX = 100, kSpiderY = 40;

class SpiderTest : public EnemyWorld {
protected:
    void SetUp() override {
        EnemyWorld::SetUp();
        Register("spider.anm", BoxedSheet(23));
        MakeRoom(Tiles(256, kOpen));
    }
    EntityList2D& Projectiles() { return room->lists[kEntityList_Projectiles]; }
    // The attack run goes straight into state s for frames.
    static void Force(Spider& spider, uint8_t s, uint16_t frames = 1000) {
        spider.ai->mode = SpiderAi::kMode_Attack;
        spider.ai->queue.Clear();
        spider.ai->queue.Push(AiCommand::kRunState, s, frames);
        spider.ai->stateTimer = 0;
        spider.framesInState = 1;
        spider.playing = 1; // as after its first wait
    }
};

TEST_F(SpiderTest, WakesOnlyWithHerWithin120PixelsOnBothAxes) {
    struct Case {
        int dx, dy;
        bool wakes;
    } const cases[] = {{0, 0, true},    {120, 0, true},   {-120, 120, true}, {121, 0, false},
                       {0, 121, false}, {0, -121, false}, {60, 125, false},  {-121, -10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << " " << c.dy);
        PlaceHeroine(kSpiderX + c.dx, kSpiderY + c.dy);
        Spider& spider = Spawn<Spider>(kSpiderX, kSpiderY);
        EXPECT_EQ(spider.playing, 0) << "drawn up and still";
        Frames(spider, 8);
        EXPECT_EQ(spider.ai->mode, c.wakes ? SpiderAi::kMode_Attack : SpiderAi::kMode_Wait);
        EXPECT_EQ(spider.state, c.wakes ? uint8_t(Spider::kState_Drop) : uint8_t(EnemyBase::kState_Idle));
        EXPECT_EQ(spider.position, (FixedVec2{FixedFromInt(kSpiderX), FixedFromInt(kSpiderY)}))
            << "never moves";
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

// One shot on frame 20 of the spit state with her within 130 px, none beyond; it heads for a point
// 15 px above her feet at 1 px per frame.
TEST_F(SpiderTest, SpitsOnceOnFrame20AtAPointAboveHer) {
    struct Case {
        int dx, dy;
        bool shoots;
    } const cases[] = {{125, 0, true}, {-130, 100, true}, {0, 60, true}, {131, 0, false}, {10, -131, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << " " << c.dy);
        PlaceHeroine(kSpiderX + c.dx, kSpiderY + c.dy);
        Spider& spider = Spawn<Spider>(kSpiderX, kSpiderY);
        Force(spider, Spider::kState_Spit, 90);
        Frames(spider, 1);
        ASSERT_EQ(spider.state, Spider::kState_Spit);
        Frames(spider, 20);
        EXPECT_EQ(Projectiles().count, 0u) << "not before frame 20";
        Frames(spider, 1);
        ASSERT_EQ(Projectiles().count, c.shoots ? 1u : 0u);
        EXPECT_EQ(Played({Spider::kSound_Spit}).size(), c.shoots ? 1u : 0u);
        if (c.shoots) {
            auto& shot = static_cast<Projectile&>(*Projectiles().head);
            EXPECT_EQ(shot.position, spider.position);
            EXPECT_EQ(shot.depth, spider.depth - 1);
            const double ax = c.dx, ay = c.dy - 15;
            const double len = std::hypot(ax, ay);
            EXPECT_NEAR(shot.velocity.x, ax / len * kFixedOne, 8);
            EXPECT_NEAR(shot.velocity.y, ay / len * kFixedOne, 8);
            EXPECT_EQ((shot.flags & Entity2D::kFlag_FlipX) != 0, (spider.flags & Entity2D::kFlag_FlipX) == 0);
        }
        Frames(spider, 30);
        EXPECT_LE(Projectiles().count, 1u) << "one shot per spit";
        EXPECT_NE(spider.state, Spider::kState_Spit) << "the spit ends from frame 40";
        for (EntityList2D& list : room->lists) list.DeleteAll();
    }
}

// A kill while the thread is partly out lifts the spider by the frame shown; fully dropped, it stays.
TEST_F(SpiderTest, KillLiftsByTheDropFrameButNotWhenFullyDropped) {
    struct Case {
        uint8_t state;
        int32_t frame; // -1: whatever the state shows
        int32_t lift;
    } const cases[] = {{Spider::kState_Drop, 0, 48}, {Spider::kState_Drop, 3, 36},
                       {Spider::kState_Drop, 5, 19}, {Spider::kState_Drop, 6, 0},
                       {Spider::kState_Drop, 14, 0}, {Spider::kState_Spit, 0, 0},
                       {Spider::kState_Hang, 0, 0},  {Spider::kState_Climb, 4, 26}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.state) << " frame " << c.frame);
        PlaceHeroine(kSpiderX + 40, kSpiderY + 60);
        CountingSpider& spider = Spawn<CountingSpider>(kSpiderX, kSpiderY);
        Force(spider, c.state);
        Frames(spider, 1);
        ASSERT_EQ(spider.state, c.state);
        if (c.state == Spider::kState_Spit || c.state == Spider::kState_Hang)
            spider.SetFrame(uint32_t(c.frame));
        for (int i = 0; i < 60 && spider.CurrentFrame() != c.frame; ++i) Frames(spider, 1);
        ASSERT_EQ(spider.CurrentFrame(), c.frame);
        const Fixed y = spider.position.y;
        ASSERT_TRUE(Hit(spider, 1));
        Frames(spider, 1);
        EXPECT_EQ(spider.health, 0);
        EXPECT_EQ(spider.ai->mode, SpiderAi::kMode_Dying);
        EXPECT_EQ(spider.drops, 1);
        EXPECT_EQ(spider.velocity.x, -Spider::kFlingSpeedX) << "left of her, flung left";
        // The fling has moved it once in the same frame.
        EXPECT_EQ(spider.velocity.y, Spider::kFlingSpeedY + Spider::kFallGravity);
        EXPECT_EQ(y - spider.position.y, FixedFromInt(c.lift) - spider.velocity.y);
        EXPECT_EQ(Played({Spider::kSound_LobbedOut}).size(), 1u);
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

// Killed, it turns to her when needed, falls spinning away from her, hurts nobody and goes once out of
// the view; further hits change nothing.
TEST_F(SpiderTest, KilledItFallsOutOfTheViewHarmlessly) {
    for (const bool heroineLeft : {false, true}) {
        SCOPED_TRACE(heroineLeft);
        PlaceHeroine(heroineLeft ? kSpiderX - 20 : kSpiderX + 20, kSpiderY + 10);
        CountingSpider& spider = Spawn<CountingSpider>(kSpiderX, kSpiderY);
        Force(spider, Spider::kState_Hang);
        Frames(spider, 2);
        ASSERT_TRUE(Hit(spider, 1));
        Frames(spider, 1);
        heroine.Place(FixedToInt(spider.position.x), FixedToInt(spider.position.y));
        heroine.ClearReceivedAttacks();
        int frames = 0;
        bool fell = false;
        while (!Gone(spider) && frames < 300) {
            frames += Frames(spider, 1);
            if (spider.state == Spider::kState_Fall) fell = true;
            if (frames == 5) Hit(spider, 1);
            heroine.Place(FixedToInt(spider.position.x), FixedToInt(spider.position.y));
        }
        EXPECT_TRUE(fell);
        ASSERT_TRUE(Gone(spider));
        EXPECT_FALSE(spider.IsPointOnScreen(spider.position.x, spider.position.y, 0, 0));
        EXPECT_EQ(spider.drops, 1);
        EXPECT_EQ(heroine.receivedHead, nullptr) << "a dead spider does not hurt";
        EXPECT_EQ(spider.velocity.x > 0, heroineLeft);
        room->lists[kEntityList_Enemies].DeleteAll();
        env.deleteQueue.DeleteAll();
    }
}

// The whole run: drop, turn to her, spit, hang, climb, then the check: she still near starts another
// drop, she gone puts it back to waiting.
TEST_F(SpiderTest, CheckStartsAnotherRunOrWaitsAgain) {
    for (const bool stays : {true, false}) {
        SCOPED_TRACE(stays);
        PlaceHeroine(kSpiderX - 50, kSpiderY + 40);
        Spider& spider = Spawn<Spider>(kSpiderX, kSpiderY);
        std::vector<uint8_t> seen;
        for (int i = 0; i < 700 && (seen.empty() || seen.back() != Spider::kState_Check); ++i) {
            Frames(spider, 1);
            if (seen.empty() || seen.back() != spider.state) seen.push_back(spider.state);
            if (!stays && spider.state == Spider::kState_Climb) heroine.Place(kSpiderX + 200, kSpiderY);
        }
        const std::vector<uint8_t> run{EnemyBase::kState_Idle, Spider::kState_Drop, Spider::kState_Hang,
                                       EnemyBase::kState_Turn, Spider::kState_Spit, Spider::kState_Hang,
                                       Spider::kState_Climb,   Spider::kState_Check};
        EXPECT_EQ(seen, run);
        EXPECT_NE(spider.flags & Entity2D::kFlag_FlipX, 0u) << "turned to her on the left";
        EXPECT_EQ(Projectiles().count, 1u);
        Frames(spider, 2);
        EXPECT_EQ(spider.state, stays ? uint8_t(Spider::kState_Drop) : uint8_t(EnemyBase::kState_Idle));
        EXPECT_EQ(spider.ai->mode, stays ? SpiderAi::kMode_Attack : SpiderAi::kMode_Wait);
        for (EntityList2D& list : room->lists) list.DeleteAll();
    }
}

} // namespace
