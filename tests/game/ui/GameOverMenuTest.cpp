/*
 * Drives a game-over screen by writing input into GameTick and the shared Layer2DState, calling
 * UpdateState, then reading the sounds it played, its current choice, the GameStateStack and the
 * state number in GameData. A click on the plate that is not chosen moves the choice, and a click
 * on the chosen one confirms it, which makes the stack busy. Two subclasses record sounds instead
 * of playing them; one also swaps in fixed click boxes, so the input rules can be tested without
 * art. All of this state sits in singletons, so it has to be reset before each test and before
 * each case that leaves the screen.
 */
#include "game/ui/GameOverMenu.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/gfx/AnimatedEntity2D.h"
#include "game/gfx/Layer2DState.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/progress/GameData.h"
#include "game/progress/SaveGame.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "tests/support/DemoFileBytes.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzDemoMenus.h"
#include "tools/qzDsFontWriter.h"

namespace {

// The state the save stands in when a test starts. It differs from the 3 a quit writes, so a quit
// and a retry can be told apart from the state number alone.
constexpr uint8_t kAreaState = 21;

// Records sounds; its areas are fixed boxes around the two places.
class RecordingGameOver : public GameOverMenu {
public:
    std::vector<int32_t> sounds;

protected:
    void PlaySound(int32_t id) override { sounds.push_back(id); }
    // The boxes are 60 by 20 and the click cases count their edges as inside: kAreaX + 60 still
    // hits, kAreaX + 61 misses.
    Area AreaOf(bool retry) const override {
        return retry ? Area{kAreaX, kRetryY, kAreaX + 60, kRetryY + 20} : Area{kAreaX, kQuitY, kAreaX + 60, kQuitY + 20};
    }
};

// Records sounds; its areas are the ones its sheet gives.
class SheetAreasGameOver : public GameOverMenu {
public:
    std::vector<int32_t> sounds;

protected:
    void PlaySound(int32_t id) override { sounds.push_back(id); }
};

class GameOverMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Some tests also call this by hand between cases, because a confirmed choice leaves the
        // stack busy and may have changed the saved state number.
        GameStateStack::Get().Reset();
        GameData::Get().MakeFresh();
        // The location is read, changed and written back whole so that only the state number
        // differs from a fresh save.
        GameLocation location = GameData::Get().Location();
        location.stateNumber = kAreaState;
        GameData::Get().SetLocation(location);
        Frame(0);
        Layer2DState::Get().savingDisabled = false;
    }
    void TearDown() override {
        Frame(0);
        GameStateStack::Get().Reset();
        Layer2DState::Get().savingDisabled = false;
    }
    // The buttons pressed this frame and the pointer (pressed when x is not negative).
    static void Frame(uint16_t buttons, int32_t x = -1, int32_t y = -1) {
        GameTick::Get().newlyPressed = buttons;
        Layer2DState::Pointer& pointer = Layer2DState::Get().pointer;
        // Only the sign of x decides whether the pointer counts as pressed, so a click at x 0 is a
        // real press and the default of -1 is none.
        pointer.pressed = x >= 0 ? 1 : 0;
        pointer.x = x;
        pointer.y = y;
    }
    static void Step(GameOverMenu& menu, uint16_t buttons, int32_t x = -1, int32_t y = -1) {
        Frame(buttons, x, y);
        menu.UpdateState();
        // Input is cleared after the update so a press lasts exactly one step and cannot confirm a
        // choice by itself in the next one.
        Frame(0);
    }
    static uint8_t State() { return GameData::Get().Location().stateNumber; }
};

TEST_F(GameOverMenuTest, ClicksFirstChooseAnAreaThenConfirmIt) {
    struct Case {
        const char* what;
        int32_t x, y;
        // The recorder is not cleared between the two clicks, so secondSounds is the whole list so
        // far: {138} grows to {138, 91}.
        std::vector<int32_t> firstSounds, secondSounds;
        bool leaves;
        uint8_t state;
    };
    // Retry is the choice a new menu starts with. One click on it therefore confirms with 95,
    // while quit needs two: 138 as the choice moves, then 91 as it is confirmed.
    const Case cases[] = {
        {"quit area, far corner", GameOverMenu::kAreaX + 60, GameOverMenu::kQuitY + 20, {138}, {138, 91}, true, 3},
        {"quit area, near corner", GameOverMenu::kAreaX, GameOverMenu::kQuitY, {138}, {138, 91}, true, 3},
        {"retry area", GameOverMenu::kAreaX + 10, GameOverMenu::kRetryY + 5, {95}, {95}, true, kAreaState},
        {"between the areas", GameOverMenu::kAreaX + 10, GameOverMenu::kRetryY + 30, {}, {}, false, kAreaState},
        {"past the right edge", GameOverMenu::kAreaX + 61, GameOverMenu::kQuitY, {}, {}, false, kAreaState},
    };
    for (const Case& c : cases) {
        SetUp();
        RecordingGameOver menu;
        Step(menu, 0, c.x, c.y);
        EXPECT_EQ(menu.sounds, c.firstSounds) << c.what;
        // Only the quit cases click again. For the others the second list equals the first, so the
        // checks below still hold after a single click.
        if (c.firstSounds == std::vector<int32_t>{138}) {
            EXPECT_EQ(menu.Choice(), GameOverMenu::kQuit) << c.what;
            EXPECT_FALSE(GameStateStack::Get().busy) << c.what;
            Step(menu, 0, c.x, c.y);
        }
        EXPECT_EQ(menu.sounds, c.secondSounds) << c.what;
        EXPECT_EQ(GameStateStack::Get().busy, c.leaves) << c.what;
        EXPECT_EQ(State(), c.state) << c.what;
    }
}

TEST_F(GameOverMenuTest, TheDemoSheetsPlatesAreTheClickAreasEdgesIncluded) {
    // Declared before the menu, so it is destroyed after it and the sheet, scene and font outlive
    // the screen that uses them.
    sprite_test::ResourceService resources;
    resources.Add(GameOverMenu::kAreaSheet, demo_menus::AreaSheet());
    resources.Add(GameOverMenu::kAreaScene, demo_menus::AreaScene());
    resources.Add(GameOverMenu::kFontName, WriteDsFont(MakeTestDsFont()));
    SheetAreasGameOver menu;
    EXPECT_NE(menu.Font(), nullptr) << "the font is held while the screen lives";
    for (const bool retry : {true, false}) {
        const AnimatedEntity2D* area = menu.ClickArea(retry);
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->ShownFrame(), retry ? GameOverMenu::kRetryFrame : GameOverMenu::kQuitFrame);
        const auto* sprite = dynamic_cast<const SpriteGraphic*>(area->sprite.get());
        ASSERT_NE(sprite, nullptr);
        ASSERT_NE(sprite->scenePalette, nullptr) << "drawn through the scene's palette";
        // The colour is compared with the scene's own bytes, which shows that the palette comes
        // from the scene.
        EXPECT_EQ(sprite->PaletteRow(0)[demo_menus::kRetryFill],
                  demo_bytes::SceneColour(demo_menus::AreaScene(), 0, demo_menus::kRetryFill));
    }
    // Retry's plate spans x 64..191, y 80..111; quit's x 64..191, y 125..156.
    struct Click {
        const char* what;
        int32_t x, y;
        std::vector<int32_t> sounds;
        int8_t choice;
    };
    // One menu goes through all the clicks, so their order matters. The choice stays on retry
    // until the hit on quit, a miss then keeps quit, and the last click only moves the choice
    // back. No case hits the plate already chosen, which is why the stack stays free throughout.
    const Click clicks[] = {
        {"left of retry", 63, 96, {}, GameOverMenu::kRetry},
        {"between the plates", 128, 112, {}, GameOverMenu::kRetry},
        {"above quit", 128, 124, {}, GameOverMenu::kRetry},
        {"right of quit", 192, 141, {}, GameOverMenu::kRetry},
        {"quit's bottom-right corner", 191, 156, {138}, GameOverMenu::kQuit},
        {"below quit", 128, 157, {}, GameOverMenu::kQuit},
        {"retry's top-left corner", 64, 80, {138}, GameOverMenu::kRetry},
    };
    for (const Click& c : clicks) {
        menu.sounds.clear();
        Step(menu, 0, c.x, c.y);
        EXPECT_EQ(menu.sounds, c.sounds) << c.what;
        EXPECT_EQ(menu.Choice(), c.choice) << c.what;
        EXPECT_EQ(menu.Probe().choice, c.choice) << c.what;
        EXPECT_FALSE(GameStateStack::Get().busy) << c.what;
    }
    menu.sounds.clear();
    // Retry is chosen again by now, so this hit confirms it. Row 111 is the plate's last one; the
    // miss at 112 above is the first row below it.
    Step(menu, 0, 128, 111);
    EXPECT_EQ(menu.sounds, (std::vector<int32_t>{95})) << "retry's bottom edge confirms retry";
    EXPECT_TRUE(GameStateStack::Get().busy);
    EXPECT_EQ(GameStateStack::Get().stateNumber, kAreaState);
}

TEST_F(GameOverMenuTest, WithoutItsSheetTheAreasTakeNoClick) {
    SheetAreasGameOver menu;
    EXPECT_EQ(menu.Font(), nullptr);
    for (const auto& [x, y] : {std::pair{GameOverMenu::kAreaX, GameOverMenu::kRetryY},
                               std::pair{GameOverMenu::kAreaX, GameOverMenu::kQuitY}}) {
        // With RecordingGameOver's boxes the first of these points would confirm retry and the
        // second would choose quit. Here neither has any effect.
        Step(menu, 0, x, y);
        EXPECT_TRUE(menu.sounds.empty());
        EXPECT_EQ(menu.Choice(), GameOverMenu::kRetry);
    }
    EXPECT_FALSE(GameStateStack::Get().busy);
}

TEST_F(GameOverMenuTest, ButtonsMoveTheChoiceAndTheActionBitConfirmsIt) {
    struct Case {
        const char* what;
        std::vector<uint16_t> frames;
        std::vector<int32_t> sounds;
        uint8_t state;
    };
    constexpr uint16_t down = GameOverMenu::kDownBit, up = GameOverMenu::kUpBit, act = GameOverMenu::kActionBit;
    // Moving by button plays 119 for the navigation and then 138 for the new choice. If the
    // confirm bit comes with down, the choice still moves but 119 is left out, so that list starts
    // at 138.
    const Case cases[] = {
        {"down then act quits", {down, act}, {119, 138, 91}, 3},
        {"down, up, act retries", {down, up, act}, {119, 138, 119, 138, 95}, kAreaState},
        {"confirm with down plays no navigation", {uint16_t(down | GameOverMenu::kConfirmBit), act}, {138, 91}, 3},
    };
    for (const Case& c : cases) {
        SetUp();
        RecordingGameOver menu;
        for (uint16_t buttons : c.frames) Step(menu, buttons);
        EXPECT_EQ(menu.sounds, c.sounds) << c.what;
        EXPECT_TRUE(GameStateStack::Get().busy) << c.what;
        EXPECT_EQ(State(), c.state) << c.what;
    }
}

TEST_F(GameOverMenuTest, WhileTheStackIsBusyNothingIsRequestedAndALaterRetryStaysInTheArea) {
    RecordingGameOver menu;
    // Set before the first update, so the menu has not yet had a free frame in which to enable its
    // group.
    GameStateStack::Get().busy = true;
    // The choice itself still moves to quit while the stack is busy, so the action press below is
    // a quit that must be dropped.
    Step(menu, GameOverMenu::kDownBit);
    EXPECT_FALSE(menu.GroupEnabled());
    EXPECT_EQ(menu.sounds, (std::vector<int32_t>{138})) << "no navigation sound before the group is enabled";
    Step(menu, GameOverMenu::kActionBit);
    EXPECT_EQ(menu.sounds.size(), 1u) << "no confirm sound while busy";
    EXPECT_EQ(State(), kAreaState) << "a dropped quit writes nothing";
    GameStateStack::Get().busy = false;
    // The first update with a free stack enables the group, and this press also takes the choice
    // back to retry, so the next action must keep the area's state.
    Step(menu, GameOverMenu::kUpBit);
    EXPECT_TRUE(menu.GroupEnabled());
    Step(menu, GameOverMenu::kActionBit);
    EXPECT_TRUE(GameStateStack::Get().busy);
    EXPECT_EQ(State(), kAreaState);
    EXPECT_EQ(GameStateStack::Get().stateNumber, kAreaState);
}

TEST_F(GameOverMenuTest, RetryReloadsTheSavedDataUnlessSavingIsDisabled) {
    SaveGame::Init();
    for (const bool disabled : {true, false}) {
        SetUp();
        // Must follow SetUp, which sets the flag back to false.
        Layer2DState::Get().savingDisabled = disabled;
        GameLocation location = GameData::Get().Location();
        const uint8_t saved = location.levelIndex;
        // Moves the live data away from the saved value so that a reload shows: it returns to
        // saved, while without a reload the 7 stays. The cast keeps the sum in the field's eight
        // bits.
        location.levelIndex = uint8_t(saved + 7);
        GameData::Get().SetLocation(location);
        RecordingGameOver menu;
        menu.Choose(0);
        EXPECT_EQ(menu.sounds, (std::vector<int32_t>{95}));
        EXPECT_EQ(GameData::Get().Location().levelIndex, disabled ? uint8_t(saved + 7) : saved) << disabled;
        EXPECT_TRUE(GameStateStack::Get().busy);
    }
    SaveGame::Shutdown();
}

TEST_F(GameOverMenuTest, ChoosingQuitPointsTheSlotAtTheTitle) {
    RecordingGameOver menu;
    // Choose confirms directly, without input or a change of choice, so 91 is heard with no 138
    // before it.
    menu.Choose(1);
    EXPECT_EQ(menu.sounds, (std::vector<int32_t>{91}));
    EXPECT_EQ(State(), GameOverMenu::kTitleState);
    EXPECT_EQ(GameStateStack::Get().stateNumber, GameOverMenu::kTitleState);
}


} // namespace
