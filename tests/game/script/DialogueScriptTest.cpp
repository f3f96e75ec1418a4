// The dialogue in a level with its scripts: a conversation action starts a question, the heroine's
// layer draws the box sprites, and the answer picks the action's key frame.
#include <gtest/gtest.h>

#include "engine/core/qzEngineServices.h"
#include "game/progress/AchievementTable.h"
#include "game/script/Dialogue.h"
#include "game/script/ScriptActionConversation.h"
#include "tests/game/script/DialogueTestSupport.h"
#include "tests/game/script/ScriptTestSupport.h"
#include "tools/qzDsFontWriter.h"
#include "tools/qzLocTextWriter.h"

namespace dialogue_script_test {

using namespace script_test;

class DialogueScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed step of a sixtieth of a second makes the frame counts in these tests repeatable.
        qzEngineServices::Get().frameStep = [] { return 1.0f / 60.0f; };
        AchievementTable::Init();
        qzLocTextSource source;
        // Sections take consecutive ids, so the question is 2100 and the end marker 2101.
        AddConversation(source, 2100,
                        {{"Leave the harbour?", {{"IsYesNo", "2"}, {"RightPortraitAnim", "mayor_normal"}}},
                         {"", {{"ConversationEnd", "1"}}}});
        level.AddFile("arial12b3.dsfont", WriteDsFont(MakeTestDsFont()));
        level.AddFile(Dialogue::kTable, WriteLocText(source));
        qzLayerWriter main(1, 1);
        // Key frames 2 and 3 are where the two answers lead, and 2100 is the conversation to
        // start. Answering no ends on 3.
        main.AddActionRecord(ScriptActionConversation::kType, 0, 0, 2, 3, 2100);
        for (uint8_t k : {2, 3}) AddFake(main, {k, char('0' + k), 1});
        layer = level.AddPlayfield("cave_pf_1.lyr", main.Write());
        dialogue = new dialogue_test::TestDialogue(level.env.get());
        // The environment owns the dialogue from here on. The fixture's pointer is only a view and
        // dangles once the environment is reset.
        level.env->dialogue.reset(dialogue);
        level.PlacePlayer(layer, 50, 50);
        machine = &level.Start();
    }
    void TearDown() override {
        AchievementTable::Shutdown();
        qzEngineServices::Get().frameStep = nullptr;
    }
    // A world frame: the scripts, then the level's dialogue.
    void Frame(uint16_t pressed = 0) {
        // The value is overwritten every frame, so a button counts as newly pressed for one frame
        // only.
        GameTick::Get().newlyPressed = pressed;
        // The scripts run first so that they can read a finish signal before the dialogue's update
        // lowers it.
        machine->Update();
        dialogue->Update(0);
    }
    // 999 stands for an empty slot, so a missing action fails the comparison instead of
    // dereferencing null.
    uint16_t KeyFrame() const { return machine->slots[0] ? machine->slots[0]->currentKeyFrame : 999; }
    uint32_t Effects() const { return layer->lists[GameLayer::kList_Effects].count; }

    ScriptLevel level;
    GameLayer* layer = nullptr;
    dialogue_test::TestDialogue* dialogue = nullptr;
    ScriptMachine* machine = nullptr;
};

TEST_F(DialogueScriptTest, AnsweringNoTakesTheNoKeyFrameAndAwardsTheAchievement) {
    Frame();
    ASSERT_FALSE(dialogue->IsIdle());
    EXPECT_EQ(Effects(), 4u); // box, answer, advance and record markers on the heroine's layer
    for (int i = 0; i < 60; ++i) Frame();
    Frame(Dialogue::kConfirm); // "no" is highlighted: the page's answer
    // The loops count frames so that a dialogue that never gets there fails the test instead of
    // hanging it.
    int frames = 0;
    while (dialogue->pageState != Dialogue::kPage_Choice && frames++ < 60) Frame();
    ASSERT_EQ(dialogue->pageState, Dialogue::kPage_Choice);
    // Right moves the highlight to yes and left brings it back to no, so the confirm that follows
    // takes no.
    Frame(Dialogue::kRightButton);
    Frame(Dialogue::kLeftButton);
    Frame(Dialogue::kConfirm);
    frames = 0;
    while (!dialogue->Finished() && frames++ < 200) Frame();
    ASSERT_TRUE(dialogue->Finished());
    EXPECT_EQ(dialogue->Answer(), 0);
    EXPECT_TRUE(dialogue->IsIdle());
    // Once the signal is up, the four markers have left the heroine's layer and the boxes have
    // left the GUI.
    EXPECT_EQ(Effects(), 0u);
    EXPECT_EQ(level.env->gui.Count(), 0u);
    Frame(); // the scripts read the signal, then the dialogue lets it go
    EXPECT_EQ(KeyFrame(), 3);
    EXPECT_FALSE(dialogue->Finished());
    EXPECT_TRUE(IsAchievementUnlocked(Dialogue::kAchievement));
    EXPECT_EQ(dialogue->achievementAwards, 1u);
}

TEST_F(DialogueScriptTest, ALayerDeletingTheSpritesFirstLeavesTheDialogueSafe) {
    Frame();
    ASSERT_EQ(Effects(), 4u);
    // The layer deletes sprites the dialogue still refers to. The dialogue must then report null
    // for them and count as idle, and the frames below must run without them.
    layer->lists[GameLayer::kList_Effects].DeleteAll();
    EXPECT_EQ(dialogue->SpriteAt(Dialogue::kSprite_Box), nullptr);
    EXPECT_TRUE(dialogue->IsIdle());
    for (int i = 0; i < 5; ++i) Frame();
}

TEST_F(DialogueScriptTest, TheLevelGoesWithAConversationOpen) {
    for (int i = 0; i < 30; ++i) Frame();
    ASSERT_FALSE(dialogue->IsIdle());
    ASSERT_GT(level.env->gui.Count(), 0u);
    // The conversation is still open when its owner goes. After this the fixture's raw pointers
    // dangle, so nothing may call Frame again.
    level.machine.reset();
    level.env.reset(); // the dialogue's boxes leave the level's GUI before it goes
}

TEST(DialogueInstallTest, LevelsBuildTheInstalledDialogue) {
    // The maker is shared by all levels and is read when a level is built, so it has to be
    // installed before the level below.
    Dialogue::Install();
    {
        ScriptLevel level;
        EXPECT_NE(dynamic_cast<Dialogue*>(level.env->dialogue.get()), nullptr);
    }
    // Without a maker a level still gets a dialogue manager, only not a Dialogue. This also keeps
    // the installed maker from reaching later tests.
    DialogueManager::InstallMaker(nullptr);
    ScriptLevel level;
    ASSERT_NE(level.env->dialogue, nullptr);
    EXPECT_EQ(dynamic_cast<Dialogue*>(level.env->dialogue.get()), nullptr);
}

} // namespace dialogue_script_test
