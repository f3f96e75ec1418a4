/*
 * Checks how the player's form is changed, controlled and placed: StartTransformation files a
 * request and the next Update makes it live. The live form and the control byte are globals that
 * outlast a manager, so the fixture resets them.
 */
#include <gtest/gtest.h>

#include "game/framework/PlayerFormManager.h"

namespace {

class PlayerFormManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerLiveForm = PlayerTargetForm = 0;
        PlayerControlByte = 1;
    }
};

TEST_F(PlayerFormManagerTest, TransformationTakesOneAtATime) {
    PlayerFormManager manager(nullptr, 2, 4096 * 10, 4096 * 20);
    EXPECT_EQ(manager.CurrentForm().objectType, PlayerFormEntity::kTypeHuman);
    EXPECT_EQ(manager.CurrentForm().layer, 2);
    EXPECT_TRUE(manager.StartTransformation(2));
    // Refused because form 2 is still waiting for Update.
    EXPECT_FALSE(manager.StartTransformation(1));
    manager.Update();
    EXPECT_EQ(manager.CurrentForm().objectType, PlayerFormEntity::kTypeElephant);
    EXPECT_EQ(PlayerLiveForm, 2);
    EXPECT_FALSE(manager.StartTransformation(4));
    // Accepted with no Update since the refusal of 4, so a refused request leaves nothing pending.
    EXPECT_TRUE(manager.StartTransformation(0));
}

TEST_F(PlayerFormManagerTest, ControlFlagOnlyBindsFormsThatHaveOne) {
    PlayerFormManager manager(nullptr, 0, 0, 0);
    manager.SetControlEnabled(false);
    EXPECT_EQ(PlayerControlByte, 0);
    EXPECT_FALSE(manager.IsControlEnabled());
    manager.StartTransformation(1); // the monkey has no control flag
    manager.Update();
    EXPECT_TRUE(manager.IsControlEnabled());
    // The byte has stayed 0 since SetControlEnabled(false), so a form that heeds it is disabled
    // without a further call.
    manager.StartTransformation(3);
    manager.Update();
    EXPECT_FALSE(manager.IsControlEnabled());
}

TEST_F(PlayerFormManagerTest, RoomTransitionAndPlacement) {
    PlayerFormManager manager(nullptr, 0, 0, 0);
    manager.facing = 1;
    manager.BeginRoomTransition();
    EXPECT_EQ(manager.CurrentForm().state, PlayerFormManager::kStateRoomTransition);
    EXPECT_EQ(manager.CurrentForm().facing & 2, 2);
    // Placement also ends the transition: the state goes back to 0.
    manager.PlacePlayer(-4096, 8192);
    EXPECT_EQ(manager.CurrentForm().x, -4096);
    EXPECT_EQ(manager.CurrentForm().y, 8192);
    EXPECT_EQ(manager.CurrentForm().state, 0);
}

} // namespace
