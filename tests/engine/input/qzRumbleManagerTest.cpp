/*
 * Checks how timed rumble effects reach the controller's motors. Effects from one shared pool of
 * twenty are kept per player slot; an Update runs their time down, drops those that have ended and
 * sends the strongest one left, but only when that choice changes. A slot's effects run only if it
 * has a player map. SetRumble, by contrast, writes to the motors of a map's slot directly. The
 * last test follows the instance through the game's init and shutdown.
 */
#include <gtest/gtest.h>

#include "engine/app/qzGameCallbacks.h"
#include "engine/input/qzControllerManager.h"
#include "engine/input/qzInputMap.h"
#include "engine/input/qzRumbleManager.h"
#include "engine/state/qzStateManager.h"

namespace {

// Steps that add up exactly in binary.
constexpr float kRumbleStep = 0.125f;

// Gives slot 0 a map and leaves the others without. The player maps are static, so TearDown clears
// every slot before the map they point to is destroyed.
class qzRumbleManagerTest : public ::testing::Test {
protected:
    void SetUp() override { qzRumbleManager::SetPlayerMap(0, &map); }
    void TearDown() override {
        for (uint32_t player = 0; player < qzRumbleManager::kSlotCount; ++player)
            qzRumbleManager::SetPlayerMap(player, nullptr);
    }
    // Forgets what was sent, so that the next send shows.
    void ClearMotors(uint32_t slot = 0) { controllers.SetMotors(slot, 0.0f, 0.0f, 0.0f); }

    // Declared first so that it outlives the map and the rumble manager, which are both given its
    // address.
    qzControllerManager controllers;
    qzInputMap map{0, nullptr, &controllers};
    qzRumbleManager rumble{&controllers};
};

TEST_F(qzRumbleManagerTest, StrongestEffectIsSentAndTheNextWhenItEnds) {
    EXPECT_EQ(qzRumbleManager::Instance(), &rumble);
    ASSERT_TRUE(rumble.AddEffect(0, 0.2f, 0.2f, 1.0f));
    ASSERT_TRUE(rumble.AddEffect(0, 0.5f, 0.1f, 0.5f));
    EXPECT_EQ(rumble.EffectsInUse(), 2u);

    rumble.Update(kRumbleStep);
    EXPECT_EQ(rumble.State(), qzRumbleManager::kState_Running);
    EXPECT_FLOAT_EQ(controllers.motorAStrength[0], 0.5f);
    EXPECT_FLOAT_EQ(controllers.motorBStrength[0], 0.1f);
    // The step is taken off before sending, so 0.5 - 0.125 = 0.375 is left for both motors.
    EXPECT_EQ(controllers.motorATime[0], 0.375f);
    EXPECT_EQ(controllers.motorBTime[0], 0.375f);
    ASSERT_NE(rumble.CurrentEffect(0), nullptr);
    EXPECT_FLOAT_EQ(rumble.CurrentEffect(0)->strengthA, 0.5f);

    // Only a change of the strongest effect is sent.
    ClearMotors();
    rumble.Update(kRumbleStep);
    rumble.Update(kRumbleStep);
    EXPECT_EQ(controllers.motorAStrength[0], 0.0f);

    // After four steps the stronger effect has used up its 0.5. The weaker one aged while it
    // waited and is sent with the remaining 1.0 - 0.5 = 0.5.
    rumble.Update(kRumbleStep); // the stronger effect ends
    EXPECT_FLOAT_EQ(controllers.motorAStrength[0], 0.2f);
    EXPECT_FLOAT_EQ(controllers.motorBStrength[0], 0.2f);
    EXPECT_EQ(controllers.motorATime[0], 0.5f);
    EXPECT_EQ(rumble.EffectCount(0), 1u);
    EXPECT_EQ(rumble.EffectsInUse(), 1u);

    for (int i = 0; i < 4; ++i) rumble.Update(kRumbleStep);
    EXPECT_EQ(rumble.EffectCount(0), 0u);
    EXPECT_EQ(rumble.EffectsInUse(), 0u);
    EXPECT_EQ(rumble.CurrentEffect(0), nullptr);
    EXPECT_EQ(rumble.State(), 0u);
}

TEST_F(qzRumbleManagerTest, NewStrongerEffectTakesOverAndEqualOnesKeepTheirOrder) {
    ASSERT_TRUE(rumble.AddEffect(0, 0.3f, 0.3f, 2.0f));
    rumble.Update(kRumbleStep);
    EXPECT_FLOAT_EQ(controllers.motorAStrength[0], 0.3f);

    // The two strengths are added for the comparison: 0.3 + 0.3 equals 0.6 + 0.0, though motor A
    // alone would be stronger.
    ASSERT_TRUE(rumble.AddEffect(0, 0.6f, 0.0f, 2.0f)); // as strong: the first stays
    ClearMotors();
    rumble.Update(kRumbleStep);
    EXPECT_EQ(controllers.motorAStrength[0], 0.0f);

    ASSERT_TRUE(rumble.AddEffect(0, 1.0f, 0.0f, 2.0f));
    rumble.Update(kRumbleStep);
    EXPECT_FLOAT_EQ(controllers.motorAStrength[0], 1.0f);
}

TEST_F(qzRumbleManagerTest, SlotsWithoutAMapAndPauseLeaveEffectsAlone) {
    // Slot 1 has no map, so half a second of updates does not use up a quarter-second effect.
    ASSERT_TRUE(rumble.AddEffect(1, 0.5f, 0.5f, 0.25f));
    for (int i = 0; i < 4; ++i) rumble.Update(kRumbleStep);
    EXPECT_EQ(rumble.EffectCount(1), 1u);
    EXPECT_EQ(controllers.motorAStrength[1], 0.0f);

    ASSERT_TRUE(rumble.AddEffect(0, 0.5f, 0.5f, 0.25f));
    rumble.SetPaused(true);
    for (int i = 0; i < 4; ++i) rumble.Update(kRumbleStep);
    EXPECT_EQ(rumble.EffectCount(0), 1u);
    EXPECT_EQ(controllers.motorAStrength[0], 0.0f);
    rumble.SetPaused(false);
    // The pause took no time off: after this step 0.125 is left, enough for the effect to be sent.
    rumble.Update(kRumbleStep);
    EXPECT_FLOAT_EQ(controllers.motorAStrength[0], 0.5f);
}

TEST_F(qzRumbleManagerTest, TwentyRecordsThenNoMore) {
    for (uint32_t i = 0; i < qzRumbleManager::kEffectCount; ++i)
        ASSERT_TRUE(rumble.AddEffect(i % 4, 0.1f, 0.1f, 0.125f)) << i;
    EXPECT_FALSE(rumble.AddEffect(0, 0.1f, 0.1f, 1.0f));
    // Effects of slots with a map run out and give their records back.
    rumble.Update(kRumbleStep);
    // Each slot got five of the twenty effects, all one step long; only the five of slot 0 ended,
    // and 20 - 5 = 15.
    EXPECT_EQ(rumble.EffectsInUse(), 15u);
    EXPECT_TRUE(rumble.AddEffect(0, 0.1f, 0.1f, 1.0f));

    rumble.ClearEffects();
    EXPECT_EQ(rumble.EffectsInUse(), 0u);
    EXPECT_EQ(rumble.EffectCount(1), 0u);
    // One slot may take the whole pool.
    for (uint32_t i = 0; i < qzRumbleManager::kEffectCount; ++i)
        ASSERT_TRUE(rumble.AddEffect(2, 0.1f, 0.1f, 1.0f));
}

TEST_F(qzRumbleManagerTest, EffectsOutOfRangeAreRefused) {
    EXPECT_FALSE(rumble.AddEffect(4, 0.5f, 0.5f, 1.0f));
    EXPECT_FALSE(rumble.AddEffect(0, 0.5f, 0.5f, 0.0f));
    EXPECT_FALSE(rumble.AddEffect(0, 0.5f, 0.5f, -1.0f));
    EXPECT_EQ(rumble.EffectsInUse(), 0u);
    // Strengths are clamped on the way in.
    ASSERT_TRUE(rumble.AddEffect(0, 3.0f, -1.0f, 1.0f));
    rumble.Update(kRumbleStep);
    EXPECT_EQ(controllers.motorAStrength[0], 1.0f);
    EXPECT_EQ(controllers.motorBStrength[0], 0.0f);
}

TEST_F(qzRumbleManagerTest, SetRumbleRunsTheMapsSlotWhenEnabled) {
    qzInputMap second(2, nullptr, &controllers);
    SetRumble(controllers, second, 1.5f, 0.25f, 3.0f);
    EXPECT_EQ(controllers.motorAStrength[2], 1.0f);
    EXPECT_EQ(controllers.motorBStrength[2], 0.25f);
    EXPECT_EQ(controllers.motorATime[2], 3.0f);
    EXPECT_EQ(controllers.motorBTime[2], 3.0f);
    EXPECT_EQ(controllers.motorAStrength[0], 0.0f);

    second.SetEnabled(false);
    SetRumble(controllers, second, 0.5f, 0.5f, 9.0f);
    EXPECT_EQ(controllers.motorATime[2], 3.0f);

    // The motors run out with the controller frames.
    for (int i = 0; i < 24; ++i) controllers.Update(kRumbleStep);
    EXPECT_EQ(controllers.motorAStrength[2], 0.0f);
    EXPECT_EQ(controllers.motorBTime[2], 0.0f);
}

// Kept outside the fixture, because the fixture's own manager would already be the instance.
TEST(qzRumbleManagerGame, TheGameMakesItAtInitAndDeletesItAtShutdown) {
    qzStateManager::Init();
    EXPECT_EQ(qzRumbleManager::Instance(), nullptr);
    GameInit();
    ASSERT_NE(qzRumbleManager::Instance(), nullptr);
    EXPECT_TRUE(qzRumbleManager::Instance()->AddEffect(0, 0.5f, 0.5f, 1.0f));
    GameFrame(); // no engine: nothing to send to, nothing breaks
    GameShutdown();
    EXPECT_EQ(qzRumbleManager::Instance(), nullptr);
    qzStateManager::Init();
}

} // namespace
