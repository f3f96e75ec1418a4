#include "game/ui/GameOverMenu.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/gfx/Layer2DState.h"
#include "game/progress/GameData.h"
#include "game/progress/SaveGame.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"

namespace {

constexpr uint8_t kAreaState = 21;

// Records sounds; its areas are fixed boxes around the two places.
class RecordingGameOver : public GameOverMenu {
public:
    std::vector<int32_t> sounds;

protected:
    void PlaySound(int32_t id) override { sounds.push_back(id); }
    Area AreaOf(bool retry) const override {
        return retry ? Area{kAreaX, kRetryY, kAreaX + 60, kRetryY + 20} : Area{kAreaX, kQuitY, kAreaX + 60, kQuitY + 20};
    }
};

class GameOverMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameStateStack::Get().Reset();
        GameData::Get().MakeFresh();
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
        pointer.pressed = x >= 0 ? 1 : 0;
        pointer.x = x;
        pointer.y = y;
    }
    static void Step(GameOverMenu& menu, uint16_t buttons, int32_t x = -1, int32_t y = -1) {
        Frame(buttons, x, y);
        menu.UpdateState();
        Frame(0);
    }
    static uint8_t State() { return GameData::Get().Location().stateNumber; }
};

TEST_F(GameOverMenuTest, ClicksFirstChooseAnAreaThenConfirmIt) {
    struct Case {
        const char* what;
        int32_t x, y;
        std::vector<int32_t> firstSounds, secondSounds;
        bool leaves;
        uint8_t state;
    };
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

TEST_F(GameOverMenuTest, ButtonsMoveTheChoiceAndTheActionBitConfirmsIt) {
    struct Case {
        const char* what;
        std::vector<uint16_t> frames;
        std::vector<int32_t> sounds;
        uint8_t state;
    };
    constexpr uint16_t down = GameOverMenu::kDownBit, up = GameOverMenu::kUpBit, act = GameOverMenu::kActionBit;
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
    GameStateStack::Get().busy = true;
    Step(menu, GameOverMenu::kDownBit);
    EXPECT_FALSE(menu.GroupEnabled());
    EXPECT_EQ(menu.sounds, (std::vector<int32_t>{138})) << "no navigation sound before the group is enabled";
    Step(menu, GameOverMenu::kActionBit);
    EXPECT_EQ(menu.sounds.size(), 1u) << "no confirm sound while busy";
    EXPECT_EQ(State(), kAreaState) << "a dropped quit writes nothing";
    GameStateStack::Get().busy = false;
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
        Layer2DState::Get().savingDisabled = disabled;
        GameLocation location = GameData::Get().Location();
        const uint8_t saved = location.levelIndex;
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
    menu.Choose(1);
    EXPECT_EQ(menu.sounds, (std::vector<int32_t>{91}));
    EXPECT_EQ(State(), GameOverMenu::kTitleState);
    EXPECT_EQ(GameStateStack::Get().stateNumber, GameOverMenu::kTitleState);
}

} // namespace
