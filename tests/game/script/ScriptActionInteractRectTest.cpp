/*
 * Checks the action made from type 212 records, which starts another script when the player
 * presses a button inside a rect of the layer's table. A shared level class writes the layer
 * bytes, places the player and starts the machine. Each test then sets the pressed buttons in the
 * global GameTick, calls the machine's Update and reads three results: the action's status, the
 * buttons left over and the number of scripts. The buttons must be set before the Update that is
 * meant to see them.
 */
#include "game/script/ScriptActionInteractRect.h"

#include <gtest/gtest.h>

#include "tests/game/script/ScriptTestSupport.h"
#include "tests/support/LogCapture.h"

namespace script_action_interact_rect_test {

using namespace script_test;

// An accepted press removes Interact and Jump but not Left, so the leftover value tells the
// outcomes apart: Left alone after a start, all three after a refusal.
constexpr uint16_t kPressed = kButton_Interact | kButton_Jump | kButton_Left;

// The playfield: a 212 on rect p1 starting script 10, after it a running action; rects 0 (0..99),
// 1 (200..210, 50..60) and 2 the single pixel (150, 150). Script 10 holds a running action.
class InteractRectLevel {
public:
    // Everything the scripts need, from layers and script files to dialogue and player, is in
    // place before Start builds the actions.
    explicit InteractRectLevel(uint8_t rect) {
        qzLayerWriter main(1, 1);
        main.AddActionRecord(ScriptActionInteractRect::kType, 0, rect, 10);
        // This action keeps the first script alive once the 212 is done, so the action pointer can
        // still be read and the script still counts.
        AddFake(main, {0, 'a', 1});
        main.AddScriptRect(0, 0, 99, 99);
        main.AddScriptRect(200, 50, 210, 60);
        main.AddScriptRect(150, 150, 150, 150);
        layer = level.AddPlayfield("cave_pf_1.lyr", main.Write());
        other = level.AddPlayfield("cave_pf_1_s1.lyr", FakeLayer({{0, 'o', 1}}).Write());
        level.AddFile("cave_pf_1_s10.lyr", FakeLayer({{0, 'n', 1}}).Write());
        dialogue = new TestDialogue(level.env.get());
        // The environment owns the dialogue from here on; the raw pointer is kept so that a test
        // can flip its idle flag.
        level.env->dialogue.reset(dialogue);
        level.PlacePlayer(layer, 50, 50);
        // State 2 lets a press through; the case table below uses 27 for a state that refuses it.
        level.env->player->form->state = 2;
        machine = &level.Start();
        // The cast is unchecked and relies on the 212 being the first record written.
        action = static_cast<ScriptActionInteractRect*>(ActionAt(*machine, 0, 0));
    }
    // The raw pointers below refer to objects of this level and must not be used after it is gone.
    ScriptLevel level;
    GameLayer* layer = nullptr;
    GameLayer* other = nullptr;
    TestDialogue* dialogue = nullptr;
    ScriptMachine* machine = nullptr;
    ScriptActionInteractRect* action = nullptr;
};

class InteractRectTest : public ::testing::Test, public InteractRectLevel {
protected:
    InteractRectTest() : InteractRectLevel(0) {}
};

class InteractRectPixelTest : public ::testing::Test, public InteractRectLevel {
protected:
    // Rect 2 does not hold the starting position (50, 50), so nothing can fire until the test
    // moves the player.
    InteractRectPixelTest() : InteractRectLevel(2) {}
};

TEST_F(InteractRectTest, ThePressInsideTheRectStartsTheScriptOnceAndIsTaken) {
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->runsEverywhere, 0);
    machine->Update();
    EXPECT_EQ(action->GetStatus(), ScriptAction::kStatus_Running) << "no press";
    GameTick::Get().newlyPressed = kPressed;
    machine->Update();
    EXPECT_EQ(GameTick::Get().newlyPressed, kButton_Left) << "the press is taken";
    EXPECT_EQ(action->state, ScriptAction::kState_Done);
    ASSERT_NE(machine->slots[1], nullptr) << "script 10 took the free slot after the playfields'";
    EXPECT_EQ(machine->ScriptCount(), 3u);
    GameTick::Get().newlyPressed = kPressed;
    machine->Update();
    EXPECT_EQ(GameTick::Get().newlyPressed, kPressed) << "done: later presses are left alone";
    EXPECT_EQ(machine->ScriptCount(), 3u);
}

// Everything else a press needs: inside, no conversation, and a heroine who may interact.
TEST(InteractRectCasesTest, NoStartWithoutAllConditions) {
    // Position (99, 99) is the last pixel inside rect 0 and x = 100 the first outside. Expected 4
    // is the status of an accepted press, 1 that of an action still waiting.
    const struct {
        const char* name;
        int32_t x, y;
        bool idle, control;
        uint8_t state;
        uint16_t expected;
    } cases[] = {
        {"inside", 99, 99, true, true, 2, 4},
        {"outside", 100, 50, true, true, 2, 1},
        {"conversation shown", 50, 50, false, true, 2, 1},
        {"no control", 50, 50, true, false, 2, 1},
        {"attacking", 50, 50, true, true, 27, 1},
    };
    for (const auto& c : cases) {
        // A fresh level for each case, because an action that has fired is done and ignores later
        // presses.
        InteractRectLevel t(0);
        t.level.PlacePlayer(t.layer, c.x, c.y);
        t.level.env->player->form->state = c.state;
        t.dialogue->idle = c.idle;
        t.level.env->player->SetControlEnabled(c.control);
        GameTick::Get().newlyPressed = kPressed;
        t.machine->Update();
        EXPECT_EQ(t.action->GetStatus(), c.expected) << c.name;
        const uint16_t left = c.expected == 4 ? uint16_t(kButton_Left) : kPressed;
        EXPECT_EQ(GameTick::Get().newlyPressed, left) << c.name << ": a refused press is left for others";
    }
}

TEST_F(InteractRectPixelTest, ASinglePixelRectFiresOnlyOnThatPixel) {
    // The pixel that fires comes last: the level is shared by all four positions, and a start
    // would finish the action.
    for (const auto& [x, y, fires] : {std::tuple{149, 150, false}, std::tuple{150, 151, false},
                                      std::tuple{151, 150, false}, std::tuple{150, 150, true}}) {
        level.PlacePlayer(layer, x, y);
        GameTick::Get().newlyPressed = kPressed;
        machine->Update();
        EXPECT_EQ(action->GetStatus() == ScriptAction::kStatus_StartScript, fires) << x << "," << y;
    }
    EXPECT_EQ(machine->ScriptCount(), 3u);
}

TEST_F(InteractRectTest, OnAnotherLayerItReportsItsLastStatusAndLeavesThePress) {
    level.PlacePlayer(other, 50, 50);
    GameTick::Get().newlyPressed = kPressed;
    machine->Update();
    EXPECT_EQ(action->GetStatus(), ScriptAction::kStatus_Running);
    EXPECT_EQ(GameTick::Get().newlyPressed, kPressed);
    EXPECT_EQ(machine->ScriptCount(), 2u);
    // Nothing took the press, so it is still set when the player comes back, and the next Update
    // starts script 10 without a new one.
    level.PlacePlayer(layer, 50, 50);
    machine->Update();
    EXPECT_EQ(machine->ScriptCount(), 3u);
}

TEST(InteractRectRefusedTest, ARectPastTheTableIsRefusedAndTheActionDoesNothing) {
    // The capture must exist before the level, since the refusal is logged while the level is
    // being built.
    LogCapture log;
    // The table holds rects 0 to 2, so 3 is the first index past its end.
    InteractRectLevel t(3);
    ScriptMachine* machine = t.machine;
    ScriptActionInteractRect* action = t.action;
    EXPECT_TRUE(log.Contains("rect 3 is not in the layer's table"));
    EXPECT_EQ(action->rectValid, 0);
    GameTick::Get().newlyPressed = kPressed;
    machine->Update();
    EXPECT_EQ(action->GetStatus(), ScriptAction::kStatus_Done);
    EXPECT_EQ(GameTick::Get().newlyPressed, kPressed);
    EXPECT_EQ(machine->ScriptCount(), 2u);
}

// A script loaded from a file reads its rects from the requester's layer, not from the file.
TEST(InteractRectFileTest, AFileScriptReadsTheRequestersRects) {
    ScriptLevel level;
    qzLayerWriter main(1, 1);
    // The fake reports status 4 with script 10, which makes the machine load that file on the
    // first Update.
    AddFake(main, {0, 'r', 4, kNoTarget, 0, 10});
    main.AddScriptRect(0, 0, 9, 9);
    main.AddScriptRect(200, 50, 210, 60);
    GameLayer* layer = level.AddPlayfield("cave_pf_1.lyr", main.Write());
    qzLayerWriter file(1, 1);
    file.AddActionRecord(ScriptActionInteractRect::kType, 0, 1, 11);
    // Both rects of the file differ from the playfield's rect 1, so reading the wrong table would
    // give left 0 instead of 200.
    file.AddScriptRect(0, 0, 1, 1);
    file.AddScriptRect(0, 0, 1, 1);
    level.AddFile("cave_pf_1_s10.lyr", file.Write());
    level.AddFile("cave_pf_1_s11.lyr", FakeLayer({{0, 'n', 1}}).Write());
    level.PlacePlayer(layer, 205, 55);
    level.env->player->form->state = 2;
    ScriptMachine& machine = level.Start();
    machine.Update();
    auto* action = static_cast<ScriptActionInteractRect*>(ActionAt(machine, 1, 0));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->rect.left, 200);
    EXPECT_EQ(action->rect.bottom, 60);
    GameTick::Get().newlyPressed = kButton_Interact;
    machine.Update();
    EXPECT_EQ(machine.ScriptCount(), 3u) << "script 11 started from the requester's rect";
    ASSERT_NE(machine.slots[2], nullptr);
    // Script 11 was requested by a script that came from a file, yet it still belongs to the
    // playfield's layer.
    EXPECT_EQ(machine.slots[2]->layer, layer);
}

} // namespace script_action_interact_rect_test
