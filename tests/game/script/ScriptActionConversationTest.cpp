#include "game/script/ScriptActionConversation.h"

#include <gtest/gtest.h>

#include "game/progress/AchievementTable.h"
#include "tests/game/script/ScriptTestSupport.h"
#include "tests/support/LogCapture.h"

namespace script_action_conversation_test {

using namespace script_test;

struct ConversationArgs {
    uint8_t autoAdvance = 0, yes = 0, no = 0;
    uint16_t conversation = 1000;
};

// A playfield whose key frame 0 holds a 184 (and the fakes given), with running actions in key frames
// 1-6 and 200.
class ConversationLevel {
public:
    explicit ConversationLevel(const ConversationArgs& args, const std::vector<FakeAct>& after = {}) {
        qzLayerWriter main(1, 1);
        main.AddActionRecord(ScriptActionConversation::kType, 0, args.autoAdvance, args.yes, args.no,
                             args.conversation);
        for (const FakeAct& f : after) AddFake(main, f);
        for (uint8_t k : {1, 2, 3, 4, 5, 6, 200}) AddFake(main, {k, char('0' + k % 10), 1});
        GameLayer* layer = level.AddPlayfield("cave_pf_1.lyr", main.Write());
        dialogue = new TestDialogue(level.env.get());
        level.env->dialogue.reset(dialogue);
        level.PlacePlayer(layer, 50, 50);
        machine = &level.Start();
        action = static_cast<ScriptActionConversation*>(ActionAt(*machine, 0, 0));
    }
    // Runs until the conversation was started, then closes it with answer.
    void Answer(uint8_t answer) {
        machine->Update();
        dialogue->finished = true;
        dialogue->answer = answer;
        machine->Update();
    }
    uint16_t KeyFrame() const { return machine->slots[0] ? machine->slots[0]->currentKeyFrame : 999; }

    ScriptLevel level;
    TestDialogue* dialogue = nullptr;
    ScriptMachine* machine = nullptr;
    ScriptActionConversation* action = nullptr;
};

TEST(ScriptActionConversationTest, StartsTheConversationAndWaitsForItToClose) {
    ConversationLevel t({0, 2, 3, 1234});
    ASSERT_NE(t.action, nullptr);
    EXPECT_EQ(t.action->GetJumpTarget(), ScriptActionConversation::kNoJump) << "255 after Start";
    for (int i = 0; i < 5; ++i) t.machine->Update();
    EXPECT_EQ(t.dialogue->started, std::vector<uint32_t>{1234});
    EXPECT_TRUE(t.dialogue->autoAdvance.empty()) << "by button";
    EXPECT_EQ(t.action->GetStatus(), ScriptAction::kStatus_Running);
    EXPECT_EQ(t.dialogue->scriptsRan, 5u) << "the dialogue hears every run of the scripts";
}

// The scripts read the signal before they tell the dialogue they ran, so an answer raised while the
// world was frozen (no script ran) still reaches the action.
TEST(ScriptActionConversationTest, TheScriptsReadTheSignalBeforeTheyReportTheirRun) {
    ConversationLevel t({0, 2, 3, 1000});
    t.machine->Update();
    t.dialogue->finished = true;
    t.dialogue->answer = 1;
    t.machine->Update();
    EXPECT_EQ(t.KeyFrame(), 2);
    EXPECT_FALSE(t.dialogue->finished) << "gone once the scripts ran";
}

// After the close: no answer key frames completes; else the answer's key frame.
TEST(ScriptActionConversationTest, TheAnswerPicksTheKeyFrame) {
    const struct {
        uint8_t yes, no, answer;
        uint16_t conversation;
        bool warp;
        uint16_t keyFrame;
    } cases[] = {
        {0, 0, 1, 1000, false, 1}, // no answer key frames: done, the next key frame
        {0, 0, 0, 1000, false, 1},    {4, 6, 1, 1000, false, 4}, // yes
        {4, 6, 0, 1000, false, 6},                               // no
        {4, 0, 0, 1000, false, 0},                               // "no" to key frame 0: restarts key frame 0
        {4, 6, 1, 11002, false, 200},                            // yes without any warp flag
        {4, 6, 1, 11002, true, 4},    {4, 6, 0, 11002, false, 6},
    };
    for (const auto& c : cases) {
        ConversationLevel t({0, c.yes, c.no, c.conversation});
        if (c.warp) GameData::Get().SetFlag(GameData::kList_Warp, 5, true);
        t.Answer(c.answer);
        EXPECT_EQ(t.KeyFrame(), c.keyFrame) << int(c.yes) << "," << int(c.no) << " answer " << int(c.answer)
                                            << " conversation " << c.conversation;
    }
}

TEST(ScriptActionConversationTest, AutoAdvanceIsHandedToTheDialogue) {
    ConversationLevel t({61, 0, 0, 1000});
    t.machine->Update();
    EXPECT_EQ(t.dialogue->autoAdvance, std::vector<uint16_t>{61});
    t.machine->Update();
    EXPECT_EQ(t.dialogue->autoAdvance.size(), 1u);
}

// Standing first, its jump target (255 until an answer) decides a jump of the key frame: here it
// ends the script.
TEST(ScriptActionConversationTest, StandingFirstItsTargetDecidesTheKeyFramesJump) {
    ConversationLevel t({0, 0, 0, 1000}, {{0, 'j', 8, 5}});
    t.machine->Update();
    EXPECT_EQ(t.KeyFrame(), 0) << "running and jumping: held";
    t.Answer(1);
    ASSERT_NE(t.machine->slots[0], nullptr);
    EXPECT_EQ(t.machine->slots[0]->state, LevelScript::kState_Finished);
    t.machine->Update();
    EXPECT_EQ(t.machine->slots[0], nullptr);
}

// 60000 stands for the chosen destination's conversation, resolved again whenever the key frame
// restarts.
TEST(ScriptActionConversationTest, TheChosenDestinationIsResolvedOnEveryStart) {
    uint8_t& entry = GameData::Get().result; // the warp panel's choice
    ScriptMachine::ClearRegistry();
    ConversationLevel t({0, 0, 0, ScriptActionConversation::kChosenDestination});
    entry = 3;
    t.machine->Update();
    EXPECT_EQ(t.dialogue->started, std::vector<uint32_t>{600});
    EXPECT_EQ(t.action->GetJumpTarget(), ScriptActionConversation::kNoJump);
    entry = 6;
    t.action->Start();
    t.action->Update();
    EXPECT_EQ(t.dialogue->started.back(), 612u);
    LogCapture log;
    t.action->GetJumpTarget();
    // The panel's eighth entry (7) is past the table: no talk, and the action is done at once.
    for (const uint8_t outside : {uint8_t(7), uint8_t(9)}) {
        entry = outside;
        t.action->Start();
        EXPECT_EQ(t.action->Update(), ScriptAction::kStatus_Done) << int(outside);
        EXPECT_EQ(t.action->Update(), ScriptAction::kStatus_Done) << int(outside);
        EXPECT_EQ(t.dialogue->started.size(), 2u) << int(outside);
        EXPECT_TRUE(log.Contains("collection entry " + std::to_string(outside) + " names no destination"));
        t.action->GetJumpTarget();
    }
    entry = 0;
    t.action->Start();
    t.action->Update();
    EXPECT_EQ(t.dialogue->started.back(), 610u) << "restarted, it resolves 60000 again";
    const uint16_t table[] = {610, 608, 602, 600, 606, 604, 612};
    for (uint8_t i = 0; i < 7; ++i)
        EXPECT_EQ(ScriptActionConversation::kDestinationConversations[i], table[i]);
}

TEST(ScriptActionConversationTest, ConversationEightHundredAwardsTheFirstAchievementOnce) {
    AchievementTable::Init();
    {
        ConversationLevel t({0, 0, 0, ScriptActionConversation::kReturnConversation});
        LogCapture log;
        EXPECT_FALSE(IsAchievementUnlocked(0));
        t.machine->Update();
        EXPECT_TRUE(IsAchievementUnlocked(0));
        ASSERT_NE(GetAchievementRecord(0), nullptr);
        EXPECT_EQ(GetAchievementRecord(0)->percent, 100.0f);
        EXPECT_EQ(CountLines(log.Lines(), "Acquired Achievement"), 1u);
        t.action->Start();
        t.action->Update();
        EXPECT_EQ(CountLines(log.Lines(), "Acquired Achievement"), 1u) << "already unlocked";
    }
    AchievementTable::Shutdown();
}

// Her spells stop when a conversation starts while her target form is the human one.
TEST(ScriptActionConversationTest, TheHumanFormsSpellsStop) {
    class StopCounter : public TestHeroineForms {
    public:
        void StopSpells(GameEntity& form) override {
            (void)form;
            ++stops;
        }
        int stops = 0;
    };
    for (const uint8_t target : {uint8_t(0), uint8_t(3)}) {
        StopCounter forms;
        PlayerFormManager::InstallFactory(&forms);
        ConversationLevel t({0, 0, 0, 1000});
        PlayerTargetForm = target;
        t.machine->Update();
        t.machine->Update();
        EXPECT_EQ(forms.stops, target == 0 ? 1 : 0) << int(target);
        PlayerTargetForm = 0;
        PlayerFormManager::InstallFactory(nullptr);
    }
}

} // namespace script_action_conversation_test
