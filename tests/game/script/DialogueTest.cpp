/*
 * Plays conversations from a text table built in memory and checks how pages queue, type out,
 * turn, ask questions and close. Write collects sections, Start turns them into the table and
 * opens one conversation, and Frame feeds one frame of buttons, updates the dialogue and reports
 * that the scripts ran. That last report matters, because a finish signal stays up until the
 * scripts have run and one more update follows. The GUI manager, button state, achievements, game
 * data and frame step are global, so SetUp prepares them for each test.
 */
#include "game/script/Dialogue.h"

#include <gtest/gtest.h>

#include <algorithm>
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
#include "tests/game/script/DialogueTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzDsFontWriter.h"
#include "tools/qzLocTextWriter.h"

namespace dialogue_flow_test {

using Keys = std::vector<std::pair<std::string, std::string>>;

using dialogue_test::TestDialogue;

// What the GUI pass draws.
struct RecordingGui : GuiDrawTarget {
    std::vector<std::string> texts;
    std::vector<uint32_t> images;
    void DrawImage(const GuiOverlay& element) override { images.push_back(element.id); }
    void DrawText(const GuiOverlay& element, std::string_view shown) override {
        (void)element;
        // A string_view does not own its characters, so the text is copied to be compared after
        // the draw pass.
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
        // The dialogue goes first, while the GUI manager that holds its elements is still the
        // current one.
        dialogue.reset();
        GameTick::Get().newlyPressed = 0;
        GuiManager::SetCurrent(nullptr);
        AchievementTable::Shutdown();
        qzEngineServices::Get().frameStep = nullptr;
    }

    void Write(uint32_t first, const std::vector<qzConversationSection>& sections) {
        // Sections get consecutive ids counting up from the first. Several conversations can share
        // the source as long as their id ranges stay apart.
        AddConversation(source, first, sections);
    }
    void Start(uint32_t id) {
        // The table is written out here, so sections added after Start are not in it.
        resources.Add(Dialogue::kTable, WriteLocText(source));
        // On a second Start the new dialogue is built before the assignment deletes the old one,
        // so for a moment both exist.
        dialogue = std::make_unique<TestDialogue>();
        dialogue->StartConversation(id);
    }
    // One frame: the buttons pressed this frame, the scripts' run, the dialogue's update.
    void Frame(uint16_t pressed = 0) {
        GameTick::Get().newlyPressed = pressed;
        dialogue->Update(0);
        // A finish signal raised by the update above counts as read after this call, and the next
        // update lowers it. Loops therefore have to test Finished after every single Frame.
        dialogue->OnScriptsRan();
    }
    uint32_t Queued() const { return dialogue->List(TextBox::kList_Queue).count; }
    static qzConversationSection Page(const std::string& text, Keys keys = {}) {
        return {text, std::move(keys)};
    }
    // The key ends the conversation, and the text beside it never becomes a page.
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
    EXPECT_EQ(static_cast<DialogueManager&>(*dialogue).PageState(), Dialogue::kPage_Opening);
    EXPECT_FALSE(dialogue->IsIdle());
    EXPECT_EQ(dialogue->lastConversation, 5000u);
    for (uint32_t id : {Dialogue::kId_Frame, Dialogue::kId_Arrow, Dialogue::kId_Yes, Dialogue::kId_No,
                        Dialogue::kId_Pointer})
        EXPECT_NE(gui.Find(id), nullptr) << id;
    // The music stays lowered for as long as the conversation is open. The auto-advance test
    // checks that it comes back to full.
    EXPECT_EQ(GetMusicState().level, Dialogue::kMusicLowered);
}

TEST_F(DialogueTest, AConversationEndingAtOnceShowsNothing) {
    Write(10, {End()});
    // The first section is already the end marker, so no page is queued and the dialogue never
    // leaves idle.
    Start(10);
    EXPECT_EQ(Queued(), 0u);
    EXPECT_TRUE(dialogue->IsIdle());
}

TEST_F(DialogueTest, PagesAfterAQuestionAreDropped) {
    Write(20, {Page("Ready?", {{"IsYesNo", "1"}}), Page("Never shown."), End()});
    Start(20);
    // Section 21 is an ordinary page before the end marker, yet it is left out: a question is the
    // last page of its conversation.
    EXPECT_EQ(Queued(), 1u);
    EXPECT_EQ(dialogue->choicePending, 1);
    EXPECT_EQ(dialogue->answer, 0); // IsYesNo 1 starts at "no"
    // A question needs this marker just as a page with a timer record does.
    EXPECT_NE(dialogue->SpriteAt(Dialogue::kSprite_Record), nullptr);
}

TEST_F(DialogueTest, TimerPageAppendsTheRecordOnlyWithTheListBit) {
    Write(30, {Page("Best:", {{"Lab2Time", "1"}}), Page("Later:", {{"Lab2Time", "1"}}), End()});
    // Counted in sixtieths of a second, 7384 is 123 seconds with 4 left over: 2:03, and 4/60 =
    // 0.066 cut to 06.
    GameData::Get().SetTimerRecord(7384);
    for (bool bit : {true, false}) {
        // The same conversation is started twice, so only this bit decides whether the record is
        // appended.
        GameData::Get().SetList1Bit(0, bit);
        Start(30);
        const auto* first = static_cast<const DialogueTextBox*>(dialogue->List(TextBox::kList_Queue).head);
        ASSERT_NE(first, nullptr);
        // Boxes are chained through their own links, one pair for each list, so the next page is
        // reached through the queue's entry.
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
    // Sections 40 and 41 exist, so the search fails at 42. The two pages found before that are
    // kept.
    Write(40, {Page("a"), Page("b")}); // no end marker: 42 is missing
    std::vector<qzConversationSection> many(100, Page("x"));
    Write(1000, many);
    Start(40);
    EXPECT_EQ(Queued(), 2u);
    EXPECT_TRUE(log.Contains("conversation 40 has no section 42"));
    // Both conversations were written before Start, so the table already holds the second one and
    // only a new dialogue is needed.
    dialogue = std::make_unique<TestDialogue>();
    dialogue->StartConversation(1000);
    EXPECT_EQ(Queued(), Dialogue::kMaxPages);
    EXPECT_TRUE(log.Contains("conversation 1000 stops after 64 pages"));
}

TEST_F(DialogueTest, AutoAdvanceChecksAt61And122AndTheSignalWaitsForTheScripts) {
    Write(50, {Page("Hi."), Page("Bye."), End()});
    Start(50);
    dialogue->SetAutoAdvance(60);
    // With automatic turning on there is no button to wait for, so the advance marker is gone.
    EXPECT_EQ(dialogue->SpriteAt(Dialogue::kSprite_Advance), nullptr);
    std::vector<int> turns;
    uint32_t before = Queued();
    int closedAt = 0;
    for (int frame = 1; frame <= 200 && !closedAt; ++frame) {
        GameTick::Get().newlyPressed = Dialogue::kConfirm; // the button turns nothing
        // OnScriptsRan is left out on purpose, because it would let the finish signal drop before
        // the checks below.
        dialogue->Update(0);
        // The queue shrinks when a page is turned, so a change in its count marks the frame of the
        // turn.
        if (Queued() != before) turns.push_back(frame), before = Queued();
        if (dialogue->Finished()) closedAt = frame;
    }
    // A page turns once more than 60 frames have passed, on the 61st. The count then starts again,
    // so the second turn falls on 61 + 61 = 122.
    EXPECT_EQ(turns, (std::vector<int>{61, 122}));
    // The last page has left the queue at 122, but the box still has to close before the signal
    // rises.
    ASSERT_GT(closedAt, 122);
    // Held until the scripts ran once after it rose.
    for (int i = 0; i < 3; ++i) dialogue->Update(0);
    EXPECT_TRUE(dialogue->Finished());
    // The scripts' run does not lower the signal by itself. It only allows the next update to do
    // so.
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
        // Only changes are kept, so the list holds the successive stages of the first label. At
        // least three stages, starting from a single character, show that the text is typed and
        // not shown at once.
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
    // IsYesNo 2 starts at yes, so the 0 checked at the end can only come from the keys.
    EXPECT_EQ(dialogue->answer, 1);
    // Sixty frames give the page time to type out before the keys are tried.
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
    // One more frame in the choice state lets the dialogue show the labels and place the pointer.
    Frame();
    EXPECT_TRUE(gui.Find(Dialogue::kId_YesLabel)->visible);
    EXPECT_FLOAT_EQ(gui.Find(Dialogue::kId_Pointer)->x, 68.0f + GuiOverlay::kScreenLeft);
    Frame(Dialogue::kConfirm);
    frames = 0;
    while (!dialogue->Finished() && frames++ < 200) Frame();
    ASSERT_TRUE(dialogue->Finished());
    EXPECT_EQ(dialogue->Answer(), 0);
    // The automatic confirm that turned the page must not carry over into a later conversation.
    EXPECT_EQ(dialogue->autoConfirm, 0);
}

TEST_F(DialogueTest, ButtonsAnswerOnlyWhileTheChoiceIsOpen) {
    Write(80, {Page("Sure?", {{"IsYesNo", "1"}}), End()});
    Start(80);
    // An id that belongs to no answer button is refused and changes nothing.
    EXPECT_FALSE(dialogue->OnButton(555));
    EXPECT_TRUE(dialogue->OnButton(Dialogue::kId_Yes));
    // IsYesNo 1 started the answer at 0, so the 1 comes from the button.
    EXPECT_EQ(dialogue->answer, 1);
    EXPECT_EQ(dialogue->answered, 1);
    EXPECT_EQ(dialogue->choicePending, 0);
    EXPECT_EQ(gui.Find(Dialogue::kId_Yes)->content, "yes_selected.tex");
    // With input closed the button is refused and the earlier yes stands.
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
    // Skip drops all the remaining pages at once, but the dialogue still passes through its
    // closing state before it signals.
    Frame(Dialogue::kSkip);
    EXPECT_EQ(Queued(), 0u);
    EXPECT_EQ(dialogue->pageState, Dialogue::kPage_Closing);
    int frames = 0;
    while (!dialogue->Finished() && frames++ < 200) Frame();
    EXPECT_TRUE(dialogue->Finished());
    // The script test that expects this achievement also plays conversation 2100.
    EXPECT_TRUE(IsAchievementUnlocked(Dialogue::kAchievement));
    EXPECT_EQ(dialogue->achievementAwards, 1u); // the skip and the close both check
}

TEST_F(DialogueTest, NewPortraitsChangeTheSidesAsTheirFlagsSay) {
    // The first page shows "tavinka_normal" on the right and "mayor_normal" on the left.
    struct Case {
        const char* right;
        const char* left;
        // A flag of 1 makes its side slide even when the picture stays the same, as the left side
        // does in the second row. With 0 a new picture is swapped in place, as in the fourth row,
        // while an empty name still makes the side leave.
        const char* rightNew;
        const char* leftNew;
        uint8_t state; // after the second page is shown
        bool frameOut; // the box slides out and back in
    } cases[] = {
        {"tavinka_stern", "mayor_normal", "1", "1", Dialogue::kPage_BothChanging, true},
        {"tavinka_stern", "mayor_normal", "0", "1", Dialogue::kPage_LeftChanging, true},
        {"tavinka_stern", "mayor_normal", "1", "0", Dialogue::kPage_RightChanging, true},
        {"tavinka_stern", "mayor_normal", "0", "0", Dialogue::kPage_Opening, false},
        {"tavinka_stern", "", "0", "0", Dialogue::kPage_LeftChanging, true},
        {"", "", "0", "0", Dialogue::kPage_BothChanging, true},
    };
    // Each conversation takes three ids, so steps of ten keep the rows apart: 3000 to 3002, then
    // 3010 to 3012.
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
    // One table serves all the rows, so the loop below opens each conversation itself instead of
    // calling Start.
    resources.Add(Dialogue::kTable, WriteLocText(source));
    id = 3000;
    for (const Case& c : cases) {
        const std::string row = std::string(c.right) + "/" + c.left + " " + c.rightNew + c.leftNew;
        // Every row needs a new dialogue, or the portraits left by the row before would decide
        // what counts as a change.
        dialogue = std::make_unique<TestDialogue>();
        dialogue->StartConversation(id);
        id += 10;
        int frames = 0;
        while (!(dialogue->CurrentBox() && dialogue->CurrentBox()->finished) && frames++ < 120) Frame();
        ASSERT_NE(dialogue->PortraitAt(Dialogue::kRight).element, nullptr) << row;
        ASSERT_NE(dialogue->PortraitAt(Dialogue::kLeft).element, nullptr) << row;
        EXPECT_TRUE(dialogue->PortraitsAtRest()) << row;
        Frame(Dialogue::kConfirm);
        // The state is read in the very frame of the button press, before any sliding can finish
        // and change it.
        EXPECT_EQ(dialogue->pageState, c.state) << row;
        // The lowest position is tracked because the box is back at its shown height by the end,
        // so the final value cannot tell whether it went out.
        float lowest = dialogue->frameY;
        frames = 0;
        while (frames++ < 300 && !(dialogue->CurrentBox() && dialogue->CurrentBox()->finished)) {
            Frame();
            lowest = std::min(lowest, dialogue->frameY);
        }
        EXPECT_TRUE(dialogue->CurrentBox() && dialogue->CurrentBox()->finished) << row;
        // The box has to reach the hidden height exactly in the rows that slide it, and never in
        // the fourth row.
        EXPECT_EQ(lowest == Dialogue::kFrameHidden, c.frameOut) << row;
        EXPECT_EQ(dialogue->frameY, Dialogue::kFrameShown) << row;
        EXPECT_TRUE(dialogue->PortraitsAtRest()) << row;
        const Dialogue::Portrait& right = dialogue->PortraitAt(Dialogue::kRight);
        const Dialogue::Portrait& left = dialogue->PortraitAt(Dialogue::kLeft);
        // A side without a portrait has a null element, which is read here as an empty name.
        EXPECT_EQ(right.element ? right.element->content : "", *c.right ? "tavinka_stern_hires.tex" : "")
            << row;
        EXPECT_EQ(left.element ? left.element->content : "", *c.left ? "mayor_normal_hires.tex" : "") << row;
        if (right.element) {
            EXPECT_FLOAT_EQ(right.x, right.target) << row;
        }
    }
}

TEST_F(DialogueTest, AQuestionLeftToAutoAdvanceClosesWithItsInitialAnswer) {
    Write(90, {Page("Shall we?", {{"IsYesNo", "2"}}), End()});
    Start(90);
    dialogue->SetAutoAdvance(30);
    bool offered = false;
    int frames = 0;
    while (!dialogue->Finished() && frames++ < 300) {
        Frame();
        // The flag latches, because the choice state would no longer be visible once the
        // conversation has closed.
        offered = offered || dialogue->pageState == Dialogue::kPage_Choice;
    }
    ASSERT_TRUE(dialogue->Finished());
    EXPECT_FALSE(offered);
    // IsYesNo 2 started the answer at yes, and nothing was pressed, so 1 is what the scripts get.
    EXPECT_EQ(dialogue->Answer(), 1);
}

TEST_F(DialogueTest, ALongPageTurnsWithinItsBoxButNeverBack) {
    std::string words;
    // Two hundred characters are more than one box page holds, which the line count below
    // confirms.
    for (int i = 0; i < 40; ++i) words += "word ";
    Write(95, {Page(words), End()});
    Start(95);
    DialogueTextBox* box = nullptr;
    int frames = 0;
    // The amount revealed is counted in steps of kOne for each glyph, so passing the visible glyph
    // count means that this box page has typed out. The box is fetched again every frame because
    // it is null until the page opens.
    while (frames++ < 200 && !((box = dialogue->CurrentBox()) &&
                               box->revealed > int32_t(box->VisibleGlyphCount()) * TextBox::kOne))
        Frame();
    ASSERT_NE(box, nullptr);
    ASSERT_GT(box->LineCount(), uint32_t(box->LinesPerPage()));
    EXPECT_EQ(box->FirstLine(), 0u);
    Frame(Dialogue::kConfirm);
    ASSERT_EQ(dialogue->CurrentBox(), box); // the page's text is not finished: the page stays
    const uint32_t second = uint32_t(box->LinesPerPage());
    // The confirm moves the first line on by one box page instead of dropping the page, since
    // lines are left to show.
    EXPECT_EQ(box->FirstLine(), second);
    EXPECT_EQ(box->revealed, TextBox::kOne); // types again from the page's start
    // The jump button must not bring back the lines already turned.
    Frame(kButton_Jump);
    EXPECT_EQ(box->FirstLine(), second);
}

TEST_F(DialogueTest, APageBuiltWithoutTheBoxSpriteKeepsItsRawText) {
    resources.Add(Dialogue::kTable, WriteLocText(source));
    DialogueTextBox box(nullptr, nullptr, "Plain words.", "", "", 0, 0, 0, 0);
    // The two leading nulls leave the box nothing to take its size from, so the rectangle has no
    // width and the text is neither broken into lines nor given labels.
    EXPECT_EQ(box.rect.x0, box.rect.x1);
    EXPECT_EQ(box.LineCount(), 0u);
    EXPECT_EQ(box.pageText, "Plain words.");
    EXPECT_TRUE(box.LabelIds().empty());
}

TEST(PortraitTableTest, KeysStemsAndInjectedNames) {
    EXPECT_EQ(PortraitTable::Texture("tavinka_normal", false, false), "tavinka_normal_hires.tex");
    EXPECT_EQ(PortraitTable::Texture("tavinka_normal", false, true), "tavinka_normal_summer_hires.tex");
    // The third argument asks for the summer picture. The mayor keeps his usual one, while the
    // heroine's name changes in the line above.
    EXPECT_EQ(PortraitTable::Texture("mayor_normal", false, true), "mayor_normal_hires.tex");
    EXPECT_EQ(PortraitTable::Texture("mayor_normal", true, false), "mayor_normal_ipad.tex");
    // A name the table does not know gives an empty texture name, and so does the text that stands
    // for a missing localisation.
    EXPECT_EQ(PortraitTable::Texture("nobody", false, false), "");
    EXPECT_EQ(PortraitTable::Texture("<Localization not found>", false, false), "");
    PortraitTable::InjectKey("TAV_HAPPY", 11);
    EXPECT_EQ(PortraitTable::Texture("TAV_HAPPY", false, false), "tavinka_normal_hires.tex");
    // Injecting null withdraws the key, so it resolves to nothing again and does not reach later
    // tests through the shared table.
    PortraitTable::InjectKey(nullptr, -1);
    EXPECT_EQ(PortraitTable::Texture("TAV_HAPPY", false, false), "");
}

} // namespace dialogue_flow_test
