// The demo's quit box answered through the real input path: keys pressed into the input manager,
// player 0's map, the UI root's navigation and pointer dispatch, the message box, the quit request.
#include <gtest/gtest.h>

#include "engine/core/qzEngineServices.h"
#include "engine/input/qzInputManager.h"
#include "engine/ui/qzUIDynamicButton.h"
#include "engine/ui/qzUIMessageBox.h"
#include "engine/ui/qzUIRoot.h"
#include "game/demo/DemoQuitBox.h"
#include "tests/engine/render/AnimTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tools/qzDemoUiBanks.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr uint8_t kRight = 39, kReturn = 13;

qzInputManager* g_input = nullptr;
int g_quits = 0;
float g_pointer[2] = {};

class DemoQuitBoxTest : public anim_test::AnimFixture {
protected:
    void SetUp() override {
        AnimFixture::SetUp();
        // The demo data's own panel.
        m_files.push_back(MakeDemoPanelBank());
        m_handles.push_back(m_resources.Acquire(DemoQuitBox::kPanelBank, m_files.back().data(),
                                                uint32_t(m_files.back().size())));
        ASSERT_NE(m_handles.back(), nullptr);
        g_input = &input;
        g_quits = 0;
        qzEngineServices& services = qzEngineServices::Get();
        m_saved = services;
        services.inputManager = [] { return g_input; };
        services.requestQuit = [] { ++g_quits; };
        services.pointerPosition = [](float* x, float* y) {
            *x = g_pointer[0];
            *y = g_pointer[1];
            return true;
        };
        ASSERT_TRUE(box.Open());
    }
    void TearDown() override {
        box.Close();
        qzEngineServices::Get() = m_saved;
        g_input = nullptr;
        AnimFixture::TearDown();
    }
    // One engine frame: input, then the game's frame with the box.
    void Frame() {
        input.Update(kStep);
        box.Update(kStep);
        qzAnimBank::PumpPageLoads();
    }
    void Tap(uint8_t key) {
        input.PressKey(key);
        Frame();
        input.ReleaseKey(key);
        Frame();
    }

    qzInputManager input{&m_resources};
    DemoQuitBox box;

private:
    qzEngineServices m_saved;
};

TEST_F(DemoQuitBoxTest, ReturnOnTheFocusedNoClosesTheBox) {
    LogCapture log;
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(box.Box()->GetFocus(), box.Box()->noButton);
    Tap(kReturn);
    EXPECT_EQ(box.LastAnswer(), DemoQuitBox::kNo);
    EXPECT_EQ(g_quits, 0);
    // Gone, message and labels with it, not only hidden.
    EXPECT_FALSE(box.IsOpen());
    EXPECT_EQ(qzUI::FindGroup(DemoQuitBox::kGroupName), nullptr);
    EXPECT_EQ(qzUIRoot::Get().focusedGroup, nullptr);
    EXPECT_TRUE(log.Contains("DemoQuitBox: \"no\": the box closes"));
    // Closed, it takes no more keys.
    Tap(kReturn);
    EXPECT_EQ(g_quits, 0);
}

TEST_F(DemoQuitBoxTest, RightThenReturnAnswersYesAndRequestsTheQuitOnce) {
    for (int i = 0; i < 3; ++i) Frame();
    Tap(kRight);
    EXPECT_EQ(box.Box()->GetFocus(), box.Box()->yesButton);
    EXPECT_TRUE(box.IsAsking());
    Tap(kReturn);
    EXPECT_EQ(box.LastAnswer(), DemoQuitBox::kYes);
    EXPECT_EQ(g_quits, 1);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(g_quits, 1);
}

// Running right when the question comes: the held arrow is not a choice, Return still answers "no";
// let go and pressed again, it moves the focus.
TEST_F(DemoQuitBoxTest, AnArrowHeldAsTheBoxOpensMovesTheFocusOnlyOncePressedAgain) {
    box.Close();
    input.PressKey(kRight);
    Frame();
    ASSERT_TRUE(box.Open());
    // Longer than the repeat delay.
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_EQ(box.Box()->GetFocus(), box.Box()->noButton);
    input.ReleaseKey(kRight);
    Frame();
    Tap(kRight);
    EXPECT_EQ(box.Box()->GetFocus(), box.Box()->yesButton);

    box.Close();
    input.PressKey(kRight);
    Frame();
    ASSERT_TRUE(box.Open());
    Frame();
    Tap(kReturn);
    EXPECT_EQ(box.LastAnswer(), DemoQuitBox::kNo);
    EXPECT_EQ(g_quits, 0);
    input.ReleaseKey(kRight);
    Frame();
}

TEST_F(DemoQuitBoxTest, AClickOnYesAnswersYes) {
    for (int i = 0; i < 3; ++i) Frame();
    // Yes sits at (2.5, -1) units: as a pointer over the 1920 x 1080 back buffer, y up.
    g_pointer[0] = 2.5f * 64.0f / 960.0f;
    g_pointer[1] = -1.0f * 64.0f / 540.0f;
    {
        sys::Lock lock(input.Pointer().Lock());
        input.Pointer().buttons = qzPointerInput::kButtonLeft;
    }
    Frame();
    {
        sys::Lock lock(input.Pointer().Lock());
        input.Pointer().buttons = 0;
    }
    Frame();
    EXPECT_EQ(box.LastAnswer(), DemoQuitBox::kYes);
    EXPECT_EQ(g_quits, 1);
}

} // namespace
