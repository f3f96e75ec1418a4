#include "game/script/Dialogue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/qzEngineServices.h"
#include "game/gfx/GuiManager.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/script/DialogueTextBox.h"
#include "game/script/PortraitTable.h"
#include "game/world/GameEntity.h"
#include "game/world/GameTick.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzDsFontWriter.h"
#include "tools/qzLocTextWriter.h"

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// The box sprite's art is not loaded in these tests: its box 0 is given here, 200 x 33 pixels, so a
// page holds three lines of the test font.
class BoxSprite : public DialogueSprite {
public:
    BoxSprite() : DialogueSprite(nullptr, 0, 0) {}
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        out = CollisionBox{};
        if (n == 0) out.left = 0, out.top = 0, out.right = 200, out.bottom = 33;
    }
};

class TestDialogue : public Dialogue {
public:
    TestDialogue() : Dialogue(nullptr) {}

protected:
    std::unique_ptr<DialogueSprite> MakeSprite(bool selection, uint32_t frame) override {
        (void)selection, (void)frame;
        return std::make_unique<BoxSprite>();
    }
};

// What the GUI pass draws.
struct RecordingGui : GuiDrawTarget {
    std::vector<std::string> texts;
    std::vector<uint32_t> images;
    void DrawImage(const GuiElement& element) override { images.push_back(element.id); }
    void DrawText(const GuiElement& element, std::string_view shown) override {
        (void)element;
        texts.emplace_back(shown);
    }
};

class DialogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        qzEngineServices::Get().frameStep = [] { return 1.0f / 60.0f; };
        GuiManager::SetCurrent(&gui);
        GameTick::Get().newlyPressed = 0;
        AchievementTable::Init();
        GameData::Get().Init();
        resources.Add("arial12b3.dsfont", WriteDsFont(MakeTestDsFont()));
    }
    void TearDown() override {
        dialogue.reset();
        GameTick::Get().newlyPressed = 0;
        GuiManager::SetCurrent(nullptr);
        AchievementTable::Shutdown();
        qzEngineServices::Get().frameStep = nullptr;
    }

    void Write(uint32_t first, const std::vector<qzConversationSection>& sections) {
        AddConversation(source, first, sections);
    }
    void Start(uint32_t id) {
        resources.Add(Dialogue::kTable, WriteLocText(source));
        dialogue = std::make_unique<TestDialogue>();
        dialogue->StartConversation(id);
    }
    // One frame: the buttons pressed this frame, the scripts' run, the dialogue's update.
    void Frame(uint16_t pressed = 0) {
        GameTick::Get().newlyPressed = pressed;
        dialogue->Update(0);
        dialogue->OnScriptsRan();
    }
    uint32_t Queued() const { return dialogue->List(TextBox::kList_Queue).count; }
    static qzConversationSection Page(const std::string& text, Keys keys = {}) {
        return {text, std::move(keys)};
    }
    static qzConversationSection End() { return {"end", {{"ConversationEnd", "1"}}}; }

    sprite_test::ResourceService resources;
    GuiManager gui;
    qzLocTextSource source;
    std::unique_ptr<TestDialogue> dialogue;
};

TEST_F(DialogueTest, SectionsUpToTheEndMarkerBecomePages) {
    Write(5000, {Page("One."), Page("Two."), End()});
    Start(5000);
    EXPECT_EQ(Queued(), 2u);
    EXPECT_EQ(dialogue->pageState, Dialogue::kPage_Opening);
    EXPECT_FALSE(dialogue->IsIdle());
    EXPECT_EQ(dialogue->lastConversation, 5000u);
    for (uint32_t id : {Dialogue::kId_Frame, Dialogue::kId_Arrow, Dialogue::kId_Yes, Dialogue::kId_No,
                        Dialogue::kId_Pointer})
        EXPECT_NE(gui.Find(id), nullptr) << id;
    EXPECT_EQ(GetMusicState().level, Dialogue::kMusicLowered);
}

TEST_F(DialogueTest, AConversationEndingAtOnceShowsNothing) {
    Write(10, {End()});
    Start(10);
    EXPECT_EQ(Queued(), 0u);
    EXPECT_TRUE(dialogue->IsIdle());
}

TEST_F(DialogueTest, PagesAfterAQuestionAreDropped) {
    Write(20, {Page("Ready?", {{"IsYesNo", "1"}}), Page("Never shown."), End()});
    Start(20);
    EXPECT_EQ(Queued(), 1u);
    EXPECT_EQ(dialogue->choicePending, 1);
    EXPECT_EQ(dialogue->answer, 0); // IsYesNo 1 starts at "no"
    EXPECT_NE(dialogue->SpriteAt(Dialogue::kSprite_Record), nullptr);
}

TEST_F(DialogueTest, TimerPageAppendsTheRecordOnlyWithTheListBit) {
    Write(30, {Page("Best:", {{"Lab2Time", "1"}}), Page("Later:", {{"Lab2Time", "1"}}), End()});
    GameData::Get().SetTimerRecord(7384);
    for (bool bit : {true, false}) {
        GameData::Get().SetList1Bit(0, bit);
        Start(30);
        const auto* first = static_cast<const DialogueTextBox*>(dialogue->List(TextBox::kList_Queue).head);
        ASSERT_NE(first, nullptr);
        const auto* second = static_cast<const DialogueTextBox*>(first->links[TextBox::kList_Queue].next);
        ASSERT_NE(second, nullptr);
        if (bit) {
            EXPECT_EQ(first->pageText, "Best: Current Record: 2:03.06 left on the timer!");
            EXPECT_EQ(second->pageText, "Later: Current Record: 2:03:06 left on the timer!");
            EXPECT_EQ(first->ownsText, 0);
            EXPECT_NE(dialogue->SpriteAt(Dialogue::kSprite_Record), nullptr);
        } else {
            EXPECT_EQ(first->pageText, "Best:");
            EXPECT_EQ(dialogue->SpriteAt(Dialogue::kSprite_Record), nullptr);
        }
    }
}

TEST_F(DialogueTest, StopsAtTheFirstMissingSectionAndAfter64Pages) {
    LogCapture log;
    Write(40, {Page("a"), Page("b")}); // no end marker: 42 is missing
    std::vector<qzConversationSection> many(100, Page("x"));
    Write(1000, many);
    Start(40);
    EXPECT_EQ(Queued(), 2u);
    EXPECT_TRUE(log.Contains("conversation 40 has no section 42"));
    dialogue = std::make_unique<TestDialogue>();
    dialogue->StartConversation(1000);
    EXPECT_EQ(Queued(), Dialogue::kMaxPages);
    EXPECT_TRUE(log.Contains("conversation 1000 stops after 64 pages"));
}

TEST_F(DialogueTest, AutoAdvanceChecksAt61And122AndTheSignalWaitsForTheScripts) {
    Write(50, {Page("Hi."), Page("Bye."), End()});
    Start(50);
    dialogue->SetAutoAdvance(60);
    EXPECT_EQ(dialogue->SpriteAt(Dialogue::kSprite_Advance), nullptr);
    std::vector<int> turns;
    uint32_t before = Queued();
    int closedAt = 0;
    for (int frame = 1; frame <= 200 && !closedAt; ++frame) {
        GameTick::Get().newlyPressed = Dialogue::kConfirm; // the button turns nothing
        dialogue->Update(0);
        if (Queued() != before) turns.push_back(frame), before = Queued();
        if (dialogue->Finished()) closedAt = frame;
    }
    EXPECT_EQ(turns, (std::vector<int>{61, 122}));
    ASSERT_GT(closedAt, 122);
    // Held until the scripts ran once after it rose.
    for (int i = 0; i < 3; ++i) dialogue->Update(0);
    EXPECT_TRUE(dialogue->Finished());
    dialogue->OnScriptsRan();
    EXPECT_TRUE(dialogue->Finished());
    dialogue->Update(0);
    EXPECT_FALSE(dialogue->Finished());
    EXPECT_TRUE(dialogue->IsIdle());
    EXPECT_EQ(gui.Count(), 0u);
    EXPECT_EQ(GetMusicState().level, Dialogue::kMusicFull);
}

TEST_F(DialogueTest, LabelsTypeOutInTheGuiPass) {
    Write(60, {Page("Hello there."), End()});
    Start(60);
    RecordingGui pass;
    std::vector<std::string> shown;
    for (int frame = 0; frame < 40; ++frame) {
        Frame();
        pass.texts.clear();
        gui.Draw(pass);
        if (!pass.texts.empty() && (shown.empty() || shown.back() != pass.texts[0]))
            shown.push_back(pass.texts[0]);
    }
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.front().size(), 1u);
    EXPECT_EQ(shown.back(), "Hello there.");
}

TEST_F(DialogueTest, KeyboardNoAnswersZeroAndTheScriptSeesIt) {
    Write(70, {Page("Open the gate?", {{"IsYesNo", "2"}}), End()});
    Start(70);
    EXPECT_EQ(dialogue->answer, 1);
    for (int i = 0; i < 60; ++i) Frame();
    Frame(Dialogue::kRightButton);
    EXPECT_EQ(dialogue->highlightNo, 0);
    Frame(Dialogue::kLeftButton);
    EXPECT_EQ(dialogue->highlightNo, 1);
    Frame(Dialogue::kConfirm); // takes "no" while the page shows; auto-confirm turns the page
    EXPECT_EQ(dialogue->answered, 1);
    int frames = 0;
    while (dialogue->pageState != Dialogue::kPage_Choice && frames++ < 30) Frame();
    ASSERT_EQ(dialogue->pageState, Dialogue::kPage_Choice);
    Frame();
    EXPECT_TRUE(gui.Find(Dialogue::kId_YesLabel)->visible);
    EXPECT_FLOAT_EQ(gui.Find(Dialogue::kId_Pointer)->x, 68.0f);
    Frame(Dialogue::kConfirm);
    frames = 0;
    while (!dialogue->Finished() && frames++ < 200) Frame();
    ASSERT_TRUE(dialogue->Finished());
    EXPECT_EQ(dialogue->Answer(), 0);
    EXPECT_EQ(dialogue->autoConfirm, 0);
}

TEST_F(DialogueTest, ButtonsAnswerOnlyWhileTheChoiceIsOpen) {
    Write(80, {Page("Sure?", {{"IsYesNo", "1"}}), End()});
    Start(80);
    EXPECT_FALSE(dialogue->OnButton(555));
    EXPECT_TRUE(dialogue->OnButton(Dialogue::kId_Yes));
    EXPECT_EQ(dialogue->answer, 1);
    EXPECT_EQ(dialogue->answered, 1);
    EXPECT_EQ(dialogue->choicePending, 0);
    EXPECT_EQ(gui.Find(Dialogue::kId_Yes)->content, "yes_selected.tex");
    dialogue->choiceInput = 0;
    EXPECT_FALSE(dialogue->OnButton(Dialogue::kId_No));
    EXPECT_EQ(dialogue->answer, 1);
}

TEST_F(DialogueTest, SkipClosesTheConversationAndAwardsTheAchievementOnce) {
    std::vector<qzConversationSection> pages(5, Page("More words here."));
    pages.push_back(End());
    Write(2100, pages);
    Start(2100);
    for (int i = 0; i < 30; ++i) Frame();
    Frame(Dialogue::kSkip);
    EXPECT_EQ(Queued(), 0u);
    EXPECT_EQ(dialogue->pageState, Dialogue::kPage_Closing);
    int frames = 0;
    while (!dialogue->Finished() && frames++ < 200) Frame();
    EXPECT_TRUE(dialogue->Finished());
    EXPECT_TRUE(IsAchievementUnlocked(Dialogue::kAchievement));
    EXPECT_EQ(dialogue->achievementAwards, 1u); // the skip and the close both check
}

TEST_F(DialogueTest, NewPortraitsChangeTheSidesAsTheirFlagsSay) {
    struct Case {
        const char* right;
        const char* left;
        const char* rightNew;
        const char* leftNew;
        uint8_t state;
    } cases[] = {
        {"tavinka_normal", "mayor_normal", "1", "1", Dialogue::kPage_BothChanging},
        {"tavinka_normal", "mayor_normal", "0", "1", Dialogue::kPage_LeftChanging},
        {"tavinka_normal", "mayor_normal", "1", "0", Dialogue::kPage_RightChanging},
        {"tavinka_normal", "mayor_normal", "0", "0", Dialogue::kPage_Showing},
        {"tavinka_normal", "", "0", "0", Dialogue::kPage_LeftChanging},
        {"", "", "0", "0", Dialogue::kPage_BothChanging},
    };
    uint32_t id = 3000;
    for (const Case& c : cases) {
        Write(id, {Page("First.",
                        {{"RightPortraitAnim", "tavinka_normal"}, {"LeftPortraitAnim", "mayor_normal"}}),
                   Page("Second.", {{"RightPortraitAnim", c.right},
                                    {"LeftPortraitAnim", c.left},
                                    {"RightNewChar", c.rightNew},
                                    {"LeftNewChar", c.leftNew}}),
                   End()});
        id += 10;
    }
    resources.Add(Dialogue::kTable, WriteLocText(source));
    id = 3000;
    for (const Case& c : cases) {
        dialogue = std::make_unique<TestDialogue>();
        dialogue->StartConversation(id);
        int frames = 0;
        while (!(dialogue->pageState == Dialogue::kPage_Opening &&
                 dialogue->frameY == Dialogue::kFrameShown && dialogue->CurrentBox() &&
                 dialogue->CurrentBox()->finished) &&
               frames++ < 120)
            Frame();
        ASSERT_NE(dialogue->PortraitAt(Dialogue::kRight).element, nullptr);
        EXPECT_EQ(dialogue->PortraitAt(Dialogue::kRight).texture, "tavinka_normal_hires.tex");
        Frame(Dialogue::kConfirm);
        EXPECT_EQ(dialogue->pageState,
                  c.state == Dialogue::kPage_Showing ? uint8_t(Dialogue::kPage_Opening) : c.state)
            << c.right << "/" << c.left << " " << c.rightNew << c.leftNew;
        // The change finishes with the box back in and the second page typing.
        frames = 0;
        while (dialogue->pageState != Dialogue::kPage_Showing &&
               dialogue->pageState != Dialogue::kPage_Opening && frames++ < 200)
            Frame();
        while (frames++ < 200 && !(dialogue->CurrentBox() && dialogue->CurrentBox()->finished)) Frame();
        EXPECT_TRUE(dialogue->CurrentBox() && dialogue->CurrentBox()->finished) << c.right << "/" << c.left;
        EXPECT_EQ(dialogue->PortraitAt(Dialogue::kRight).element != nullptr, *c.right != 0);
        EXPECT_EQ(dialogue->PortraitAt(Dialogue::kLeft).element != nullptr, *c.left != 0);
        id += 10;
    }
}

TEST(PortraitTableTest, KeysStemsAndInjectedNames) {
    EXPECT_EQ(PortraitTable::Texture("tavinka_normal", false, false), "tavinka_normal_hires.tex");
    EXPECT_EQ(PortraitTable::Texture("tavinka_normal", false, true), "tavinka_normal_summer_hires.tex");
    EXPECT_EQ(PortraitTable::Texture("mayor_normal", false, true), "mayor_normal_hires.tex");
    EXPECT_EQ(PortraitTable::Texture("mayor_normal", true, false), "mayor_normal_ipad.tex");
    EXPECT_EQ(PortraitTable::Texture("nobody", false, false), "");
    EXPECT_EQ(PortraitTable::Texture("<Localization not found>", false, false), "");
    PortraitTable::InjectKey("TAV_HAPPY", 11);
    EXPECT_EQ(PortraitTable::Texture("TAV_HAPPY", false, false), "tavinka_normal_hires.tex");
    PortraitTable::InjectKey(nullptr, -1);
    EXPECT_EQ(PortraitTable::Texture("TAV_HAPPY", false, false), "");
}

} // namespace
