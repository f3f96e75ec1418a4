/*
 * Checks a text box from layout to labels: text is wrapped into lines, a page of lines becomes GUI
 * labels, and updates reveal glyphs until the page is complete and can be turned. Setting a font
 * and then the text produces the layout; ShowLines picks the visible part and rebuilds the labels,
 * Update advances the reveal and reads the global key state, and Draw makes the labels visible
 * with a glyph limit each. Line counts and the reveal are in code points of the text, while labels
 * can be longer because of replaced characters and carried markers. Later parts cover boxes with
 * child objects and fonts and strings loaded as resources.
 */
#include "game/ui/TextBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/core/qzEngineServices.h"
#include "game/ui/ButtonTextBox.h"
#include "engine/core/qzHash.h"
#include "engine/resource/qzResourceHandle.h"
#include "game/ui/FontNode.h"
#include "game/ui/LocTable.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/game/effects/EffectTestSupport.h"
#include "tests/game/ui/TextBoxTestSupport.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzLocTextWriter.h"
#include "tests/support/LogCapture.h"
#include "tools/qzDsFontWriter.h"

namespace {

using textbox_test::kRect;
using textbox_test::TextBoxTest;

// Two words such as "w100 w101" make 9 code points and fill a line, so 15 words give seven full
// lines and "w114" alone. A page has three lines, hence 3 x 9 = 27 glyphs.
TEST_F(TextBoxTest, WrapsIntoPagesOfTheBoxHeight) {
    auto box = Make(Words(15)); // 8 lines, the last one word
    ASSERT_EQ(box->LineCount(), 8u);
    EXPECT_EQ(box->Line(0).codePoints, 9u);
    EXPECT_EQ(box->Line(7).codePoints, 4u);
    EXPECT_EQ(box->LinesPerPage(), 3);
    EXPECT_EQ(box->VisibleLineCount(), 3);
    EXPECT_EQ(box->VisibleGlyphCount(), 27u);
    ASSERT_EQ(box->LabelIds().size(), 3u);
    EXPECT_EQ(Label(*box, 0), "w100 w101");
    EXPECT_EQ(Label(*box, 2), "w104 w105");
    const GuiOverlay* e = gui.Find(box->LabelIds()[1]);
    EXPECT_FLOAT_EQ(e->x, 100 - 24);
    EXPECT_FLOAT_EQ(e->y, 50 - 22 + 20);
    EXPECT_EQ(e->colour, TextBox::kLabelColour);
    EXPECT_EQ(e->font, GuiManager::kGlyphFont36);
    EXPECT_FLOAT_EQ(e->scaleX, TextBox::kLabelScale);
    EXPECT_FALSE(e->visible); // until drawn
}

TEST_F(TextBoxTest, ShowLinesClampsToTheText) {
    struct Case {
        int32_t first, count;
        uint32_t wantFirst;
        int32_t wantVisible;
        uint32_t wantLabels, wantGlyphs;
    };
    const Case cases[] = {
        {3, 3, 3, 3, 3, 27}, {100, 3, 7, 3, 1, 4}, {-5, 3, 0, 3, 3, 27}, {2, 50, 2, 8, 3, 27},
        {2, -1, 2, 0, 0, 0}, {6, 3, 6, 3, 2, 13},  {0, 1, 0, 1, 1, 9},
    };
    auto box = Make(Words(15));
    for (const Case& c : cases) {
        box->ShowLines(c.first, c.count);
        EXPECT_EQ(box->FirstLine(), c.wantFirst) << c.first << "," << c.count;
        EXPECT_EQ(box->VisibleLineCount(), c.wantVisible) << c.first << "," << c.count;
        EXPECT_EQ(box->LabelIds().size(), c.wantLabels) << c.first << "," << c.count;
        EXPECT_EQ(box->VisibleGlyphCount(), c.wantGlyphs) << c.first << "," << c.count;
        // Each call removes the previous labels, so none pile up in the GUI.
        EXPECT_EQ(gui.Count(), c.wantLabels);
    }
    box->ShowLines(100, 3);
    EXPECT_EQ(Label(*box, 0), "w114");
}

TEST_F(TextBoxTest, InteractTurnsAFullyShownPageAndJumpTurnsBack) {
    auto box = Make(Words(15));
    box->revealed = 0;
    box->revealSpeed = 10 * TextBox::kOne;
    // The press stays set for all the updates that follow, yet turns a page only in an update
    // where the page is complete.
    GameTick::Get().newlyPressed = kButton_Interact;
    box->Update(); // 10 of 27
    box->Update(); // 20
    box->Update(); // 30: complete, the press turns the page
    EXPECT_EQ(box->FirstLine(), 3u);
    EXPECT_EQ(box->revealed, 0); // the new page types from its start
    EXPECT_EQ(Label(*box, 0), "w106 w107");
    for (int i = 0; i < 3; ++i) box->Update();
    EXPECT_EQ(box->FirstLine(), 6u);
    EXPECT_TRUE(box->IsLastPage());
    for (int i = 0; i < 5; ++i) box->Update(); // the last page stays
    EXPECT_EQ(box->FirstLine(), 6u);
    EXPECT_TRUE(box->finished);

    GameTick::Get().newlyPressed = kButton_Jump;
    box->Update();
    EXPECT_EQ(box->FirstLine(), 3u);
    GameTick::Get().newlyPressed = 0;
    box->Update();
    EXPECT_FALSE(box->finished); // a page back is not the last one
    GameTick::Get().newlyPressed = kButton_Jump;
    box->Update();
    box->Update();
    EXPECT_EQ(box->FirstLine(), 0u); // and no further
}

TEST_F(TextBoxTest, FinishedOnlyOnTheLastPageOnceFullyShown) {
    auto box = Make(Words(4)); // two lines: one page
    box->revealed = 0;
    box->revealSpeed = TextBox::kOne;
    std::vector<bool> finished;
    for (int i = 0; i < 20; ++i) {
        box->Update();
        finished.push_back(box->finished);
    }
    // 18 glyphs: revealed passes 18 x 4096 at the 19th update.
    EXPECT_EQ(std::count(finished.begin(), finished.end(), true), 2);
    // Being exactly at 18 glyphs after the 18th update is not enough; the reveal has to pass the
    // count.
    EXPECT_TRUE(finished[18]);
    EXPECT_FALSE(finished[17]);
}

// Frames of 0.02 s while it lives.
struct FrameStep {
    FrameStep() {
        qzEngineServices::Get().frameStep = [] { return 0.02f; };
    }
    // Clears the step rather than restoring an earlier one, so two of these must not overlap.
    ~FrameStep() { qzEngineServices::Get().frameStep = nullptr; }
};

TEST_F(TextBoxTest, TicksEveryFiftyMillisecondsWhileTyping) {
    effects_test::SoundRecorder sounds;
    FrameStep step;
    auto box = Make(Words(2)); // 9 glyphs
    box->revealed = 0;
    box->revealSpeed = TextBox::kOne;
    std::string pattern;
    for (int i = 0; i < 16; ++i) {
        box->Update();
        // Take gives the tick sounds since the last call, so each character of the pattern stands
        // for one update.
        pattern += sounds.Take({TextBox::kTickSound}).empty() ? '.' : 'T';
    }
    // Frames of 0.02 s: a tick every third frame; revealed passes 9 at the 10th update, so it stops.
    EXPECT_EQ(pattern, "..T..T..T.......");
}

// The text is UTF-8 and labels are compared after the replacement. An ellipsis is one code point
// but becomes three full stops, so a label can be longer than its line.
TEST_F(TextBoxTest, LabelsShowPlainQuotesAndFullStops) {
    struct Case {
        const char* text;
        const char* label;
    };
    const Case cases[] = {
        {"It\xE2\x80\x99s", "It's"},
        {"\xE2\x80\x9CHi\xE2\x80\x9D", "\"Hi\""},
        {"Wait\xE2\x80\xA6", "Wait..."},
        {"\xE2\x80\x98x", "\xE2\x80\x98x"}, // other quotes stay
        {"a\xE2\x80", "a"},                 // the text ends at a cut sequence
        {"a\xE2"
         "x",
         "a\xEF\xBF\xBD"
         "x"}, // a broken sequence shows as U+FFFD
    };
    for (const Case& c : cases) {
        auto box = Make(c.text);
        ASSERT_EQ(box->LabelIds().size(), 1u) << c.text;
        EXPECT_EQ(Label(*box, 0), c.label);
    }
}

TEST_F(TextBoxTest, AnOpenMarkerLeadsTheNextLinesLabel) {
    // Line 0 opens '#', line 1 closes it, line 2 opens '%', which runs on to line 3.
    auto box = Make("#aaa bbbb cc#c dddd %eee ffff gggg hhhh");
    ASSERT_EQ(box->LineCount(), 4u);
    EXPECT_EQ(Label(*box, 0), "#aaa bbbb");
    EXPECT_EQ(Label(*box, 1), "#cc#c dddd");
    EXPECT_EQ(Label(*box, 2), "%eee ffff");
    box->ShowLines(3, 3);
    EXPECT_EQ(Label(*box, 0), "%gggg hhhh"); // the state runs from the text's first line
}

TEST_F(TextBoxTest, EachLineTypesAfterThePagesEarlierLines) {
    // Line 0 "ab…c #x" is 7 code points and 9 label glyphs; line 1 follows an open marker.
    auto box = Make("ab\xE2\x80\xA6"
                    "c #x dddd yyyy");
    ASSERT_EQ(box->LineCount(), 2u);
    ASSERT_EQ(Label(*box, 0), "ab...c #x");
    ASSERT_EQ(Label(*box, 1), "#dddd yyyy");
    struct Case {
        int32_t revealed;
        uint32_t limits[2];
    };
    const Case cases[] = {
        {0, {0, 0}}, {2, {2, 0}},   {3, {5, 0}},    {7, {9, 0}},
        {9, {9, 3}}, {16, {9, 10}}, {100, {9, 10}}, {-5, {0, 0}},
    };
    box->ShowLines(0, 2);
    for (const Case& c : cases) {
        // The reveal is fixed point. The added 100 is less than one glyph and must not change a
        // limit.
        box->revealed = c.revealed * TextBox::kOne + 100;
        box->Draw();
        for (uint32_t k = 0; k < 2; ++k) {
            const GuiOverlay* e = gui.Find(box->LabelIds()[k]);
            // A label is visible even while its limit is 0.
            EXPECT_TRUE(e->visible);
            EXPECT_EQ(e->glyphLimit, c.limits[k]) << "revealed " << c.revealed << " label " << k;
        }
    }
}

TEST_F(TextBoxTest, HideHidesTheLabels) {
    auto box = Make(Words(4));
    box->Draw();
    EXPECT_TRUE(gui.Find(box->LabelIds()[0])->visible);
    // The result only says that no list move was possible; the box is still marked hidden and its
    // labels disappear.
    EXPECT_FALSE(box->Hide()); // no manager
    EXPECT_FALSE(box->shown);
    EXPECT_FALSE(gui.Find(box->LabelIds()[0])->visible);
    EXPECT_FALSE(gui.Find(box->LabelIds()[1])->visible);
}

TEST_F(TextBoxTest, LabelIdsAreUniqueAmongLiveLabelsAndLeaveTheirManager) {
    // Ids come from one pool shared by all boxes, so labels alive before this test are taken off
    // the expected number.
    const uint32_t liveAtStart = TextBox::LiveLabelCount();
    std::vector<std::unique_ptr<TextBox>> boxes;
    std::set<uint32_t> ids;
    // More labels than ids in all: the ids run out rather than repeat.
    for (int i = 0; i < 200; ++i) boxes.push_back(Make(Words(6)));
    for (const auto& box : boxes)
        for (uint32_t id : box->LabelIds()) {
            // The insert fails for an id already seen. 200 boxes of three lines ask for 600
            // labels, and boxes that come after the pool is used up have fewer or none.
            EXPECT_TRUE(ids.insert(id).second) << id;
            EXPECT_GE(id, TextBox::kFirstLabelId);
            EXPECT_LT(id, TextBox::kFirstLabelId + TextBox::kLabelIdCount);
        }
    EXPECT_EQ(ids.size(), TextBox::kLabelIdCount - liveAtStart);
    EXPECT_EQ(gui.Count(), ids.size());

    GuiManager other;
    GuiManager::SetCurrent(&other);
    boxes.clear(); // removed from the manager they joined, not the current one
    EXPECT_EQ(gui.Count(), 0u);
    EXPECT_EQ(TextBox::LiveLabelCount(), liveAtStart);
    auto box = Make(Words(2));
    EXPECT_EQ(box->LabelGui(), &other);
    EXPECT_EQ(other.Count(), 1u);
    // other is a local, so it must stop being the current manager before it is destroyed. The box
    // was declared after it and is destroyed first, while the manager that holds its label still
    // exists.
    GuiManager::SetCurrent(&gui);
}

TEST_F(TextBoxTest, AZeroLinePitchLaysOutNothing) {
    LogCapture log;
    auto box = Make(Words(4));
    box->extraLineSpacing = -10 * TextBox::kOne; // cancels the font's 10
    // The spacing takes effect at the next layout, so the text is set again. That also removes the
    // labels made with the old pitch.
    box->SetText(Words(4).c_str(), 0);
    EXPECT_TRUE(log.Contains("line pitch 0 lays out nothing"));
    EXPECT_EQ(box->LinesPerPage(), 0);
    EXPECT_EQ(box->VisibleGlyphCount(), 0u);
    EXPECT_TRUE(box->LabelIds().empty());
    EXPECT_EQ(gui.Count(), 0u);
    // Both have to cope with a box that has no lines and no labels.
    box->Update();
    box->Draw();
}

// The font is put in slot 0 only, so the other two slots have none to lay out with. They still
// keep the text, while the box of zero width keeps none.
TEST_F(TextBoxTest, WithoutLayoutShowsNothing) {
    struct Case {
        const char* why;
        TextBoxRect rect;
        uint8_t slot;
    };
    const Case cases[] = {
        {"zero width", {10, 20, 10, 53}, 0}, {"slot 2", kRect, 2}, {"slot 1 without font", kRect, 1}};
    for (const Case& c : cases) {
        TextBox box("text", nullptr, 0, 0, 0, c.slot, c.rect);
        box.UseFont(&font, 0);
        box.fontSlot = c.slot;
        box.SetText("some text", c.slot);
        EXPECT_EQ(box.LineCount(), 0u) << c.why;
        EXPECT_TRUE(box.LabelIds().empty()) << c.why;
        EXPECT_EQ(box.Text(), c.rect.x1 == c.rect.x0 ? "" : "some text") << c.why;
    }
}

TEST_F(TextBoxTest, KeepsTheFirst2048Lines) {
    std::string text;
    for (int i = 0; i < 2100; ++i) text += "a\n";
    auto box = Make(text);
    EXPECT_EQ(box->LineCount(), TextBox::kMaxLines);
    box->ShowLines(5000, 3);
    // 5000 is held to the last kept line, not to the last of the 2100 given.
    EXPECT_EQ(box->FirstLine(), TextBox::kMaxLines - 1);
}

TEST_F(TextBoxTest, StateSettlesAfterTheFirstUpdate) {
    auto box = Make(Words(2));
    EXPECT_EQ(box->state, 1);
    // The first update only changes the state, with frames and time at 0. The two after it count,
    // and the previous time stays one frame behind.
    box->Update();
    EXPECT_EQ(box->state, 0);
    EXPECT_EQ(box->previousState, 1);
    EXPECT_EQ(box->framesInState, 0);
    EXPECT_EQ(box->timeInState, 0);
    box->Update();
    box->Update();
    EXPECT_EQ(box->framesInState, 2);
    EXPECT_EQ(box->timeInState, 2 * TextBox::kFrameTime);
    EXPECT_EQ(box->previousTimeInState, TextBox::kFrameTime);
    uint8_t record[TextBox::kRecordSize];
    // Filled with a non-zero byte first, so the zeros found below must have been written by
    // FillRecord.
    std::fill(std::begin(record), std::end(record), 0xAB);
    box->FillRecord(record);
    EXPECT_TRUE(std::all_of(std::begin(record), std::end(record), [](uint8_t b) { return b == 0; }));
}

struct LoggingChild : TextBoxChild {
    LoggingChild(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    ~LoggingChild() override { log->push_back(name + " deleted"); }
    void Update() override { log->push_back(name + " update"); }
    void Draw() override { log->push_back(name + " draw"); }
    std::vector<std::string>* log;
    std::string name;
};

// The box has no log of its own, so the override of IsLastPage serves as a probe: it notes the
// call made during the box's update and passes on the real answer.
struct LoggingButtonBox : ButtonTextBox {
    LoggingButtonBox(std::vector<std::string>* log, const char* text)
        : ButtonTextBox(text, nullptr, 0, 0, 20, 0, kRect, std::make_unique<LoggingChild>(log, "a"),
                        std::make_unique<LoggingChild>(log, "b")),
          log(log) {}
    // The log is reached through a pointer, which lets this const method add to it.
    bool IsLastPage() const override {
        log->push_back("box update");
        return TextBox::IsLastPage();
    }
    std::vector<std::string>* log;
};

TEST_F(TextBoxTest, ButtonBoxRunsItsChildrenAfterTheBoxAndDrawsThemFirst) {
    std::vector<std::string> log;
    auto box = std::make_unique<LoggingButtonBox>(&log, "x");
    box->UseFont(&font, 0);
    box->SetText("hello there", 0);
    box->Update();
    box->Draw();
    EXPECT_TRUE(gui.Find(box->LabelIds()[0])->visible);
    // Destroyed before the comparison so that the log also holds the deletions, a before b.
    box.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"box update", "a update", "b update", "a draw", "b draw",
                                             "a deleted", "b deleted"}));
    EXPECT_EQ(gui.Count(), 0u);
}

// Fonts and tables by name, through the resource manager, with the font's atlas on a fake device.
class TextBoxResourceTest : public TextBoxTest {
protected:
    // The fake device is published before the font is added, since the font's atlas is made on it.
    // The number of cached font nodes is noted so that tests compare against it rather than
    // against zero. The font is the third handle, which a later test picks by index.
    void SetUp() override {
        TextBoxTest::SetUp();
        ASSERT_TRUE(m_rd.created);
        m_rd.device.Publish();
        m_nodes = FontNode::CacheCount();
        qzLocTextSource table;
        table.ids = {"SIGN"};
        table.languages = {{"English", {"Brindleport ahead"}}, {"French", {"Brindleport devant"}}};
        m_handles.push_back(m_resources->Add("test.loctext", WriteLocText(table)));
        m_handles.push_back(m_resources->Add(TextBox::kTextTable, WriteLocText(table)));
        m_handles.push_back(m_resources->Add("test.dsfont", WriteDsFont(MakeTestDsFont())));
    }
    // Undone in reverse: the cache is checked while the resources still exist, the handles are
    // released before their manager goes, and the device is withdrawn last.
    void TearDown() override {
        EXPECT_EQ(FontNode::CacheCount(), m_nodes); // every box let its font go
        for (qzResourceHandle* handle : m_handles) m_resources->manager.Release(handle);
        m_resources.reset();
        m_rd.device.Unpublish();
        TextBoxTest::TearDown();
    }

    render_test::FakeRenderDevice m_rd;
    uint32_t m_nodes = 0;
    std::vector<qzResourceHandle*> m_handles;
    std::unique_ptr<sprite_test::ResourceService> m_resources =
        std::make_unique<sprite_test::ResourceService>();
};

TEST_F(TextBoxResourceTest, LoadsItsFontAndTheTextOfAStringId) {
    const uint32_t french = Lookup2Hash("French", 6);
    TextBox box("SIGN", "test.loctext", french, "test.dsfont", 0, kRect);
    EXPECT_EQ(box.Text(), "Brindleport devant");
    ASSERT_EQ(box.LineCount(), 2u); // "Brindleport" runs over alone
    EXPECT_EQ(Label(box, 1), "devant");
    // Loading by name added one cached node, which the box gives up when it is destroyed.
    EXPECT_EQ(FontNode::CacheCount(), m_nodes + 1);

    TextBox missing("NOPE", "test.loctext", french, "test.dsfont", 1, kRect);
    EXPECT_EQ(missing.Text(), LocTable::kStringIdNotFound);
    EXPECT_EQ(missing.LineCount(), 2u); // the placeholder is shown
    EXPECT_EQ(Label(missing, 1), "not found>");
}

// The box takes a use beside the caller's, so the count goes from 1 to 2 and back to 1 when the
// inner scope ends; the caller still has to release its own. No table is named here, so the string
// comes from the one SetUp added as kTextTable.
TEST_F(TextBoxResourceTest, TakesAUseOfTheCallersFontNode) {
    FontNode* node = FontNode::Acquire(m_handles[2]);
    ASSERT_NE(node, nullptr);
    {
        TextBox box("SIGN", node, 100, 50, kRect);
        EXPECT_EQ(node->useCount, 2u);
        EXPECT_EQ(box.Text(), "Brindleport ahead"); // the current language
        EXPECT_EQ(box.lineSpacing, TextBox::kDefaultLineSpacing);
        EXPECT_EQ(box.LineCount(), 2u);
    }
    EXPECT_EQ(node->useCount, 1u);
    FontNode::Release(node);
}

} // namespace
