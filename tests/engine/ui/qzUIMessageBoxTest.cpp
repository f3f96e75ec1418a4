// Message boxes and dynamic buttons: Yes and No answer in the frame after the press, a reset result
// shows no stale answer, a box without background sizes has no nine-slice but placed and linked
// buttons, and a dynamic button's background joins it once its bank has loaded.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzTextComponent.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/text/OutlineLayout.h"
#include "engine/text/qzFont.h"
#include "engine/ui/NineSliceNode.h"
#include "engine/ui/qzUIDynamicButton.h"
#include "engine/ui/qzUIMessageBox.h"
#include "tests/engine/text/FontTestSupport.h"
#include "tests/engine/ui/UITestSupport.h"

namespace {

using ui_test::UIFixture;

constexpr const char* kSliceBank = "global:messagebox.anb";

// A bank with one solid picture serves as both the panel and the button background. MakeBox builds
// a box from it, but the pages load later, so tests that need collision sizes or drawn nodes call
// Settle first. Input set on the fixture reaches the box through Frame, and its answer comes back
// in the static result and answered, which all boxes share.
class qzUIMessageBoxTest : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        qzAnimBankSource source;
        // The 96 pixels of this page come out as a natural size of 1.5 units, so 64 pixels make
        // one unit; the sizes expected below rest on that.
        source.pages.push_back(
            qzAnimBankWriter::PageOfPicture(kAnimImage_Argb, 96, 96, anim_test::Solid(96, 96, 0xFF204060u)));
        qzAnimAnimationSource animation = qzAnimBankWriter::Animation("default", {0}, 0.1f);
        // Set before the push_back below, which stores a copy of the animation.
        animation.frames[0].named = {AnimNamedBox("9slice", 0, 0, 32, 32),
                                     AnimNamedBox("world_collision", 0, 0, 96, 96)};
        source.animations.push_back(animation);
        AddBank(kSliceBank, source);
    }

    // Fills in the fields before Build, which reads them. A backgroundWidth of 0 gives a box
    // without a nine-slice. The button offset (-4, 1) puts No at (-4, -1) and Yes at (4, -1).
    qzUIMessageBox* MakeBox(float backgroundWidth) {
        qzUIMessageBox* box = qzUI::CreateMessageBox("box");
        box->backgroundBank = kSliceBank;
        box->backgroundSize[0] = backgroundWidth;
        box->backgroundSize[1] = 1.0f;
        box->buttonBank = kSliceBank;
        box->buttonOffset[0] = -4.0f;
        box->buttonOffset[1] = 1.0f;
        box->buttonAction = 5;
        box->Build();
        return box;
    }

    // Frames until every page has loaded and the buttons hold their backgrounds.
    void Settle(int frames = 4) {
        for (int i = 0; i < frames; ++i) {
            Frame();
            // Pumped after the frame, so the UI sees a page finished here in the next round at the
            // earliest. That is why settling takes several rounds.
            qzAnimBank::PumpPageLoads();
        }
    }
};

TEST_F(qzUIMessageBoxTest, YesAndNoAnswerInTheFrameAfterThePress) {
    qzUIMessageBox* box = MakeBox(3.0f);
    Settle();
    EXPECT_EQ(qzUIMessageBox::result, qzUIMessageBox::kResult_Pending);
    const struct {
        bool yes;
        int32_t result;
    } cases[] = {{true, qzUIMessageBox::kResult_Yes}, {false, qzUIMessageBox::kResult_No}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yes ? "yes" : "no");
        // Both values are static, so the first case's Yes would still be there in the second one
        // and break its check for a pending result.
        qzUIMessageBox::result = qzUIMessageBox::kResult_Pending; // as a screen asking again
        qzUIMessageBox::answered = 0;
        // Enter presses whichever button has the focus, so the focus decides the answer.
        box->SetFocus(c.yes ? box->yesButton : box->noButton);
        input.enterPressed = true;
        Frame();
        // The first frame only registers the press; the answer is written in the second.
        EXPECT_EQ(qzUIMessageBox::result, qzUIMessageBox::kResult_Pending);
        Frame();
        EXPECT_EQ(qzUIMessageBox::result, c.result);
        EXPECT_EQ(qzUIMessageBox::answered, 1);
        Settle(3);
    }
}

TEST_F(qzUIMessageBoxTest, ThePointerAnswersOnTheButtonUnderIt) {
    qzUIMessageBox* box = MakeBox(3.0f);
    Settle();
    ASSERT_TRUE(box->yesButton->attached);
    // Yes sits at (4, -1); points are y-down.
    input.pointer = {4.0f, -1.0f, 0.0f};
    input.leftPressed = true;
    Frame();
    // As with Enter, the press needs a second frame before it becomes an answer.
    Frame();
    EXPECT_EQ(qzUIMessageBox::result, qzUIMessageBox::kResult_Yes);
}

TEST_F(qzUIMessageBoxTest, BuildPlacesAndLinksTheButtonsWithOrWithoutABackground) {
    for (float width : {3.0f, 0.0f}) {
        SCOPED_TRACE(width);
        // Frees the name for the second width; on the first pass there is no box yet.
        qzUI::DestroyGroup("box");
        qzUIMessageBox* box = MakeBox(width);
        EXPECT_EQ(box->background != nullptr, width > 0.0f);
        ASSERT_NE(box->yesButton, nullptr);
        ASSERT_NE(box->noButton, nullptr);
        // A smaller z is nearer, so this small step puts the buttons in front of the background.
        const float front = box->childDepth - 0.0005f;
        EXPECT_EQ(box->yesButton->Position(), (Vec3{4.0f, -1.0f, front}));
        EXPECT_EQ(box->noButton->Position(), (Vec3{-4.0f, -1.0f, front}));
        // Yes is on the right, so its left link leads to No and No's right link leads back.
        EXPECT_EQ(box->yesButton->links[qzUIButton::kLeft], box->noButton);
        EXPECT_EQ(box->noButton->links[qzUIButton::kRight], box->yesButton);
        EXPECT_EQ(box->GetFocus(), box->yesButton);
        EXPECT_EQ(qzUIRoot::Get().focusedGroup, box);
        EXPECT_EQ(box->yesButton->boundActions, (std::vector<uint8_t>{5}));
        EXPECT_EQ(box->messageText, nullptr);
        // The background and two buttons make 3; without a message no text node is added.
        EXPECT_EQ(box->GetChildCount(), width > 0.0f ? 3u : 2u);
    }
}

// Shown, a box draws over every node of the other groups however many they hold (their nodes step a
// whole unit nearer each, the groups only a ten-thousandth), also over a group made after it, and keeps
// that depth while it slides and when shown again; with nothing to cover it keeps its own depth.
TEST_F(qzUIMessageBoxTest, AShownBoxDrawsInFrontOfEveryNodeOfTheOtherGroups) {
    const struct {
        const char* what;
        int before, after;
    } cases[] = {
        {"alone", 0, 0}, {"over one node", 1, 0}, {"over many nodes", 12, 0}, {"over a later group", 3, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto fill = [](const char* name, int nodes) {
            qzUIGroup* group = qzUI::CreateGroup(name);
            for (int i = 0; i < nodes; ++i)
                qzUIGroup::AddImage(group, float(i), kButtonBank, "default", 0.0f);
        };
        fill("before", c.before);
        qzUIMessageBox* box = MakeBox(3.0f);
        // The box is hidden while the later group is made, so a depth chosen at creation could not
        // take that group into account. It has to be found when the box is shown.
        box->ClearEnabled();
        box->Hide();
        fill("after", c.after);
        box->SetEnabled();
        box->Show();
        box->MoveBy(2.0f, 0.0f, 0.05f, 0, nullptr);
        Settle(8);
        EXPECT_FLOAT_EQ(box->Position().x, 2.0f);
        std::vector<float> boxDepths, others;
        ui_test::DrawnDepths(box, boxDepths);
        ui_test::DrawnDepths(qzUI::FindGroup("before"), others);
        ui_test::DrawnDepths(qzUI::FindGroup("after"), others);
        ASSERT_EQ(boxDepths.size(), 3u) << "the background and both buttons";
        // One depth for each image. Without this check a list that came back too short would let
        // the comparisons below pass unnoticed.
        ASSERT_EQ(others.size(), size_t(c.before + c.after));
        for (const float depth : boxDepths)
            for (const float other : others) EXPECT_LT(depth, other);
        // The buttons stay in front of the box's own background.
        std::vector<float> yes, background;
        ui_test::DrawnDepths(box->yesButton, yes);
        ui_test::DrawnDepths(box->background, background);
        ASSERT_EQ(yes.size(), 1u);
        ASSERT_EQ(background.size(), 1u);
        EXPECT_LT(yes[0], background[0]);
        // With no other nodes the loop above compares nothing, so this case checks the depth
        // itself.
        if (others.empty()) {
            EXPECT_EQ(box->Position().z, 0.0f);
        }
        const float shown = box->Position().z;
        box->Hide();
        box->Show();
        // Showing the box again must not move it another step nearer.
        EXPECT_EQ(box->Position().z, shown) << "shown again at the same depth";
        // Frees the names and removes the nodes, which would otherwise count as others in the next
        // case.
        for (const char* name : {"before", "box", "after"}) qzUI::DestroyGroup(name);
    }
}

TEST_F(qzUIMessageBoxTest, SetMessageCopiesTheTextAndTakesTheMessageFont) {
    qzUIMessageBox* box = qzUI::CreateMessageBox("box");
    char text[] = "Quit?";
    box->SetMessage(text, 0xFF00FF00u);
    // Changes the caller's buffer after the call; a box that kept only the pointer would now
    // return "Xuit?".
    text[0] = 'X';
    EXPECT_STREQ(box->Message(), "Quit?");
    EXPECT_STREQ(box->messageFont, "_fonts:inconsolata.otf");
    EXPECT_EQ(box->messageFontSize, 75);
    EXPECT_EQ(box->messageColour, 0xFF00FF00u);
}

TEST_F(qzUIMessageBoxTest, ADynamicButtonTakesItsBackgroundOnceLoaded) {
    qzUIGroup* group = qzUI::CreateGroup("g");
    auto* button = new qzUIDynamicButton();
    button->SetupSized(kSliceBank, 2.0f, 0.5f, 1.0f, 2.0f, 3.0f);
    group->AddChild(button);
    float w = 0, h = 0;
    ASSERT_TRUE(button->GetCollisionSize(&w, &h));
    // Until the bank has loaded there is no natural size to scale, so the button reports 1 x 1.
    EXPECT_EQ(w, 1.0f);
    EXPECT_EQ(h, 1.0f);
    EXPECT_EQ(button->boundActions, (std::vector<uint8_t>{0}));
    Settle();
    ASSERT_TRUE(button->attached);
    EXPECT_EQ(button->FirstChild(), button->background);
    ASSERT_TRUE(button->GetCollisionSize(&w, &h));
    EXPECT_FLOAT_EQ(w, 3.0f); // 1.5 units natural x 2
    EXPECT_FLOAT_EQ(h, 0.75f);
    // Its sprite is the background's, made transparent: the nine-slice draws the picture.
    EXPECT_EQ(button->sprite, button->background->sprite);
    EXPECT_EQ(button->sprite->Quad().color >> 24, 0u);
    button->Hide();
    // The background takes over the hidden state during a frame, not in Hide itself.
    Frame();
    EXPECT_FALSE(button->background->flags & qzUINode::kFlagVisible);
    // Without a bank: no picture, 1 x 1.
    auto* bare = new qzUIDynamicButton();
    bare->SetupLabelled(nullptr, nullptr, 0, nullptr, 0, 0, 0, 0xFFFFFFFFu, 5);
    group->AddChild(bare);
    Settle(1);
    ASSERT_TRUE(bare->GetCollisionSize(&w, &h));
    EXPECT_EQ(w, 1.0f);
    EXPECT_EQ(bare->sprite, nullptr);
}

TEST_F(qzUIMessageBoxTest, ALabelledButtonStretchesItsBackgroundToTheLabel) {
    m_files.push_back(font_test::ReadFile(font_test::kInconsolataPath));
    ASSERT_FALSE(m_files.back().empty());
    m_handles.push_back(
        m_resources.Acquire(font_test::kInconsolata, m_files.back().data(), uint32_t(m_files.back().size())));
    qzUIGroup* group = qzUI::CreateGroup("g");
    const struct {
        const char* label;
        int32_t size;
    } cases[] = {{"Yes", 50}, {"A much longer label", 60}, {"", 50}};
    std::vector<float> widths;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto* button = new qzUIDynamicButton();
        button->SetupLabelled(kSliceBank, font_test::kInconsolata, c.size, c.label, 0, 0, 0, 0xFFFFFFFFu, 5);
        group->AddChild(button);
        ASSERT_NE(button->label, nullptr);
        Settle();
        ASSERT_TRUE(button->attached);
        const float bw = button->background->naturalWidth, bh = button->background->naturalHeight;
        ASSERT_EQ(bw, 1.5f);
        const OutlineLayout& layout = button->label->Layout();
        // The width is the widest line plus 2 units, and at least 1 unit, divided by the natural
        // width to give a factor. For the empty label that is (0 + 2) / 1.5 = 1.333, and 1.5 times
        // this is the 2 units expected at the end.
        const float sx = std::max(1.0f / bw, (button->label->MaxLineWidth() + 2.0f) / bw);
        // The height works the same way, with the lines' total height and a margin of 1 unit.
        const float sy = std::max(1.0f / bh, (float(layout.lineCount) * layout.lineHeight + 1.0f) / bh);
        EXPECT_FLOAT_EQ(button->background->sizeFactors[0], sx);
        EXPECT_FLOAT_EQ(button->background->sizeFactors[1], sy);
        if (c.label[0]) {
            EXPECT_GT(button->label->MaxLineWidth(), 0.0f);
        }
        float w = 0, h = 0;
        ASSERT_TRUE(button->GetCollisionSize(&w, &h));
        EXPECT_FLOAT_EQ(w, 1.5f * sx);
        widths.push_back(w);
    }
    // Two units of margin around the widest line; an empty label still gets them.
    EXPECT_GT(widths[1], widths[0] + 4.0f);
    EXPECT_FLOAT_EQ(widths[2], 2.0f);
    // The order matters: the UI goes first, so that no label still uses the font when the fonts
    // are released, and the release lists run last to free what both have queued.
    qzUI::Shutdown();
    qzFont::ReleaseAll();
    font_test::RunReleaseLists();
}

} // namespace
