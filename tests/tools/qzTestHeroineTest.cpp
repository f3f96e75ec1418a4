// The plain heroine the tests and benchmarks install: what they rely on.
#include "tools/qzTestHeroine.h"

#include <gtest/gtest.h>

#include "tests/support/GameEntityTestSupport.h"

namespace test_heroine_test {

using namespace entity_test;

class TestHeroineTest : public ::testing::Test {
protected:
    // Sets the held buttons once, then updates that many frames; they stay held until the next
    // call.
    void Run(int frames, uint16_t held) {
        hero.heldOverride = held;
        for (int i = 0; i < frames; ++i) hero.Update();
    }
    // The hero is built with pointers to env and layer, so both must be declared before it:
    // members are constructed in this order and destroyed in reverse.
    TestEnv env;
    TestLayer layer;
    TestHeroine hero{&env, &layer, FixedFromInt(100), FixedFromInt(100)};
};

TEST_F(TestHeroineTest, FallsLandsOnTheFloorAndStaysThere) {
    int landedAt = -1;
    // Going idle counts as having landed; the limit of 120 frames keeps a hero that never lands
    // from hanging the test.
    for (int frame = 0; frame < 120 && landedAt < 0; ++frame) {
        Run(1, 0);
        EXPECT_LE(hero.velocity.y, GameEntity::kTerminalFall);
        if (hero.state == GameEntity::kState_Idle) landedAt = frame;
    }
    ASSERT_GE(landedAt, 0) << "never landed";
    EXPECT_EQ(FixedToInt(hero.position.y), 159) << "feet on the row above the floor at 160";
    for (int frame = 0; frame < 30; ++frame) {
        Run(1, 0);
        EXPECT_EQ(FixedToInt(hero.position.y), 159);
        EXPECT_EQ(hero.state, GameEntity::kState_Idle) << frame;
    }
}

TEST_F(TestHeroineTest, WalksWithHeldLeftAndRightAndStopsAtTheWall) {
    // Lets the hero fall and settle first, so the distances below are measured from standing.
    Run(90, 0);
    ASSERT_EQ(hero.state, GameEntity::kState_Idle);
    const Fixed x0 = hero.position.x;
    Run(11, kButton_Right); // the first frame sets the speed, ten frames move
    EXPECT_EQ(hero.position.x - x0, 10 * TestHeroine::kWalkSpeed);
    EXPECT_EQ(hero.state, GameEntity::kState_Walk);
    EXPECT_EQ(hero.flags & Entity2D::kFlag_FlipX, 0u);
    Run(5, kButton_Left);
    EXPECT_NE(hero.flags & Entity2D::kFlag_FlipX, 0u);
    // The first left frame still moves one step right with the old speed, the other four move
    // left: 10 + 1 - 4 = 7 steps from x0.
    EXPECT_EQ(hero.position.x - x0, (10 + 1 - 4) * TestHeroine::kWalkSpeed)
        << "a held button moves from the next frame";
    Run(2, 0);
    EXPECT_EQ(hero.state, GameEntity::kState_Idle);
    // Long enough to reach the wall, where the body's right edge stops on column 191, the last one
    // before it.
    Run(120, kButton_Right);
    EXPECT_EQ(FixedToInt(hero.position.x) + TestHeroine::kBodyRight, 191) << "against the wall at 192";
    EXPECT_NE(hero.tileContacts & GameEntity::kContact_Right, 0u);
    EXPECT_EQ(FixedToInt(hero.position.y), 159);
}

} // namespace test_heroine_test
