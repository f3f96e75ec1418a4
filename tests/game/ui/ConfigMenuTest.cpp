/*
 * Drives a real ConfigMenu through its buttons and frame updates and checks the key and pad
 * bindings it edits, the labels it shows, the sounds and saves it asks for, and its slides. The
 * first tests call static naming and conflict rules without building a menu. The rest use a
 * fixture in which hand-set controller state passes through a qzInputMap, which the menu reaches
 * through a query, so the map must be updated before the menu sees a press. Settings, game data,
 * the state stack, the message box result and the cool-down are shared state that outlives a menu,
 * so the fixture puts them back before each test.
 */
#include "game/ui/ConfigMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/input/qzControllerManager.h"
#include "engine/input/qzInputMap.h"
#include "engine/ui/qzUIMessageBox.h"
#include "engine/ui/qzUIRoot.h"
#include "game/gfx/GuiElement.h"
#include "game/progress/GameData.h"
#include "game/progress/GameSettingsManager.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "tests/game/ui/MenuSlideSupport.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
// These are action numbers, which index kDefaultControls and the menu's working codes. They are
// not screen rows; RowOf converts them.
constexpr uint32_t kJump = 7, kAttack = 0, kCancel = 1, kInteract = 5, kUp = 12, kLeft = 8;

// Searches kRowActions for the row that shows an action. An action missing from the table also
// gives 0, the same as a match in the first row, so pass only actions that have a row.
uint32_t RowOf(uint32_t action) {
    for (uint32_t row = 0; row < ConfigMenu::kActions; ++row)
        if (ConfigMenu::kRowActions[row] == action) return row;
    return 0;
}

// Records the sounds and saves instead of playing and writing them.
class RecordingConfigMenu : public ConfigMenu {
public:
    using ConfigMenu::ConfigMenu;
    // Kept in call order, so back() is the latest sound and comparing the whole list also proves
    // that no extra sound was asked for.
    std::vector<int32_t> sounds;
    int32_t saves = 0;

protected:
    void PlaySound(int32_t id) override { sounds.push_back(id); }
    void SaveGameData() override { ++saves; }
};

// The query handed to SetMapQuery captures nothing, so it finds the running test's map through
// this global.
qzInputMap* g_map = nullptr;

// The settings hold the built-in controls as both current and default bindings; the first player's map
// is a real one fed by a controller manager set by hand.
class ConfigMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        map = std::make_unique<qzInputMap>(0, nullptr, &controllers);
        map->Update(kStep);
        g_map = map.get();
        ConfigMenu::SetMapQuery([] { return g_map; });
        // The cool-down is static, so time left over from a capture in an earlier test would
        // otherwise run on into this one.
        ConfigMenu::CoolDown() = 0.0f;
        GameSettingsManager& settings = GameSettingsManager::Instance();
        // Settings arrays are indexed by slot, not by action: slot i belongs to action
        // kBindableActions[i], and the defaults table is looked up with that action.
        for (uint32_t i = 0; i < GameSettingsManager::kBindableCount; ++i) {
            const qzControlsBinding& binding = kDefaultControls[GameSettingsManager::kBindableActions[i]];
            settings.keys[i] = settings.defaultKeys[i] = binding.key;
            settings.padCodes[i] = settings.defaultPadCodes[i] = binding.padButton;
        }
        GameStateStack::Get().Reset();
        GameData::Get().MakeFresh();
        GameTick::Get().newlyPressed = 0;
        // A Yes or No left by an earlier test would otherwise still be there when a menu opens its
        // box.
        qzUIMessageBox::result = qzUIMessageBox::kResult_Pending;
    }
    // Runs before the fixture's members are destroyed, so the query and the global are dropped
    // while the map still exists and no stale pointer stays behind.
    void TearDown() override {
        ConfigMenu::SetMapQuery(nullptr);
        g_map = nullptr;
        GameStateStack::Get().Reset();
    }

    // Presses a row, then lets the map take a key (or a pad button) on the next frames.
    void Bind(RecordingConfigMenu& menu, uint32_t action, int32_t code, bool key = true) {
        // Row buttons are numbered by row, so the action is converted first.
        menu.OnButton(int32_t(RowOf(action)));
        menu.UpdateState(); // waiting, nothing captured yet
        if (key)
            controllers.PressKey(uint8_t(code));
        else
            controllers.buttons[0][code] = 1.0f;
        // The map has to read the controllers before the menu's update, because the menu takes the
        // captured code from the map.
        map->Update(kStep);
        menu.UpdateState();
        // Releases everything and lets the map see the release, so this press does not count as
        // held when the next bind starts. The menu itself is not updated again, which leaves a
        // fresh cool-down untouched.
        controllers.ClearKeys();
        std::fill(std::begin(controllers.buttons[0]), std::end(controllers.buttons[0]), 0.0f);
        map->Update(kStep);
    }

    static uint8_t DefaultKey(uint32_t action) { return kDefaultControls[action].key; }
    static uint32_t DefaultPad(uint32_t action) { return kDefaultControls[action].padButton; }

    // Declared before the map, which is given its address: members are destroyed in reverse order,
    // so the controllers outlive the map.
    qzControllerManager controllers;
    std::unique_ptr<qzInputMap> map;
};

TEST(ConfigMenuNames, KeyAndButtonNames) {
    // Codes without a name fall back to x and two upper-case hex digits: 136 is 0x88 and gives
    // "x88". The trailing space in "NUMPAD Sep " is part of the expected name.
    const std::map<uint32_t, std::string> keys = {
        {0, "x00"},      {7, "x07"},        {255, "xFF"},   {136, "x88"},        {13, "RETURN"},
        {48, "0"},       {57, "9"},         {65, "A"},      {90, "Z"},           {96, "NUMPAD 0"},
        {105, "NUMPAD 9"}, {108, "NUMPAD Sep "}, {112, "F1"}, {135, "F24"},     {220, "\\"},
        {222, "\""},     {33, "PAGE UP"},   {254, "OEM_CLEAR"}};
    for (const auto& [code, name] : keys) EXPECT_EQ(ConfigMenu::KeyName(code), name) << code;
    EXPECT_STREQ(ConfigMenu::PadButtonName(0), "UP");
    EXPECT_STREQ(ConfigMenu::PadButtonName(6), "A");
    EXPECT_STREQ(ConfigMenu::PadButtonName(17), "R_STICK");
    EXPECT_STREQ(ConfigMenu::ActionName(11), "PAUSE/SKIP");
}

TEST(ConfigMenuNames, LabelRule) {
    struct Case {
        ConfigMenu::Label label;
        const char* text;
        uint32_t colour;
    };
    // Zero means different things on the two sides: key 0 is unbound, but pad code 0 is the real
    // button UP. Pad names end at 17, and 18 and 40 both read as unbound.
    const Case cases[] = {
        {ConfigMenu::KeyLabel(0), "NO BINDING!", ConfigMenu::kRed},
        {ConfigMenu::KeyLabel(75), "K", ConfigMenu::kWhite},
        {ConfigMenu::PadLabel(18), "NO BINDING!", ConfigMenu::kRed},
        {ConfigMenu::PadLabel(40), "NO BINDING!", ConfigMenu::kRed},
        {ConfigMenu::PadLabel(0), "UP", ConfigMenu::kWhite},
        {ConfigMenu::PadLabel(17), "R_STICK", ConfigMenu::kWhite},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.label.text, c.text);
        EXPECT_EQ(c.label.colour, c.colour) << c.text;
    }
}

// Each case binds one action to a code starting from the built-in keys; every action not listed keeps
// its key.
TEST(ConfigMenuConflicts, CollidingBindingsAreUnboundByTheRules) {
    struct Case {
        const char* what;
        uint32_t action;
        uint32_t code;
        std::map<uint32_t, uint32_t> changed; // action -> key afterwards
    };
    // The built-in keys in play are 88 for attack, 8 for cancel, 38 for up and 32 for interact.
    // The action being bound wins and the other drops to 0, except that cancel may join attack on
    // 88. That exception runs one way: attack moved onto 8 does unbind cancel.
    const Case cases[] = {
        {"jump on attack's key", kJump, 88, {{kJump, 88}, {kAttack, 0}}},
        {"cancel shares attack's key", kCancel, 88, {{kCancel, 88}}},
        {"cancel on up's key", kCancel, 38, {{kCancel, 38}, {kUp, 0}}},
        {"cancel on interact's key", kCancel, 32, {{kCancel, 32}, {kInteract, 0}}},
        {"interact on up's key", kInteract, 38, {{kInteract, 38}, {kUp, 0}}},
        {"up on cancel's key", kUp, 8, {{kUp, 8}, {kCancel, 0}}},
        {"attack on cancel's key", kAttack, 8, {{kAttack, 8}, {kCancel, 0}}},
        {"a row on its own key", kAttack, 88, {}},
        {"a free key", kJump, 75, {{kJump, 75}}},
    };
    for (const Case& c : cases) {
        // Filled again for each case, so one case's unbound actions do not carry over into the
        // next.
        uint32_t codes[ConfigMenu::kActions];
        for (uint32_t a = 0; a < ConfigMenu::kActions; ++a) codes[a] = kDefaultControls[a].key;
        ConfigMenu::ResolveBinding(codes, c.action, c.code, 0);
        for (uint32_t a = 0; a < ConfigMenu::kActions; ++a) {
            const auto it = c.changed.find(a);
            EXPECT_EQ(codes[a], it == c.changed.end() ? kDefaultControls[a].key : it->second)
                << c.what << ", action " << ConfigMenu::ActionName(a);
        }
    }
}

TEST_F(ConfigMenuTest, ATakenKeyUnbindsTheOtherRowAndKeepsApplyOffUntilEveryActionIsBound) {
    RecordingConfigMenu menu;
    // Apply needs both a change and a code for every action. Here nothing has changed yet; after
    // the first bind there is a change, but attack has no key.
    EXPECT_FALSE(menu.ApplyEnabled());
    Bind(menu, kJump, 88);
    EXPECT_EQ(menu.CaptureStateValue(), ConfigMenu::kCapture_Idle);
    EXPECT_EQ(menu.KeyLabelOfRow(RowOf(kJump)), (ConfigMenu::Label{"X", ConfigMenu::kWhite}));
    EXPECT_EQ(menu.KeyLabelOfRow(RowOf(kAttack)), (ConfigMenu::Label{"NO BINDING!", ConfigMenu::kRed}));
    EXPECT_EQ(menu.PadLabelOfRow(RowOf(kAttack)).text, "X") << "the pad side is untouched";
    EXPECT_FALSE(menu.ApplyEnabled());
    // While Apply is off, moving down from the last row skips it and lands on Default.
    EXPECT_EQ(menu.LastRowDownLink(), ConfigMenu::kDefault);
    // 94 comes from pressing the row and 109 from the captured key.
    EXPECT_EQ(menu.sounds, (std::vector<int32_t>{94, 109}));

    // 75 is a free key, so this bind takes nothing from another row and completes the set.
    Bind(menu, kAttack, 75);
    EXPECT_TRUE(menu.ApplyEnabled());
    EXPECT_EQ(menu.LastRowDownLink(), ConfigMenu::kApply);
    EXPECT_EQ(map->Key(kJump), DefaultKey(kJump)) << "nothing reaches the map before apply";
}

TEST_F(ConfigMenuTest, APadButtonUnbindsOnlyOnTheControllerSide) {
    RecordingConfigMenu menu;
    Bind(menu, kLeft, int32_t(DefaultPad(kInteract)), false);
    EXPECT_EQ(menu.WorkingPad(kLeft), DefaultPad(kInteract));
    // An unbound pad action holds kNoButton rather than 0, since 0 would mean UP.
    EXPECT_EQ(menu.WorkingPad(kInteract), ConfigMenu::kNoButton);
    EXPECT_EQ(menu.WorkingKey(kInteract), DefaultKey(kInteract));
    EXPECT_EQ(menu.PadLabelOfRow(RowOf(kInteract)).colour, ConfigMenu::kRed);
    EXPECT_EQ(menu.KeyLabelOfRow(RowOf(kInteract)).text, "SPACE");
}

TEST_F(ConfigMenuTest, RebindingARowToItsOwnKeyPlaysTheSoundAndLeavesApplyOff) {
    RecordingConfigMenu menu;
    Bind(menu, kAttack, DefaultKey(kAttack));
    EXPECT_EQ(menu.sounds.back(), 109);
    // The capture succeeds and sounds like any other, but the working codes end up equal to the
    // starting ones, so there is no change to apply.
    EXPECT_FALSE(menu.ApplyEnabled());
    for (uint32_t row = 0; row < ConfigMenu::kActions; ++row)
        EXPECT_EQ(menu.KeyLabelOfRow(row), ConfigMenu::KeyLabel(DefaultKey(ConfigMenu::kRowActions[row]))) << row;
}

TEST_F(ConfigMenuTest, EscapeWhileWaitingRestoresTheRowsLabels) {
    RecordingConfigMenu menu;
    // With the key gone and the pad button kept, the row's two labels differ. Escape must
    // therefore bring back the row's working state, not the built-in names.
    Bind(menu, kJump, 88); // attack loses its key
    const uint32_t row = RowOf(kAttack);
    menu.OnButton(int32_t(row));
    EXPECT_EQ(menu.CaptureStateValue(), ConfigMenu::kCapture_Waiting);
    EXPECT_EQ(menu.KeyLabelOfRow(row), ConfigMenu::KeyPrompt());
    EXPECT_EQ(menu.PadLabelOfRow(row), ConfigMenu::PadPrompt());
    // UI input is off while a row waits for its new code.
    EXPECT_EQ(qzUIRoot::Get().inputEnabled, 0);
    controllers.PressKey(ConfigMenu::kEscape);
    map->Update(kStep);
    menu.UpdateState();
    EXPECT_EQ(menu.CaptureStateValue(), ConfigMenu::kCapture_Idle);
    EXPECT_EQ(menu.KeyLabelOfRow(row), (ConfigMenu::Label{"NO BINDING!", ConfigMenu::kRed}));
    EXPECT_EQ(menu.PadLabelOfRow(row), (ConfigMenu::Label{"X", ConfigMenu::kWhite}));
    EXPECT_EQ(menu.WorkingKey(kAttack), 0) << "Escape is never bound";
    EXPECT_EQ(menu.sounds.back(), 91);
}

TEST_F(ConfigMenuTest, ApplyReachesTheSettingsAndTheMapSoTheNewKeyActsNextTick) {
    struct Case {
        bool embedded;
        int32_t saves;
    };
    // The standalone menu saves on Apply; the embedded one updates the settings and the map but
    // does not save.
    for (const Case c : {Case{false, 1}, Case{true, 0}}) {
        RecordingConfigMenu menu(c.embedded);
        Bind(menu, kJump, 75);
        ASSERT_TRUE(menu.ApplyEnabled()) << c.embedded;
        menu.OnButton(ConfigMenu::kApply);
        EXPECT_FALSE(menu.ApplyEnabled());
        EXPECT_EQ(menu.saves, c.saves) << c.embedded;
        EXPECT_EQ(map->Key(kJump), 75);
        const GameSettingsManager& settings = GameSettingsManager::Instance();
        // Finds jump's slot, since the settings are not indexed by action.
        for (uint32_t i = 0; i < GameSettingsManager::kBindableCount; ++i)
            if (GameSettingsManager::kBindableActions[i] == kJump) {
                EXPECT_EQ(settings.keys[i], 75);
            }
        controllers.PressKey(75);
        map->SetMode(qzInputMap::kMode_Keyboard);
        map->Update(kStep);
        EXPECT_NE(map->GetActionPressed(kJump), 0.0f) << c.embedded;
        controllers.ClearKeys();
        map->Update(kStep);
        // Back to the built-in key for the next case.
        Bind(menu, kJump, DefaultKey(kJump));
        // Apply has changed the settings and the map, which outlive this menu. Without this second
        // Apply the next case would start with jump already on 75, binding 75 would change
        // nothing, and the ApplyEnabled assertion would fail.
        menu.OnButton(ConfigMenu::kApply);
    }
}

TEST_F(ConfigMenuTest, DefaultsAnsweredYesReachTheMapAtOnceAndSave) {
    RecordingConfigMenu menu;
    // Changes the map behind the menu's back, so the reset has to write the map itself and not
    // just restore the working codes.
    map->SetKey(kJump, 75);
    Bind(menu, kAttack, 76);
    menu.OnButton(ConfigMenu::kDefault);
    EXPECT_EQ(menu.CaptureStateValue(), ConfigMenu::kCapture_DefaultBox);
    EXPECT_STREQ(menu.BoxText(), "Reset to default\n controls?");
    menu.UpdateState();
    EXPECT_EQ(menu.CaptureStateValue(), ConfigMenu::kCapture_DefaultBox) << "no answer yet";
    qzUIMessageBox::result = qzUIMessageBox::kResult_Yes;
    menu.UpdateState();
    EXPECT_EQ(menu.CaptureStateValue(), ConfigMenu::kCapture_Idle);
    EXPECT_EQ(menu.sounds.back(), 174);
    EXPECT_EQ(menu.saves, 1);
    // The defaults are already in force without a press of Apply, so nothing is left to apply.
    EXPECT_FALSE(menu.ApplyEnabled());
    for (uint32_t action = 0; action < ConfigMenu::kActions; ++action) {
        EXPECT_EQ(map->Key(action), DefaultKey(action)) << action;
        EXPECT_EQ(map->PadButton(action), DefaultPad(action)) << action;
        EXPECT_EQ(menu.WorkingKey(action), DefaultKey(action)) << action;
    }
    EXPECT_EQ(menu.KeyLabelOfRow(RowOf(kAttack)).text, "X");
}

TEST_F(ConfigMenuTest, BackWithChangesAsksAndYesLeavesWithoutApplying) {
    struct Case {
        bool embedded;
        int32_t answer;
        bool leaves;
    };
    const Case cases[] = {{false, qzUIMessageBox::kResult_Yes, true},
                          {true, qzUIMessageBox::kResult_Yes, true},
                          {false, qzUIMessageBox::kResult_No, false}};
    for (const Case& c : cases) {
        // A standalone case that leaves requests the options state, so the stack is cleared before
        // the next menu is built.
        GameStateStack::Get().Reset();
        RecordingConfigMenu menu(c.embedded);
        menu_test::SlideInFully(menu);
        Bind(menu, kJump, 75);
        menu.OnButton(ConfigMenu::kBack);
        EXPECT_EQ(menu.CaptureStateValue(), ConfigMenu::kCapture_CancelBox);
        EXPECT_STREQ(menu.BoxText(), "Cancel changes?");
        qzUIMessageBox::result = c.answer;
        menu.UpdateState();
        EXPECT_EQ(menu.Choice() == ConfigMenu::kChoiceLeaving, c.leaves) << c.embedded << c.answer;
        // Closed is how the embedded menu reports leaving; the standalone one stays unclosed and
        // requests a state instead.
        EXPECT_EQ(menu.Closed(), c.leaves && c.embedded);
        EXPECT_EQ(map->Key(kJump), DefaultKey(kJump)) << "the working codes are dropped";
        if (!c.leaves) {
            EXPECT_EQ(menu.CaptureStateValue(), ConfigMenu::kCapture_Idle);
            EXPECT_EQ(menu.sounds.back(), 94);
            // Answering No keeps the working codes, so the new jump key can still be applied.
            EXPECT_TRUE(menu.ApplyEnabled());
            continue;
        }
        EXPECT_EQ(menu.sounds.back(), 91);
        // Standalone, the options menu is requested once every slide is off; embedded, nothing is.
        EXPECT_EQ(menu_test::FollowExit(menu, {}), c.embedded ? 0 : 81);
        if (!c.embedded) {
            EXPECT_EQ(GameData::Get().Location().stateNumber, ConfigMenu::kOptionsState);
        }
    }
}

TEST_F(ConfigMenuTest, BackWithoutChangesLeavesAtOnceAndLeavingIgnoresFurtherButtons) {
    RecordingConfigMenu menu;
    GameTick::Get().newlyPressed = ConfigMenu::kBackBit;
    menu.UpdateState();
    EXPECT_EQ(menu.Choice(), 0) << "the back bit waits for the input delay";
    // Cleared so that the delay passes with no button down; the press after these 20 frames is
    // then a new one that counts.
    GameTick::Get().newlyPressed = 0;
    for (int frame = 0; frame < 20; ++frame) menu.UpdateState();
    GameTick::Get().newlyPressed = ConfigMenu::kBackBit;
    menu.UpdateState();
    EXPECT_EQ(menu.Choice(), ConfigMenu::kChoiceLeaving);
    // A single 91 shows that the early press was dropped without a sound.
    EXPECT_EQ(menu.sounds, (std::vector<int32_t>{91}));
    menu.OnButton(0);
    EXPECT_EQ(menu.CaptureStateValue(), ConfigMenu::kCapture_Idle);
}

TEST_F(ConfigMenuTest, TheCoolDownGivesInputBackOnlyOnTheFrameItRunsOut) {
    RecordingConfigMenu menu;
    // Runs well past the input delay first, so the frames counted below measure the cool-down
    // alone.
    for (int frame = 0; frame < 30; ++frame) menu.UpdateState();
    Bind(menu, kJump, 75);
    // Bind does no menu update after the capture, so the full cool-down is still left.
    EXPECT_FLOAT_EQ(ConfigMenu::CoolDown(), ConfigMenu::kCaptureCoolDown);
    EXPECT_EQ(qzUIRoot::Get().inputEnabled, 0);
    int32_t frames = 0;
    // The limit of 100 ends the loop if input is not given back, and the count below then fails.
    while (qzUIRoot::Get().inputEnabled == 0 && frames < 100) {
        menu.UpdateState();
        ++frames;
    }
    // 0.33 x 60 is 19.8, so the time runs out during the 20th update.
    EXPECT_EQ(frames, 20); // 0.33 s at 60 frames a second
    // Switched off by hand, so a further write by the menu would show.
    qzUIRoot::Get().inputEnabled = 0;
    menu.UpdateState();
    EXPECT_EQ(qzUIRoot::Get().inputEnabled, 0) << "not set again every frame";
    // The UI root is shared with other tests, so input is turned back on.
    qzUIRoot::Get().inputEnabled = 1;
}

// From the fully shown screen the rows leave bottom first and the top row, waiting longest, is the last
// record off: the request comes on the 81st frame. Positions by the slide rule: 21 a frame while a fifth
// of the way left is more, a fifth of it once that is less.
TEST_F(ConfigMenuTest, TheExitLastsAsLongAsTheSlideTableTakesToGoOff) {
    RecordingConfigMenu menu;
    menu_test::SlideInFully(menu);
    for (size_t i = 0; i < ConfigMenu::kSlideCount; ++i) {
        EXPECT_FLOAT_EQ(menu.Slides()[i].x, ConfigMenu::kSlideTable[i].onX) << i;
        EXPECT_FLOAT_EQ(menu.Slides()[i].y, ConfigMenu::kSlideTable[i].onY) << i;
    }
    menu.OnButton(ConfigMenu::kBack);
    const int32_t out = MenuSlideRecord::kState_SlidingOut, off = MenuSlideRecord::kState_Off;
    // Each entry gives the frame, the record, its x and y, and its state. The 81 frames come from
    // record 11: after 25 frames of delay it has 883 to go, from 117 to 1000. 38 steps of 21 leave
    // 85 at frame 63, and the shrinking steps take the last 18 frames.
    const std::vector<menu_test::SlideAt> checks = {
        {1, 0, 5, -32, out},      // one frame of delay
        {2, 0, -16, -32, out},    // then 21 to the left
        {3, 0, -37, -32, out},
        {20, 2, -105, -4, out},   // 15 frames of delay, then five of 21
        {2, 23, 256, 281, out},   // the last row's key column: one frame of delay, from 13 x 11 + 117
        {20, 23, 256, 659, out},  // 19 frames of 21
        {2, 36, 632, 855, out},   // the last row's next column, from 13 x 55 + 119
        {25, 11, 256, 117, out},  // the top row waits 25 frames
        {30, 11, 256, 222, out},  // then five of 21
        {30, 24, 632, 224, out},
        {81, 11, 256, 1000, off},
        {81, 63, 0, 0, off},
    };
    EXPECT_EQ(menu_test::FollowExit(menu, checks), 81);
    EXPECT_EQ(GameData::Get().Location().stateNumber, ConfigMenu::kOptionsState);
}

// The records carry no widget on this screen, but one given to a record is placed where it stands.
TEST_F(ConfigMenuTest, AWidgetGivenToARecordFollowsIt) {
    RecordingConfigMenu menu;
    GuiElement widget;
    menu.Slide(11).follower = &widget; // the top row's key column, one frame of delay
    menu.UpdateState();
    EXPECT_EQ(widget.y, 0) << "not moved during the delay";
    menu.UpdateState();
    EXPECT_EQ(widget.x, 256);
    // The record starts from its off position at y 1000, so the first step up puts the widget at
    // 979.
    EXPECT_EQ(widget.y, 1000 - 21);
    menu_test::SlideInFully(menu);
    EXPECT_EQ(widget.y, 117);
}

} // namespace
