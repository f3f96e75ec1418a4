// Groups: neighbour linking in one and two passes, navigation over columns and rows with disabled
// buttons, a lost focus and a cycle that ends, presses by bound actions and Enter, the navigation
// sound, flags passed to children and tints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/object/qzAnimInstance.h"
#include "tests/engine/ui/UITestSupport.h"

namespace {

using ui_test::UIFixture;

// Small groups are built by hand and stepped through here. SetUp makes an empty group "g" and a
// test fills it. Focus(twoPasses) links the neighbours and picks a focus, so buttons go in before
// it and SetFocus comes after it. Navigate takes a step directly, while Frame sends the input
// through the whole UI. The buttons vector is the tests' own index of the group.
class qzUIGroupTest : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        group = qzUI::CreateGroup("g");
    }
    // Three buttons 2 units apart: a column from the top, or a row from the left.
    void Line(bool column, int count = 3) {
        for (int i = 0; i < count; ++i) {
            // Three buttons get the positions -3, 0 and 3; a count of 2 gives -3 and 0. A column
            // negates them, because y points up and button 0 has to be the top one.
            const float at = (float(i) - 1.0f) * 3.0f;
            buttons.push_back(column ? Button(group, 0.0f, -at) : Button(group, at, 0.0f));
        }
    }
    // Turns a link or a focus into a number the tables can hold; a null pointer is not in the
    // vector and gives -1.
    int IndexOf(qzUIButton* button) const {
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i] == button) return int(i);
        return -1;
    }
    qzUIGroup* group = nullptr;
    std::vector<qzUIButton*> buttons;
};

TEST_F(qzUIGroupTest, LinkingFindsFacingNeighboursAndWrapsInTheSecondPass) {
    const struct {
        const char* name;
        bool column;
        bool twoPasses;
        // Links of each button as indices (up, right, down, left), -1 for none.
        std::vector<std::vector<int>> links;
    } cases[] = {
        {"column, one pass", true, false, {{-1, -1, 1, -1}, {0, -1, 2, -1}, {1, -1, -1, -1}}},
        {"column, two passes", true, true, {{2, -1, 1, -1}, {0, -1, 2, -1}, {1, -1, 0, -1}}},
        {"row, two passes", false, true, {{-1, 1, -1, 2}, {-1, 2, -1, 0}, {-1, 0, -1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp has already made a "g", so even the first case replaces it. The pointers in
        // buttons belong to the old group and must be dropped before Line adds new ones.
        qzUI::DestroyGroup("g");
        group = qzUI::CreateGroup("g");
        buttons.clear();
        Line(c.column);
        group->Focus(c.twoPasses);
        EXPECT_EQ(qzUIRoot::Get().focusedGroup, group);
        EXPECT_EQ(group->GetFocus(), buttons[0]);
        for (size_t b = 0; b < buttons.size(); ++b) {
            std::vector<int> links;
            // In the two-pass column the top button gives {2, -1, 1, -1}: nothing lies above it,
            // so its up link wraps to the bottom button.
            for (qzUIButton* link : buttons[b]->links) links.push_back(IndexOf(link));
            EXPECT_EQ(links, c.links[b]) << "button " << b;
            EXPECT_EQ(buttons[b]->linked, 1);
        }
    }
}

TEST_F(qzUIGroupTest, NavigateWalksTheLinksPastDisabledButtons) {
    const struct {
        const char* name;
        bool column;
        int count;
        bool twoPasses;
        std::vector<int> disabled;
        int start;
        int direction;
        int expected; // -1: the group lost its focus
    } cases[] = {
        {"down from the bottom wraps to the top", true, 3, true, {}, 2, qzUIButton::kDown, 0},
        {"up from the top wraps to the bottom", true, 3, true, {}, 0, qzUIButton::kUp, 2},
        {"one pass does not wrap", true, 3, false, {}, 2, qzUIButton::kDown, 2},
        {"a disabled middle is skipped", false, 3, true, {1}, 0, qzUIButton::kRight, 2},
        {"a step with no link stays", false, 3, false, {}, 0, qzUIButton::kUp, 0},
        {"around to itself loses the focus", false, 2, true, {1}, 0, qzUIButton::kRight, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qzUI::DestroyGroup("g");
        group = qzUI::CreateGroup("g");
        buttons.clear();
        Line(c.column, c.count);
        for (int d : c.disabled) buttons[d]->ClearEnabled();
        group->Focus(c.twoPasses);
        group->SetFocus(buttons[c.start]);
        uint8_t steps[4] = {};
        steps[c.direction] = 1;
        group->Navigate(steps);
        // A lost focus is null, which IndexOf turns into -1. In the last case button 1 is
        // disabled, so the step right from 0 wraps back to 0 itself.
        EXPECT_EQ(IndexOf(group->GetFocus()), c.expected);
    }
}

TEST_F(qzUIGroupTest, ACycleOfDisabledButtonsEndsTheWalkAndKeepsTheFocus) {
    Line(false);
    buttons[1]->ClearEnabled();
    buttons[2]->ClearEnabled();
    // The links run 0, 1, 2, 1, 2 and so on. The walk never comes back to its start, so a check
    // for the start alone would not end it.
    buttons[0]->links[qzUIButton::kRight] = buttons[1];
    buttons[1]->links[qzUIButton::kRight] = buttons[2];
    buttons[2]->links[qzUIButton::kRight] = buttons[1];
    // Marked as linked, the buttons keep these hand-made links when Focus runs.
    for (qzUIButton* b : buttons) b->linked = 1;
    group->Focus(false);
    group->SetFocus(buttons[0]);
    const uint8_t right[4] = {0, 1, 0, 0};
    group->Navigate(right);
    EXPECT_EQ(group->GetFocus(), buttons[0]);
}

TEST_F(qzUIGroupTest, StepsPressABoundNavigationActionAndPlayTheSoundOnAMove) {
    // A lone button bound to action 10 has no links: every right step presses it.
    qzUIButton* lone = Button(group, 0, 0, nullptr, 10);
    group->navigationSound = 119;
    group->Focus(true);
    const uint8_t right[4] = {0, 1, 0, 0};
    for (int i = 0; i < 2; ++i) {
        group->Navigate(right);
        EXPECT_TRUE(lone->flags & qzUINode::kFlagPressed);
        EXPECT_EQ(lone->trigger, 10);
        Frame();
    }
    EXPECT_TRUE(ui_test::Sounds().empty()); // the focus never moved

    qzUIButton* next = Button(group, 3, 0);
    group->Focus(true); // links only the new button
    // lone was linked while it was alone and is not searched again, so its link to next has to be
    // set by hand.
    EXPECT_EQ(lone->links[qzUIButton::kRight], nullptr);
    next->links[qzUIButton::kLeft] = lone;
    lone->links[qzUIButton::kRight] = next;
    group->Navigate(right);
    EXPECT_EQ(group->GetFocus(), next);
    ASSERT_EQ(ui_test::Sounds().size(), 1u);
    EXPECT_EQ(ui_test::Sounds()[0].owner, group);
    EXPECT_EQ(ui_test::Sounds()[0].id, 119);
}

TEST_F(qzUIGroupTest, BoundActionsPressOnTheirPressedFrameAndEnterPressesAnyFocus) {
    qzUIButton* button = Button(group, 0, 0, nullptr, 5);
    button->boundActions.push_back(7);
    group->Focus(false);
    input.actionPressed[5] = 1.0f;
    input.actionPressed[7] = 1.0f;
    Frame();
    EXPECT_TRUE(button->flags & qzUINode::kFlagPressed);
    EXPECT_EQ(button->trigger, 7); // the later action wins
    // The test does not clear the presses itself. It counts on a press lasting for a single Frame,
    // or the check after the held action would fail.
    Frame();
    input.actionHeld[5] = 0.5f; // held, not pressed: no press
    Frame();
    EXPECT_FALSE(button->flags & qzUINode::kFlagPressed);
    button->boundActions.clear();
    input.enterPressed = true;
    Frame();
    EXPECT_TRUE(button->flags & qzUINode::kFlagPressed);
    EXPECT_EQ(button->trigger, qzUIButton::kTriggerEnter);
    // An inactive group does not navigate.
    group->Deactivate();
    input.enterPressed = true;
    Frame();
    EXPECT_FALSE(button->flags & qzUINode::kFlagPressed);
}

TEST_F(qzUIGroupTest, OnlyTheFocusStaysSelected) {
    Line(false);
    group->Focus(true);
    Frame();
    Frame();
    EXPECT_EQ(buttons[0]->visualState, kUIState_Selected);
    input.stick[0] = 1.0f;
    Frame();
    // Back to the centre after one frame, so that the stick makes a single step; the two frames
    // after it let both visual states catch up.
    input.stick[0] = 0.0f;
    Frame();
    Frame();
    EXPECT_EQ(buttons[0]->visualState, kUIState_Default);
    EXPECT_EQ(buttons[1]->visualState, kUIState_Selected);
}

TEST_F(qzUIGroupTest, FlagsReachDirectChildrenAndTintKeepsSpriteAlpha) {
    Line(false, 2);
    qzUIGroup* inner = qzUI::CreateGroup("inner");
    group->ClearEnabled();
    group->Hide();
    group->Deactivate();
    for (qzUIButton* b : buttons) EXPECT_EQ(b->flags & 0x07, 0);
    EXPECT_EQ(inner->flags & 0x07, 0x07);
    group->SetEnabled();
    group->Show();
    group->Activate();
    group->Select();
    for (qzUIButton* b : buttons) {
        EXPECT_EQ(b->flags & 0x07, 0x07);
        // Select is the exception: it does not pass its flag on to the buttons.
        EXPECT_FALSE(b->flags & qzUINode::kFlagSelected);
    }
    buttons[0]->sprite->Quad().color = 0x80FFFFFFu;
    const uint32_t dim = 0xFF212121u;
    group->SetTint(&dim);
    // The three colour bytes become 0x21 and the alpha stays 0x80, although the tint carries 0xFF.
    EXPECT_EQ(buttons[0]->sprite->Quad().color, 0x80212121u);
    EXPECT_EQ(buttons[1]->sprite->Quad().color, 0xFF212121u);
}

} // namespace
