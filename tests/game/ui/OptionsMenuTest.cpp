/*
 * Runs the options screen against a fixed list of display modes and a menu subclass that records
 * sounds, saves, setting writes and the restart request. A test presses nodes or buttons, calls
 * UpdateState and then compares the menu's state, the recorded events and the settings singletons.
 * Message boxes are answered through the static result word of qzUIMessageBox, which has to be
 * written before the UpdateState that reads it. Because the settings, the state stack and that
 * word are shared by the whole process, the fixture puts them back to known values before each
 * test. The exit tests also follow the slide records frame by frame until the screen has gone.
 */
#include "game/ui/OptionsMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/DisplaySettings.h"
#include "engine/ui/qzUIMessageBox.h"
#include "game/progress/GameData.h"
#include "game/progress/GameSettingsManager.h"
#include "game/ui/ConfigMenu.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "sys/os/DisplayModes.h"
#include "tests/game/ui/MenuSlideSupport.h"
#include "tests/support/LogCapture.h"

namespace {

class FakeDisplayModes : public sys::DisplayModes {
public:
    // An empty vector stands for a system that reports no display, since Mode then returns false
    // for index 0 already.
    explicit FakeDisplayModes(std::vector<sys::DisplayMode> modes) : modes(std::move(modes)) {}
    bool Mode(uint32_t index, sys::DisplayMode& mode) override {
        if (index >= modes.size()) return false;
        mode = modes[index];
        return true;
    }
    std::vector<sys::DisplayMode> modes;
};

// Sounds, saves, settings writes and the restart request, in the order they happen.
class RecordingOptionsMenu : public OptionsMenu {
public:
    using OptionsMenu::OptionsMenu;
    std::vector<std::string> events;
    // Kept apart from events, so the button sounds do not disturb the exact event lists the tests
    // compare.
    std::vector<int32_t> sounds;
    int32_t saves = 0;
    // Embedded controls are made closed on request.
    bool controlsClosed = false;

protected:
    void PlaySound(int32_t id) override { sounds.push_back(id); }
    void SaveGameData() override {
        ++saves;
        events.push_back("save");
    }
    // The key and value are joined into one string, as in "resolutionX=1920", so one vector
    // comparison checks the key, the value and the order of the writes.
    void WriteSetting(const char* key, int32_t value) override {
        events.push_back(std::string(key) + "=" + std::to_string(value));
    }
    void RequestRestart() override { events.push_back("restart"); }
};

class OptionsMenuTest : public ::testing::Test {
protected:
    // The menu works on singletons that keep their values from one test to the next. The display
    // modes and the running resolution are set here, before a test constructs its menu, and the
    // box result is made pending so that an old answer is not taken for a new one.
    void SetUp() override {
        OptionsMenu::SetDisplayModes(&display);
        DisplaySettings::SetResolution(1920, 1080);
        DisplaySettings::Get().displayMode = 0;
        GameSettingsManager::Instance().musicVolume = 1.0f;
        GameSettingsManager::Instance().effectsVolume = 1.0f;
        GameStateStack::Get().Reset();
        GameData::Get().MakeFresh();
        GameTick::Get().newlyPressed = 0;
        qzUIMessageBox::result = qzUIMessageBox::kResult_Pending;
    }
    // The mode source is a member of this fixture, so the static pointer to it is cleared before
    // the fixture is destroyed.
    void TearDown() override {
        OptionsMenu::SetDisplayModes(nullptr);
        GameStateStack::Get().Reset();
        DisplaySettings::SetResolution(1920, 1080);
        DisplaySettings::Get().displayMode = 0;
    }

    // Writes the result first and then updates once, because the menu picks the answer up in
    // UpdateState.
    static void Answer(OptionsMenu& menu, int32_t result) {
        qzUIMessageBox::result = result;
        menu.UpdateState();
    }

    LogCapture log;
    // Three reported modes but two sizes: 1920 x 1080 comes at two refresh rates. Menus made in
    // these tests therefore have 1920 x 1080 at index 0 and 1280 x 720 at index 1.
    FakeDisplayModes display{{{1920, 1080, 60}, {1920, 1080, 144}, {1280, 720, 60}}};
};

TEST_F(OptionsMenuTest, TheListHoldsEachSizeOnceInReportedOrderWithTheRunningOneAlwaysPresent) {
    struct Case {
        const char* what;
        std::vector<sys::DisplayMode> modes;
        int32_t runningWidth, runningHeight;
        std::vector<std::string> texts;
        int32_t applied;
    };
    // A size reported again at another rate keeps its first place: 1280 x 720 at 60 and at 30
    // gives one entry, at index 0. A running size that is not reported goes to the front, so 800 x
    // 600 pushes 1280 x 720 to index 1 and the applied index is 0. The same rule gives one entry
    // when nothing is reported.
    const Case cases[] = {
        {"refresh rates merge", {{1920, 1080, 60}, {1920, 1080, 144}, {1280, 720, 60}}, 1920, 1080,
         {"1920 x 1080", "1280 x 720"}, 0},
        {"running second", {{1280, 720, 60}, {1920, 1080, 60}, {1280, 720, 30}}, 1920, 1080,
         {"1280 x 720", "1920 x 1080"}, 1},
        {"running missing", {{1280, 720, 60}}, 800, 600, {"800 x 600", "1280 x 720"}, 0},
        {"no display", {}, 1920, 1080, {"1920 x 1080"}, 0},
    };
    for (const Case& c : cases) {
        FakeDisplayModes modes(c.modes);
        // No case expects -1, so a call that left the index unset would fail.
        int32_t applied = -1;
        const auto list = OptionsMenu::ListResolutions(modes, c.runningWidth, c.runningHeight, &applied);
        std::vector<std::string> texts;
        for (const auto& entry : list) texts.push_back(entry.text);
        EXPECT_EQ(texts, c.texts) << c.what;
        EXPECT_EQ(applied, c.applied) << c.what;
    }
    // The log line carries the index in the merged list. 1280 x 720 stands at index 1 in the first
    // and third cases.
    EXPECT_TRUE(log.Contains("Res 1- 1280 x 720 \n"));
}

TEST_F(OptionsMenuTest, BothRectButtonsWrapAndShowTheirEntry) {
    RecordingOptionsMenu menu;
    ASSERT_EQ(menu.Resolutions().size(), 2u);
    EXPECT_EQ(menu.Label(OptionsMenu::kResolution), "1920 x 1080");
    EXPECT_EQ(menu.Label(OptionsMenu::kMode), "Full");
    struct Step {
        int32_t node;
        uint8_t trigger;
        int32_t resolution, mode;
        const char* label;
    };
    // The steps build on each other on one menu. With two resolutions every step lands on the
    // other one, while the three modes show the direction: left from 0 wraps to 2, a pointer press
    // goes forward from 2 to 0, and right goes on to 1.
    const Step steps[] = {
        {OptionsMenu::kResolution, OptionsMenu::kTriggerLeft, 1, 0, "1280 x 720"},
        {OptionsMenu::kResolution, OptionsMenu::kTriggerLeft, 0, 0, "1920 x 1080"},
        {OptionsMenu::kResolution, OptionsMenu::kTriggerRight, 1, 0, "1280 x 720"},
        {OptionsMenu::kResolution, OptionsMenu::kTriggerEnter, 0, 0, "1920 x 1080"},
        {OptionsMenu::kMode, OptionsMenu::kTriggerLeft, 0, 2, "Original"},
        {OptionsMenu::kMode, OptionsMenu::kTriggerPointer, 0, 0, "Full"},
        {OptionsMenu::kMode, OptionsMenu::kTriggerRight, 0, 1, "Stretch"},
    };
    for (const Step& s : steps) {
        menu.OnNodePressed(s.node, s.trigger, true);
        EXPECT_EQ(menu.ResolutionIndex(), s.resolution) << s.label;
        EXPECT_EQ(menu.DisplayMode(), s.mode) << s.label;
        EXPECT_EQ(menu.Label(s.node), s.label);
    }
    // One sound for each focused press, seven in all. The parentheses matter, since braces would
    // ask for the two values 7 and 119 instead of seven copies of 119.
    EXPECT_EQ(menu.sounds, std::vector<int32_t>(std::size(steps), 119));
    // Unfocused, a press is a plain button press, which the resolution button does not have.
    menu.OnNodePressed(OptionsMenu::kResolution, OptionsMenu::kTriggerLeft, false);
    EXPECT_EQ(menu.ResolutionIndex(), 0);
}

TEST_F(OptionsMenuTest, ApplyIsOfferedOnlyForADifferentResolutionOrModeAndAModeAloneAppliesAtOnce) {
    RecordingOptionsMenu menu;
    menu.UpdateState();
    EXPECT_FALSE(menu.ApplyEnabled());
    // The mode goes from 0 to 1 and later back to 0. Apply is offered by comparison with the
    // running mode, not because something was pressed, so the way back withdraws it.
    menu.OnNodePressed(OptionsMenu::kMode, OptionsMenu::kTriggerRight, true);
    menu.UpdateState();
    EXPECT_TRUE(menu.ApplyEnabled());
    menu.OnNodePressed(OptionsMenu::kMode, OptionsMenu::kTriggerLeft, true);
    menu.UpdateState();
    EXPECT_FALSE(menu.ApplyEnabled()) << "back to the running mode";
    menu.OnNodePressed(OptionsMenu::kMode, OptionsMenu::kTriggerRight, true);
    menu.UpdateState();
    menu.OnButton(OptionsMenu::kApply);
    EXPECT_EQ(menu.CurrentMode(), OptionsMenu::kMode_Normal) << "no restart box";
    EXPECT_EQ(DisplaySettings::Get().displayMode, 1);
    // The resolution and window keys are written even when only the mode changed, with the running
    // size as their values, and the save comes after them.
    EXPECT_EQ(menu.events, (std::vector<std::string>{"resolutionX=1920", "resolutionY=1080", "windowWidth=1920",
                                                     "windowHeight=1080", "save"}));
    menu.UpdateState();
    EXPECT_FALSE(menu.ApplyEnabled());
}

TEST_F(OptionsMenuTest, SlidersSetTheVolumesAtOnceWithoutOfferingApply) {
    RecordingOptionsMenu menu;
    struct Case {
        float music, effects, expectMusic, expectEffects;
    };
    // The second case lies outside the range 0 to 1 on both sides: 1.5 is cut to 1 and -0.2 to 0.
    // Each volume has to reach both GameSettingsManager and DisplaySettings in the same update,
    // with no apply in between.
    for (const Case& c : {Case{0.4f, 0.65f, 0.4f, 0.65f}, Case{1.5f, -0.2f, 1.0f, 0.0f}}) {
        menu.musicValue = c.music;
        menu.effectsValue = c.effects;
        menu.UpdateState();
        EXPECT_FLOAT_EQ(GameSettingsManager::Instance().musicVolume, c.expectMusic);
        EXPECT_FLOAT_EQ(DisplaySettings::Get().musicVolume, c.expectMusic);
        EXPECT_FLOAT_EQ(GameSettingsManager::Instance().effectsVolume, c.expectEffects);
        EXPECT_FLOAT_EQ(DisplaySettings::Get().effectsVolume, c.expectEffects);
        EXPECT_FALSE(menu.ApplyEnabled());
    }
}

TEST_F(OptionsMenuTest, ANewResolutionAsksForARestartAndNoStillAppliesIt) {
    struct Case {
        bool inGame;
        int32_t answer;
        std::vector<std::string> events;
        const char* text;
    };
    const std::vector<std::string> writes = {"resolutionX=1280", "resolutionY=720", "windowWidth=1280",
                                             "windowHeight=720"};
    // Builds the expected events of a case: the four writes that all cases share, followed by what
    // the answer adds.
    auto with = [&](std::vector<std::string> tail) {
        std::vector<std::string> all = writes;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    const char* standalone = "Resolution changes require\n a restart to take effect, \nrestart now?";
    const char* inGame = "Resolution changes require\n a restart to take effect. \nAny unsaved progress \nwill be "
                         "lost. Restart now?";
    // The answer decides only about the restart, since the four writes happen either way. The
    // standalone screen also saves, before any restart request, while the in-game screen does not
    // save.
    const Case cases[] = {
        {false, qzUIMessageBox::kResult_Yes, with({"save", "restart"}), standalone},
        {false, qzUIMessageBox::kResult_No, with({"save"}), standalone},
        {true, qzUIMessageBox::kResult_Yes, with({"restart"}), inGame},
        {true, qzUIMessageBox::kResult_No, with({}), inGame},
    };
    for (const Case& c : cases) {
        const bool yes = c.answer == qzUIMessageBox::kResult_Yes;
        // The case before left 1280 x 720 running. Without this reset the new menu would start at
        // index 1, and the left press would choose 1920 x 1080 instead.
        DisplaySettings::SetResolution(1920, 1080);
        RecordingOptionsMenu menu(c.inGame);
        menu.OnNodePressed(OptionsMenu::kResolution, OptionsMenu::kTriggerLeft, true);
        menu.UpdateState();
        menu.OnButton(OptionsMenu::kApply);
        EXPECT_EQ(menu.CurrentMode(), OptionsMenu::kMode_RestartBox);
        EXPECT_STREQ(menu.BoxText(), c.text);
        // Nothing is written while the question is open; the writes wait for the answer.
        EXPECT_TRUE(menu.events.empty());
        Answer(menu, c.answer);
        EXPECT_EQ(menu.events, c.events) << c.inGame << yes;
        EXPECT_EQ(menu.Quitting(), yes);
        EXPECT_EQ(DisplaySettings::Get().resolutionWidth, 1280);
        EXPECT_EQ(menu.AppliedIndex(), 1);
        if (!yes) {
            EXPECT_EQ(menu.CurrentMode(), OptionsMenu::kMode_Normal);
        }
        // After the restart request the screen does nothing more.
        menu.UpdateState();
        // The extra update brings no new answer, so the list must stay as it was after No as well
        // as after Yes.
        EXPECT_EQ(menu.events, c.events);
    }
}

TEST_F(OptionsMenuTest, LeavingWithUnappliedChangesAsksFirst) {
    struct Case {
        int32_t button;
        int32_t answer;
        int8_t modeAfter;
        uint8_t requested; // 0: no request
        int32_t saves;
    };
    // No keeps the screen and its pending change. Yes to Back leaves for the file select without a
    // save. Yes to Controls puts the mode back to 0, saves once and requests the controls state,
    // while the menu's own mode reads normal.
    const Case cases[] = {
        {OptionsMenu::kBack, qzUIMessageBox::kResult_No, OptionsMenu::kMode_Normal, 0, 0},
        {OptionsMenu::kBack, qzUIMessageBox::kResult_Yes, OptionsMenu::kMode_Leaving, OptionsMenu::kFileSelectState, 0},
        {OptionsMenu::kControls, qzUIMessageBox::kResult_Yes, OptionsMenu::kMode_Normal, OptionsMenu::kControlsState, 1},
    };
    for (const Case& c : cases) {
        GameStateStack::Get().Reset();
        RecordingOptionsMenu menu;
        // The exit length is counted from the fully shown position, so the slide in has to be over
        // before the button is pressed.
        menu_test::SlideInFully(menu);
        menu.OnNodePressed(OptionsMenu::kMode, OptionsMenu::kTriggerRight, true);
        menu.UpdateState();
        menu.OnButton(c.button);
        EXPECT_EQ(menu.CurrentMode(), OptionsMenu::kMode_LeaveBox);
        EXPECT_STREQ(menu.BoxText(), "You have unapplied changes, \nare you sure you want to \nleave this screen?");
        Answer(menu, c.answer);
        EXPECT_EQ(menu.CurrentMode(), c.modeAfter) << c.button << c.answer;
        if (c.button == OptionsMenu::kControls) {
            EXPECT_EQ(menu.DisplayMode(), 0) << "reverted";
        }
        // A result of 0 means that no exit took place, as after No. The empty list checks no
        // positions on the way, only the length.
        EXPECT_EQ(menu_test::FollowExit(menu, {}), c.requested ? 49 : 0);
        if (c.requested) {
            EXPECT_EQ(GameData::Get().Location().stateNumber, c.requested);
        }
        EXPECT_EQ(menu.saves, c.saves);
    }
}

TEST_F(OptionsMenuTest, InGameTheControlsOpenInsideAndNothingIsSaved) {
    RecordingOptionsMenu menu(true);
    menu.OnButton(OptionsMenu::kControls);
    EXPECT_EQ(menu.CurrentMode(), OptionsMenu::kMode_Controls);
    ASSERT_NE(menu.Controls(), nullptr);
    EXPECT_TRUE(menu.Controls()->Embedded());
    EXPECT_FALSE(menu.SlidersShown());
    // An update with the controls still open must keep them.
    menu.UpdateState();
    ASSERT_NE(menu.Controls(), nullptr);
    menu.Controls()->OnButton(ConfigMenu::kBack); // no changes: it closes at once
    EXPECT_TRUE(menu.Controls()->Closed());
    // The options notice the closed controls in their next update and drop them there, so a
    // pointer from Controls() must not be kept across it.
    menu.UpdateState();
    EXPECT_EQ(menu.Controls(), nullptr);
    EXPECT_EQ(menu.CurrentMode(), OptionsMenu::kMode_Normal);
    EXPECT_TRUE(menu.SlidersShown());

    menu.OnNodePressed(OptionsMenu::kMode, OptionsMenu::kTriggerRight, true);
    menu.UpdateState();
    menu.OnButton(OptionsMenu::kApply);
    // The mode is applied in-game without a save, and the update that follows finds nothing left
    // to apply.
    EXPECT_EQ(menu.saves, 0);
    menu.UpdateState();
    EXPECT_FALSE(menu.ApplyEnabled());
    menu.OnButton(OptionsMenu::kBack);
    EXPECT_TRUE(menu.Closed());
    EXPECT_EQ(menu_test::FollowExit(menu, {}), 0) << "in-game the pause menu takes over";
}

// From the fully shown screen the back leaves for the file select on the 49th frame, when the slowest
// records are off. Positions by the slide rule: 21 a frame while a fifth of the way left is more, a
// fifth of it once that is less.
TEST_F(OptionsMenuTest, TheExitLastsAsLongAsTheSlideTableTakesToGoOff) {
    RecordingOptionsMenu menu;
    menu_test::SlideInFully(menu);
    menu.OnButton(OptionsMenu::kBack);
    const int32_t out = MenuSlideRecord::kState_SlidingOut, off = MenuSlideRecord::kState_Off;
    // Each entry gives a frame, a record, its x and y, and its state. Record 6 stands at 288 + 29
    // * 21 = 897 on frame 30. Then 103 are left to 1000, a fifth is 20.6, and the steps begin to
    // shrink. Record 11 has 89 left at 251, so its next step is 17.8 and gives 268.8.
    const std::vector<menu_test::SlideAt> checks = {
        {1, 6, 928, 288, out},      // one frame of delay
        {2, 6, 928, 309, out},      // then 21 down
        {30, 6, 928, 897, out},     // 29 frames of 21
        {49, 6, 928, 1000, off},
        {2, 11, 267, 251, out},     // 89 left: a fifth is less than 21
        {3, 11, 267, 268.8f, out},
        {20, 2, -105, -4, out},     // 15 frames of delay, then five of 21 to the left
        {49, 2, -420, -4, off},
    };
    EXPECT_EQ(menu_test::FollowExit(menu, checks), 49);
    EXPECT_EQ(GameData::Get().Location().stateNumber, OptionsMenu::kFileSelectState);
}

} // namespace
