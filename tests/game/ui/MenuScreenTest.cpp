#include "game/ui/MenuScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/qzUIButton.h"
#include "engine/ui/qzUIGroup.h"
#include "engine/ui/qzUINode.h"
#include "engine/ui/qzUIRoot.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/Layer2DState.h"

namespace {

// A screen whose UpdateState sets the sub-states of a plan, frame by frame, and records its entries.
class PlannedScreen : public MenuScreen {
public:
    void OnEnterState() override { entries.push_back(subState); }
    void UpdateState() override {
        seenAtUpdate.push_back(subState);
        if (frame < plan.size()) subState = plan[frame];
        ++frame;
    }
    // With its own manager and two groups, as every screen builds them.
    void Build() {
        OpenGui();
        CreateGroup("MENUTEST_A");
        CreateGroup("MENUTEST_B");
    }

    std::vector<int8_t> plan;
    std::vector<int8_t> entries, seenAtUpdate;
    size_t frame = 0;
};

TEST(MenuScreenTest, ASubStateIsEnteredAtTheStartOfTheNextFrameAndTheSameValueIsNotEnteredAgain) {
    PlannedScreen screen;
    EXPECT_EQ(screen.subState, 1);
    EXPECT_EQ(screen.previousSubState, 0);
    EXPECT_EQ(screen.completed, 0);
    ASSERT_NE(screen.GetView(), nullptr);
    EXPECT_EQ(screen.GetViewAddress()->get(), screen.GetView());
    // Frame 1 enters 1; its update sets 2 (entered on frame 2); frame 2 sets 2 again (nothing); frame
    // 3 sets 5, entered on frame 4.
    screen.plan = {2, 2, 5, 5};
    for (int frame = 0; frame < 4; ++frame) screen.Update();
    EXPECT_EQ(screen.entries, (std::vector<int8_t>{1, 2, 5}));
    EXPECT_EQ(screen.seenAtUpdate, (std::vector<int8_t>{1, 2, 2, 5}));
    EXPECT_EQ(screen.frameCounter, 4u);
}

TEST(MenuScreenTest, DestructionLeavesNoCurrentManagerClearsMenuActiveAndDestroysItsGroups) {
    qzUI::Init(1920.0f, 1080.0f, 1280.0f, 720.0f);
    GuiManager before;
    GuiManager::SetCurrent(&before);
    {
        PlannedScreen screen;
        EXPECT_FALSE(Layer2DState::Get().menuActive) << "the base alone opens nothing";
        screen.Build();
        EXPECT_EQ(GuiManager::Current(), screen.Gui());
        EXPECT_TRUE(Layer2DState::Get().menuActive);
        EXPECT_NE(qzUI::FindGroup("MENUTEST_A"), nullptr);
        EXPECT_NE(qzUI::FindGroup("MENUTEST_B"), nullptr);
    }
    EXPECT_EQ(GuiManager::Current(), nullptr) << "the manager current before is not brought back";
    EXPECT_FALSE(Layer2DState::Get().menuActive);
    EXPECT_EQ(qzUI::FindGroup("MENUTEST_A"), nullptr);
    EXPECT_EQ(qzUI::FindGroup("MENUTEST_B"), nullptr);
    qzUI::Shutdown();
}

// Enabling a button sets its enabled flag, disabling clears it; the others keep theirs; indexes outside
// the list do nothing.
TEST(MenuScreenTest, ButtonsAreEnabledAndDisabledByIndex) {
    PlannedScreen screen;
    qzUINode nodes[3];
    for (qzUINode& node : nodes) screen.buttons.push_back(&node);
    auto enabled = [&] {
        std::vector<bool> flags;
        for (const qzUINode& node : nodes) flags.push_back(node.flags & qzUINode::kFlagEnabled);
        return flags;
    };
    screen.SetButtonEnabled(1, false);
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, true}));
    screen.SetButtonEnabled(0, false);
    screen.SetButtonEnabled(-1, true);
    screen.SetButtonEnabled(3, true);
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true}));
    screen.EnableAllButtons();
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true}));
}

} // namespace

namespace {

// The probe names the tag of the focused group's focused button, and nothing without a focus.
TEST(MenuScreenTest, TheProbeReportsTheFocusedButtonsTag) {
    PlannedScreen screen;
    EXPECT_EQ(screen.Probe().focusedTag, -1) << "no UI kit";
    qzUI::Init(1920.0f, 1080.0f, 1280.0f, 720.0f);
    screen.Build();
    qzUIGroup* group = qzUI::FindGroup("MENUTEST_A");
    ASSERT_NE(group, nullptr);
    qzUIButton* first = qzUIGroup::AddButton(group, 0.0f, "global:none.anb", "up", 0.0f, nullptr, 5);
    qzUIButton* second = qzUIGroup::AddButton(group, 4.0f, "global:none.anb", "up", 0.0f, nullptr, 5);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->SetTag(3);
    second->SetTag(8);
    group->Focus(false);
    group->SetFocus(second);
    const MenuProbeFields fields = screen.Probe();
    EXPECT_EQ(fields.focusedTag, 8);
    EXPECT_EQ(fields.mode, -1);
    EXPECT_EQ(fields.choice, -1);
    EXPECT_EQ(fields.capture, -1);
    group->SetFocus(nullptr);
    EXPECT_EQ(screen.Probe().focusedTag, -1);
    qzUI::Shutdown();
}

} // namespace
