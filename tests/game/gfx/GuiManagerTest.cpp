// The widget manager: owned widgets by ascending id, the passes of the current manager around the
// sprite batch's items, the letterbox bars by state and display mode, and refused duplicates.
#include "game/gfx/GuiManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/qzPlatform.h"
#include "engine/render/qzIndexBuffer.h"
#include "game/gfx/GuiImage.h"
#include "game/gfx/Layer2DState.h"
#include "game/gfx/ScreenFade.h"
#include "tests/game/gfx/GuiWidgetTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

// Notes its updates, draws (with the batch items drawn so far) and destruction.
struct Journal {
    // Widgets and test write to the same list, so its order is the order in which things happened
    // across widgets.
    std::vector<std::string> lines;
};

// The destructor writes a line too, which makes ownership visible: a test sees when the manager
// deletes a widget. The journal is held by reference and so must outlive its elements.
class NotingElement : public GuiElement {
public:
    NotingElement(Journal& journal, int32_t id, int8_t layer = 0) : m_journal(journal) {
        this->id = id;
        this->layer = layer;
    }
    ~NotingElement() override { m_journal.lines.push_back("delete " + std::to_string(id)); }
    void Update() override { m_journal.lines.push_back("update " + std::to_string(id)); }
    void Draw(qzRenderContext&) override {
        const SpriteBatchRenderer* batch = SpriteBatchRenderer::Instance();
        // The batch's count of drawn items places the draw in the frame: 0 means before the
        // sprites, 1 after the item from QueueItem. Without a batch the count reads 0.
        m_journal.lines.push_back("draw " + std::to_string(id) + " after " +
                                  std::to_string(batch ? batch->DrawnItems() : 0) + " items");
    }

private:
    Journal& m_journal;
};

// Forces the window's focus on, since widgets are updated only with it, and puts the earlier value
// back afterwards because the flag outlives the test.
class GuiManagerTest : public widget_test::Fixture {
protected:
    void SetUp() override {
        widget_test::Fixture::SetUp();
        m_focus = WindowHasFocus();
        SetWindowHasFocus(true);
    }
    void TearDown() override {
        SetWindowHasFocus(m_focus);
        widget_test::Fixture::TearDown();
    }
    // One sprite item in the batch, so that the passes can tell before from after.
    void QueueItem() {
        m_quad.vertexCount = 4;
        // An item is taken by index, filled in through its record and only then added. The record
        // keeps the addresses of the fixture's buffers and texture, so these are members and not
        // locals: they are still needed when Frame draws.
        const uint16_t index = batch->TakeItem();
        BatchItem& item = batch->ItemRecord(index);
        item.vertexBuffer = &m_quad;
        item.indexBuffer = &m_indices;
        item.texture = &m_sheet;
        item.triangleCount = 2;
        item.flags = BatchItem::kFlag_Textured;
        item.name = "sprite";
        batch->AddItem(0, index);
    }

    Journal journal;
    qzVertexBuffer m_quad;
    qzIndexBuffer m_indices;
    qzTexture m_sheet;
    bool m_focus = true;
};

// Ids are signed and -4 comes first. With layer 0 widgets only, each update precedes the first
// draw; destroying the manager deletes its widgets in the same ascending order.
TEST_F(GuiManagerTest, WidgetsRunInAscendingIdOrderWhateverOrderTheyCameIn) {
    for (int32_t id : {5, 2, 9, -4}) ASSERT_TRUE(gui->Add(new NotingElement(journal, id)));
    Frame();
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"update -4", "update 2", "update 5", "update 9",
                                                       "draw -4 after 0 items", "draw 2 after 0 items",
                                                       "draw 5 after 0 items", "draw 9 after 0 items"}));
    journal.lines.clear();
    gui.reset();
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"delete -4", "delete 2", "delete 5", "delete 9"}));
}

// The frame runs layer 1's draws, then the updates, then the sprites and layer 0's draws. A layer
// 1 widget therefore shows what it held before this frame's update. The hidden widget is left out
// of the updates as well as the draws, so no line names 3.
TEST_F(GuiManagerTest, LayerOneDrawsBeforeTheSpritesLayerZeroAfterThemAndHiddenWidgetsSitOut) {
    gui->Add(new NotingElement(journal, 1, 0));
    gui->Add(new NotingElement(journal, 2, 1));
    auto* hidden = new NotingElement(journal, 3, 1);
    hidden->SetVisible(false);
    gui->Add(hidden);
    QueueItem();
    Frame();
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"draw 2 after 0 items", "update 1", "update 2",
                                                       "draw 1 after 1 items"}));

    // Without the window's focus nothing is updated; without a current manager nothing runs.
    journal.lines.clear();
    SetWindowHasFocus(false);
    Frame();
    // The loss of focus stops the updates but not the drawing.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"draw 2 after 0 items", "draw 1 after 1 items"}));
    SetWindowHasFocus(true);
    journal.lines.clear();
    // The manager still exists and still owns its widgets; it is just no longer the one the passes
    // look up.
    GuiManager::SetCurrent(nullptr);
    Frame();
    EXPECT_TRUE(journal.lines.empty());
}

TEST_F(GuiManagerTest, LayerZeroLiesUnderTheScreenFade) {
    AddTexture("a.tex", 8, 8);
    gui->Add(new GuiImage(0, 0, 8, 8, 1, "a.tex", false, 1.0f, 1.0f));
    ScreenFade::Get().Reset();
    ScreenFade::Get().brightness[0] = -8; // half dark
    const std::vector<widget_test::Draw> draws = Frame();
    // Reset before the first ASSERT, which would leave the test early on failure and hand the
    // darkened fade to the tests after it.
    ScreenFade::Get().Reset();
    ASSERT_EQ(draws.size(), 2u);
    // Draws are told apart by their vertex buffer: the widget's must be the first of the two.
    EXPECT_EQ(draws[0].vertices, static_cast<const qzGpuBuffer*>(static_cast<GuiImage*>(gui->Element(1))->Vertices()));
    EXPECT_NE(draws[1].vertices, draws[0].vertices) << "the fade's quad comes after the widget";
}

TEST_F(GuiManagerTest, TheLetterboxShowsInPlayStatesUnlessStretchedOrTurnedOff) {
    AddTexture("black_bar.tex", 16, 16);
    AddTexture("black_bar_horizontal.tex", 16, 16);
    int32_t state = 0;
    static int32_t* s_state = nullptr;
    // The lambda captures nothing, so the local reaches it through a static pointer, which is good
    // only while this test runs.
    s_state = &state;
    Layer2DState::Get().gameStateQuery = [] { return *s_state; };
    const struct {
        int32_t state;
        int32_t displayMode;
        bool noBars;
        size_t bars;
    } cases[] = {
        {21, 0, false, 4}, {13, 2, false, 4}, {8, 0, false, 0},  {3, 0, false, 0},  {10, 0, false, 0},
        {1, 0, false, 0},  {5, 0, false, 4},  {21, 1, false, 0}, {21, 0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " mode " << c.displayMode << " no bars "
                                        << c.noBars);
        state = c.state;
        DisplaySettings::Get().displayMode = c.displayMode;
        Layer2DState::Get().noBars = c.noBars;
        // No other widget was added and no sprite queued, so the number of draws is the number of
        // bars.
        EXPECT_EQ(Frame().size(), c.bars);
    }
    // The bars as made: left, right, top, bottom, reset-tinted, ids from 10001.
    const struct {
        int32_t x, y;
        const char* texture;
        // Quads take the texture's width times the scale: both textures are 16 wide, so the
        // upright bars have scale 1 and the horizontal ones scale 2. The logical screen begins at
        // x 128 and y 96 in widget space and is 256 by 192, which puts the right bar at 128 + 256
        // = 384 and the bottom one at 96 + 192 = 288.
        float width;
    } bars[] = {{0, 0, "black_bar.tex", 16}, {384, 64, "black_bar.tex", 16},
                {0, -32, "black_bar_horizontal.tex", 32}, {0, 288, "black_bar_horizontal.tex", 32}};
    for (int32_t i = 0; i < GuiManager::kBarCount; ++i) {
        const GuiImage* bar = gui->Bar(i);
        ASSERT_NE(bar, nullptr) << i;
        EXPECT_EQ(bar->x, bars[i].x);
        EXPECT_EQ(bar->y, bars[i].y);
        EXPECT_EQ(bar->textureName, bars[i].texture);
        EXPECT_FLOAT_EQ(bar->QuadWidth(), bars[i].width);
        EXPECT_EQ(bar->id, GuiManager::kFirstBarId + i);
        EXPECT_TRUE(bar->resetTint);
    }
}

// Add takes the widget over whatever it answers: a refused one is deleted before the call returns,
// so the caller must not touch its pointer after false.
TEST_F(GuiManagerTest, ATakenIdKeepsItsWidgetAndTheRefusedOneIsFreed) {
    LogCapture log;
    auto* first = new NotingElement(journal, 7);
    ASSERT_TRUE(gui->Add(first));
    EXPECT_FALSE(gui->Add(new NotingElement(journal, 7)));
    EXPECT_EQ(journal.lines, std::vector<std::string>{"delete 7"}) << "the refused one, at once";
    EXPECT_TRUE(log.Contains("GuiManager::Add(ERROR)"));
    // Both widgets would log the same "delete 7"; finding the first still in place shows which of
    // them went.
    EXPECT_EQ(gui->Element(7), first);
    EXPECT_EQ(gui->ElementCount(), 1u);
    // A null widget is refused rather than stored.
    EXPECT_FALSE(gui->Add(nullptr));

    journal.lines.clear();
    gui->Remove(8); // unknown: nothing
    EXPECT_TRUE(journal.lines.empty());
    // Remove deletes the widget as well as forgetting it, so pointers to it end here.
    gui->Remove(7);
    EXPECT_EQ(journal.lines, std::vector<std::string>{"delete 7"});
    EXPECT_EQ(gui->Element(7), nullptr);
    EXPECT_EQ(gui->ElementCount(), 0u);
}

TEST_F(GuiManagerTest, ADeletedCurrentManagerIsNoLongerCurrent) {
    EXPECT_EQ(GuiManager::Current(), gui.get());
    // The manager's destructor clears the current pointer when it names that manager; otherwise
    // the frame below would run its passes on a freed object.
    gui.reset();
    EXPECT_EQ(GuiManager::Current(), nullptr);
    Frame(); // the passes find none
}

} // namespace
