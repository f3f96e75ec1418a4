#include "game/ui/LevelPanels.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/gfx/GuiManager.h"
#include "game/gfx/ScreenFade.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/progress/ItemSlots.h"
#include "game/ui/Letterbox.h"
#include "game/world/EnvBase.h"
#include "game/world/GameStateStack.h"
#include "game/world/LevelScreenRegistry.h"
#include "tests/game/ui/HudTestSupport.h"

namespace {

class LevelPanelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        hud_test::FreshSave();
        AchievementTable::Init(nullptr, 0);
        GamePaused = 0;
        level = std::make_unique<EnvBase>(&flags);
    }
    void TearDown() override {
        subscreen.view.reset();
        pause.view.reset();
        level.reset();
        GamePaused = 0;
        AchievementTable::Shutdown();
        GameStateStack::Get().Reset();
        ScreenFade::Get().Reset();
    }
    hud::SubscreenPanelView& MakeSubscreen() {
        subscreen.view = std::make_unique<hud::SubscreenPanelView>(*level, subscreen);
        return static_cast<hud::SubscreenPanelView&>(*subscreen.view);
    }

    LevelWorldFlags flags;
    std::unique_ptr<EnvBase> level;
    Subscreen subscreen;
    PauseMenu pause;
};

// The panel's state reaches the world's stand-in, which the world, the scripts and the level read.
TEST_F(LevelPanelsTest, ThePanelsFlagsReachTheStandIn) {
    hud::SubscreenPanelView& view = MakeSubscreen();
    struct Case {
        uint8_t mode, shopDone, warpDone, warpChosen;
        uint8_t wantMapUp;
    };
    const Case cases[] = {
        {SubscreenPanel::kMode_Inventory, 0, 0, 0, 0},
        {SubscreenPanel::kMode_Map, 0, 0, 0, 1},
        {SubscreenPanel::kMode_Shop, 1, 0, 0, 0},
        {SubscreenPanel::kMode_Warp, 0, 1, 1, 0},
        {SubscreenPanel::kMode_Warp, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SubscreenPanel& panel = view.Panel();
        panel.mode = c.mode, panel.shopDone = c.shopDone, panel.warpDone = c.warpDone;
        panel.warpChosen = c.warpChosen;
        view.SyncOwner();
        EXPECT_EQ(subscreen.mode, c.mode);
        EXPECT_EQ(subscreen.mapViewUp, c.wantMapUp) << "mode " << int(c.mode);
        EXPECT_EQ(subscreen.shopClosed, c.shopDone) << "mode " << int(c.mode);
        EXPECT_EQ(subscreen.collectionClosed, c.warpDone) << "mode " << int(c.mode);
        EXPECT_EQ(subscreen.collectionChosen, c.warpChosen) << "mode " << int(c.mode);
    }
    // Warp mode is the one in which the world's pause buttons do nothing.
    EXPECT_EQ(subscreen.mode, Subscreen::kModeLocked);
    // A close the panel asks for is handed over once: the world clears it when it toggles.
    view.Panel().closeRequest = 1;
    view.SyncOwner();
    EXPECT_EQ(subscreen.closeRequest, 1);
    subscreen.closeRequest = 0;
    view.SyncOwner();
    EXPECT_EQ(subscreen.closeRequest, 0);
}

// The stand-in's calls reach the panel: items into their slots, opening and closing its GUI manager.
TEST_F(LevelPanelsTest, TheStandInsCallsReachThePanel) {
    hud::SubscreenPanelView& view = MakeSubscreen();
    subscreen.AddItem(3);
    EXPECT_TRUE(view.Panel().slots[ItemSlots::kMapSlot].shown);
    EXPECT_TRUE(GameData::Get().TestList6Bit(3));
    ASSERT_EQ(subscreen.calls.size(), 1u);
    GuiManager* before = GuiManager::Current();
    subscreen.OpenPanel();
    EXPECT_TRUE(view.Panel().IsOpen());
    EXPECT_EQ(GuiManager::Current(), view.Panel().Gui());
    subscreen.ShowMap();
    EXPECT_EQ(subscreen.mode, SubscreenPanel::kMode_SwitchRequested);
    subscreen.ClosePanel();
    EXPECT_FALSE(view.Panel().IsOpen());
    EXPECT_EQ(GuiManager::Current(), before);
    EXPECT_EQ(subscreen.opens, 1u);
    EXPECT_EQ(subscreen.closes, 1u);
    // The panel's cursor starts on the save's selected slot.
    EXPECT_EQ(subscreen.Cursor(), view.Panel().cursor);
    // The slots' sprites draw at three quarters, so a frame of 32 px fills a well of 24.
    for (uint8_t slot = 0; slot < SubscreenPanel::kSlotCount; ++slot) {
        ASSERT_NE(view.SlotSprite(slot), nullptr);
        EXPECT_EQ(view.SlotSprite(slot)->transform.m00, kFixedOne * 3 / 4) << int(slot);
        EXPECT_EQ(view.SlotSprite(slot)->transform.m11, kFixedOne * 3 / 4) << int(slot);
    }
    EXPECT_EQ(view.SlotSprite(SubscreenPanel::kSlotCount), nullptr);
}

// Paused from the panel: the level's pause kind is the subscreen's.
TEST_F(LevelPanelsTest, TheHostPausesIntoTheSubscreenAndReportsNoRoomOutsideOne) {
    hud::LevelSubscreenHost host(*level);
    EXPECT_FALSE(host.Paused());
    PauseMenuChoice = 1;
    host.EnterSubscreenPause();
    EXPECT_TRUE(host.Paused());
    EXPECT_EQ(flags.pauseMode, 1);
    EXPECT_EQ(PauseMenuChoice, 0);
    Fixed left = 1, right = 2, x = 3;
    level->currentRoom = -1;
    EXPECT_FALSE(host.PlayerRoomSpan(&left, &right, &x));
    EXPECT_EQ(host.CurrentRoom(), -1);
    EXPECT_EQ(host.PlayfieldLayerName(), "");
}

// The menu's resume request closes it through the world's toggle, once; a menu off its buttons is busy.
TEST_F(LevelPanelsTest, ThePauseMenusResumeBecomesTheStandInsCloseRequest) {
    pause.view = std::make_unique<hud::PauseMenuPanelView>(pause);
    auto& view = static_cast<hud::PauseMenuPanelView&>(*pause.view);
    view.Menu().HandleAction(ui::PauseMenu::kAction_Resume);
    pause.Update();
    EXPECT_EQ(pause.closeRequest, 1);
    EXPECT_EQ(view.Menu().resumeRequest, 0);
    pause.closeRequest = 0;
    pause.Update();
    EXPECT_EQ(pause.closeRequest, 0);
    struct Case {
        uint8_t state, wantBusy;
    };
    for (const Case& c : {Case{ui::PauseMenu::kState_Options, 1}, Case{ui::PauseMenu::kState_Question, 1},
                          Case{ui::PauseMenu::kState_Main, 0}}) {
        view.Menu().state = c.state;
        view.SyncOwner();
        EXPECT_EQ(pause.busy, c.wantBusy) << "state " << int(c.state);
        EXPECT_EQ(pause.State(), c.state);
    }
}

// Installed, the registry makes both views; without it the stand-ins stay alone.
TEST_F(LevelPanelsTest, InstallingMakesBothMakers) {
    LevelScreenRegistry& screens = LevelScreenRegistry::Get();
    const LevelScreenRegistry saved = screens;
    screens.subscreen = nullptr, screens.pauseMenu = nullptr;
    hud::Install();
    ASSERT_NE(screens.subscreen, nullptr);
    ASSERT_NE(screens.pauseMenu, nullptr);
    subscreen.view = screens.subscreen(*level, subscreen);
    pause.view = screens.pauseMenu(*level, pause);
    EXPECT_NE(dynamic_cast<hud::SubscreenPanelView*>(subscreen.view.get()), nullptr);
    EXPECT_NE(dynamic_cast<hud::PauseMenuPanelView*>(pause.view.get()), nullptr);
    screens = saved;
}

} // namespace

// A scene the resource index does not hold leaves no hold and no layers but is remembered, so it is
// not looked up again every frame; closing the panel lets the scene go.
TEST(PanelSceneTest, AnUnheldSceneIsRememberedAndClosingForgetsIt) {
    hud::PanelScene scene;
    for (int frame = 0; frame < 2; ++frame) {
        scene.Show("hud_bg.scn");
        EXPECT_EQ(scene.Name(), "hud_bg.scn");
        EXPECT_FALSE(scene.Held());
        EXPECT_EQ(scene.Layers().count, 0u);
    }
    scene.Show("mapscreen.scn");
    EXPECT_EQ(scene.Name(), "mapscreen.scn");
    scene.Clear();
    EXPECT_EQ(scene.Name(), "");
    EXPECT_FALSE(scene.Held());
    scene.Draw(); // nothing to draw
}
