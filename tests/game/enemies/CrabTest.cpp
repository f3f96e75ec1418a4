// The crab: any hit kills it, it spins off until off screen or for 220 frames at most, foot tiles step
// it back; and the shared patrol planning.
#include "game/enemies/Crab.h"

#include <gtest/gtest.h>

#include "tests/game/enemies/EnemyTestWorld.h"

namespace {

using namespace enemy_test;

class CountingCrab : public Crab {
public:
    using Crab::Crab;
    void DropItem() override { ++drops; }
    int drops = 0;
};

class CrabTest : public EnemyWorld {
protected:
    void SetUp() override {
        EnemyWorld::SetUp();
        MakeRoom();
    }
};

TEST_F(CrabTest, StartsWalkingWithTheTurnClipAndPlansTurnThenALongWalk) {
    RemoveHeroine();
    Crab& crab = Spawn<Crab>(100, 159);
    EXPECT_EQ(crab.state, EnemyBase::kState_Walk);
    EXPECT_EQ(crab.Sequence(), &Crab::kTurn);
    EXPECT_EQ(crab.flammable, 1);
    EXPECT_EQ(crab.health, 1);
    Frames(crab, 1);
    EXPECT_EQ(crab.state, EnemyBase::kState_Turn);
    EXPECT_EQ(crab.ai->stateTimer, 120);
    ASSERT_EQ(crab.ai->queue.Count(), 1);
    const AiCommand walk = crab.ai->queue.commands[crab.ai->queue.readIndex];
    EXPECT_EQ(walk.value, EnemyBase::kState_Walk);
    EXPECT_GE(walk.frames, 2000);
    EXPECT_LT(walk.frames, 2050);
    // The turn clip (28 ticks) flips it and ends the turn.
    Frames(crab, 40);
    EXPECT_EQ(crab.state, EnemyBase::kState_Walk);
    EXPECT_NE(crab.flags & Entity2D::kFlag_FlipX, 0u);
    EXPECT_LT(crab.velocity.x, 0) << "walking left now";
}

// One hit of any damage kills; a killing hit runs the kill twice (the sound twice), a harmless one once.
TEST_F(CrabTest, AnyHitKillsEvenOfDamageZero) {
    const std::vector<int32_t> kLobbed{Crab::kSound_LobbedOut};
    struct Case {
        uint16_t damage;
        size_t lobbedSounds;
    } const cases[] = {{0, 1}, {1, 2}, {7, 2}};
    PlaceHeroine(200, 159);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        Crab& crab = Spawn<Crab>(100, 159);
        Frames(crab, 5);
        ASSERT_TRUE(Hit(crab, c.damage));
        Frames(crab, 1);
        EXPECT_EQ(crab.health, 0);
        EXPECT_EQ(crab.killed, 1);
        EXPECT_EQ(crab.state, Crab::kState_SpinOff);
        EXPECT_EQ(Played(kLobbed).size(), c.lobbedSounds);
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

// Left of her it flies left, right of her right; it passes through the floor, touches nobody, drops
// once and goes after 220 spin frames when the view follows it, or the first frame it leaves the view.
TEST_F(CrabTest, SpinOffEndsAfter220FramesOrOffScreen) {
    struct Case {
        int16_t x;
        bool viewFollows;
    } const cases[] = {{100, true}, {180, true}, {100, false}, {180, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.viewFollows);
        env.camera.position = FixedVec2{};
        PlaceHeroine(140, 159);
        CountingCrab& crab = Spawn<CountingCrab>(c.x, 159);
        Frames(crab, 3);
        ASSERT_TRUE(Hit(crab, 1));
        heroine.Place(FixedToInt(crab.position.x), 159); // right on it: no touch counts from here
        heroine.ClearReceivedAttacks();
        int frames = 0;
        int32_t lowest = 0;
        while (!Gone(crab) && frames < 400) {
            if (c.viewFollows)
                env.camera.position =
                    FixedVec2{crab.position.x - FixedFromInt(128), crab.position.y - FixedFromInt(96)};
            frames += Frames(crab, 1);
            const bool onScreen = crab.IsPointOnScreen(crab.position.x, crab.position.y, 0, 0);
            if (!c.viewFollows) {
                EXPECT_EQ(onScreen, !Gone(crab))
                    << "it goes in the frame it leaves the view, frame " << frames;
            }
            lowest = std::max(lowest, FixedToInt(crab.position.y));
            if (frames == 2) {
                EXPECT_EQ(crab.velocity.x, c.x < 140 ? -8192 : 8192);
            }
        }
        ASSERT_TRUE(Gone(crab));
        EXPECT_EQ(crab.drops, 1);
        EXPECT_EQ(heroine.receivedHead, nullptr);
        EXPECT_GT(lowest, 176) << "through the floor";
        if (c.viewFollows) {
            EXPECT_EQ(frames, 220 + 1) << "220 spins from the hit's frame, then gone";
            EXPECT_EQ(crab.spinFrames, 0);
        } else {
            EXPECT_LT(frames, 100);
            EXPECT_GT(crab.spinFrames, 0);
        }
        room->lists[kEntityList_Enemies].DeleteAll();
        env.deleteQueue.DeleteAll();
    }
}

// Walking on a matching foot tile steps it 2 px back against its facing and ends the walk; other
// ground does not.
TEST_F(CrabTest, FootTilesStepItBackTwoPixels) {
    struct Case {
        uint8_t ground;
        bool facingLeft;
        int32_t dx;
    } const cases[] = {{kFloor, false, -2}, {kFloor, true, 2}, {kSolid, false, 0}};
    RemoveHeroine();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.ground) << " " << c.facingLeft);
        room = std::make_unique<Room>(FloorRow(c.ground));
        Crab& crab = Spawn<Crab>(100, 159, c.facingLeft);
        crab.ai->queue.Clear();
        crab.ai->queue.Push(AiCommand::kRunState, EnemyBase::kState_Walk, 1000);
        const Fixed before = crab.position.x;
        Frames(crab, 1); // chosen: frame 0 of the walk, from a standstill
        ASSERT_EQ(crab.state, EnemyBase::kState_Walk);
        EXPECT_EQ(crab.position.x - before, FixedFromInt(c.dx));
        EXPECT_EQ(crab.ai->stateTimer, c.dx != 0 ? 0 : 1000);
        Frames(crab, 1);
        EXPECT_EQ(crab.state, c.dx != 0 ? EnemyBase::kState_Turn : EnemyBase::kState_Walk);
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

// A behaviour on the crab's planning with a fallback of its own: the planning calls the derived one.
TEST(CrabAiTest, PlanningCallsTheDerivedFallbackInEveryMode) {
    struct Derived : CrabAi {
        using CrabAi::CrabAi;
        void PlanFallback(uint32_t kind, bool clear) override {
            kinds.push_back(kind);
            clears.push_back(clear);
            if (clear) queue.Clear();
            queue.Push(AiCommand::kRunState, 9, 9);
        }
        std::vector<uint32_t> kinds;
        std::vector<bool> clears;
    };
    Derived ai(nullptr);
    for (uint8_t mode : {0, 1, 4, 7}) {
        ai.mode = mode;
        ai.queue.Push(AiCommand::kRunState, 2, 2);
        ai.PlanCommands();
        EXPECT_EQ(ai.queue.Count(), 1) << int(mode);
    }
    EXPECT_EQ(ai.kinds, (std::vector<uint32_t>{0, 0, 0, 0}));
    EXPECT_EQ(ai.clears, (std::vector<bool>{true, true, true, true}));
}

} // namespace
