/*
 * Drives the yes/no box through what a menu screen does with it: create, show, let the UI tree
 * slide it, read the answer, hide. The answer sits in the static qzUIMessageBox::result, not in a
 * box, so it can outlast the question it belongs to. The fixture starts the UI kit for the first
 * two tests; the last runs without it.
 */
#include "game/ui/MenuMessageBox.h"

#include <gtest/gtest.h>

#include "engine/ui/qzUIDynamicButton.h"
#include "engine/ui/qzUIMessageBox.h"
#include "engine/ui/qzUIRoot.h"
#include "tests/game/ui/MenuFakes.h"

namespace {

using MenuMessageBoxTest = menu_test::MenuFixture;

// Built off the left edge, disabled and hidden; shown with "No" focused (a stray Return keeps the
// screen), slid to the middle; hidden, disabled and slid back off.
TEST_F(MenuMessageBoxTest, WaitsOffTheLeftAndShowsInTheMiddleWithNoFocused) {
    qzUIMessageBox* box = MenuMessageBox::Create("TestMessageBox", 1.25f, 1.75f);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->noButton, nullptr);
    EXPECT_FLOAT_EQ(box->Position().x, -128.0f);
    EXPECT_EQ(box->flags & (qzUINode::kFlagEnabled | qzUINode::kFlagVisible), 0);

    // A Yes left from an earlier question; if Show kept it, the next TakeAnswer would give 1 and
    // the screen would leave unasked.
    qzUIMessageBox::result = qzUIMessageBox::kResult_Yes;
    MenuMessageBox::Show(box, "Leave?", 36);
    EXPECT_EQ(MenuMessageBox::TakeAnswer(), -1) << "a stale answer is dropped";
    EXPECT_EQ(box->focus, box->noButton);
    EXPECT_NE(box->flags & qzUINode::kFlagEnabled, 0);
    // Half a second of updates; the UI tree moves the box, so without them it would still be off
    // screen.
    for (int i = 0; i < 30; ++i) qzUIRoot::Get().Update(1.0f / 60.0f);
    EXPECT_NEAR(box->Position().x, 0.0f, 1e-3f);

    MenuMessageBox::Hide(box);
    EXPECT_EQ(box->flags & qzUINode::kFlagEnabled, 0);
    for (int i = 0; i < 30; ++i) qzUIRoot::Get().Update(1.0f / 60.0f);
    EXPECT_NEAR(box->Position().x, -128.0f, 1e-3f);
}

TEST_F(MenuMessageBoxTest, TakeAnswerGivesEachAnswerOnce) {
    struct Case {
        int32_t result, answer;
    } cases[] = {
        {qzUIMessageBox::kResult_Pending, -1},
        {qzUIMessageBox::kResult_Yes, 1},
        {qzUIMessageBox::kResult_No, 0},
    };
    // Reading also resets the result, so a screen that polls each frame acts once on a Yes or No.
    for (const Case& c : cases) {
        qzUIMessageBox::result = c.result;
        EXPECT_EQ(MenuMessageBox::TakeAnswer(), c.answer) << c.result;
        EXPECT_EQ(MenuMessageBox::TakeAnswer(), -1) << "taken once: " << c.result;
    }
}

TEST(MenuMessageBoxWithoutUi, NoBoxBeforeTheKitStarts) {
    EXPECT_EQ(MenuMessageBox::Create("TestMessageBox", 1.0f, 1.0f), nullptr);
    MenuMessageBox::Show(nullptr, "Leave?", 36); // nothing to show; the answer is still reset
    EXPECT_EQ(MenuMessageBox::TakeAnswer(), -1);
}

} // namespace
