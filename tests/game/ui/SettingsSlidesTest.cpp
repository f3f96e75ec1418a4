// The controls and options screens' nodes slide with their tweens: each waits its delay, takes 0.3 s to
// arrive, and leaves by its own move when the screen slides out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/DisplaySettings.h"
#include "engine/ui/qzUIGroup.h"
#include "engine/ui/qzUINode.h"
#include "engine/ui/qzUIRoot.h"
#include "game/gfx/Layer2DState.h"
#include "game/progress/GameData.h"
#include "game/ui/ConfigMenu.h"
#include "game/ui/OptionsMenu.h"
#include "game/world/GameStateStack.h"
#include "sys/os/DisplayModes.h"
#include "tests/engine/ui/UITestSupport.h"

namespace {

// Offers a single mode, 1920 by 1080 at 60, at index 0 and answers false for any higher index, so
// a caller that asks for the modes in turn comes to an end after one.
class OneDisplayMode : public sys::DisplayModes {
public:
    bool Mode(uint32_t index, sys::DisplayMode& mode) override {
        if (index > 0) return false;
        mode = {1920, 1080, 60};
        return true;
    }
};

// A node, where it is built, how long it waits and where its moves in and out take it.
struct NodeMove {
    std::string what;
    qzUINode* node;
    float builtX, builtY;
    float delay;
    // The move in counts from the built position, the move out from where the move in ended. The
    // red banner of the options screen is built at x -20.25, arrives at -20.25 + 12 = -8.25 and
    // leaves for -8.25 - 24 = -32.25.
    float inX, inY;
    float outX, outY;
};

// Much of what the two screens use is reached through statics, so SetUp gives it known values
// before a test builds its menu, and TearDown takes the hooks out again. CheckSlides then runs the
// same timetable over whichever list of nodes a test hands it.
class SettingsSlidesTest : public ui_test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        OptionsMenu::SetDisplayModes(&m_display);
        // The current resolution is the one that m_display offers as its single mode.
        DisplaySettings::SetResolution(1920, 1080);
        DisplaySettings::Get().displayMode = 0;
        GameStateStack::Get().Reset();
        GameData::Get().MakeFresh();
        ConfigMenu::SetMapQuery([]() -> qzInputMap* { return nullptr; });
    }
    void TearDown() override {
        // The hooks are undone before the base fixture is torn down, while m_display still exists.
        ConfigMenu::SetMapQuery(nullptr);
        OptionsMenu::SetDisplayModes(nullptr);
        GameStateStack::Get().Reset();
        Layer2DState::Get() = Layer2DState{};
        UIFixture::TearDown();
    }

    // The image of a group that plays the animation.
    static qzUINode* Image(const char* group, const char* animation) {
        // Searches the group's direct children and returns the first node whose default state
        // plays the named animation, or null if there is no such group or child. The class is
        // checked before the cast because not every child has to be a node, and a state's
        // animation name may be null.
        qzUIGroup* found = qzUI::FindGroup(group);
        if (!found) return nullptr;
        for (qzGameObject* child = found->FirstChild(); child; child = child->NextSibling()) {
            if (!child->IsA(qzUINode::kClassId)) continue;
            auto* node = static_cast<qzUINode*>(child);
            const char* name = node->states[kUIState_Default].animation;
            if (name && std::strcmp(name, animation) == 0) return node;
        }
        return nullptr;
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }

    static void ExpectAt(const NodeMove& m, float x, float y, const char* when) {
        // A missing node ends this helper before its position is read, and the label tells which
        // entry of the list it was.
        ASSERT_NE(m.node, nullptr) << m.what;
        EXPECT_NEAR(m.node->Position().x, x, 1e-4f) << m.what << " " << when;
        EXPECT_NEAR(m.node->Position().y, y, 1e-4f) << m.what << " " << when;
    }
    // From the build: at 10 frames a node still waiting stands where it was built and one past its
    // delay has left it; at 19 frames (past 0.3 s) only the nodes without delay have arrived; at 40
    // (past the longest delay and 0.3 s) all have. The same for the moves out after slideOut.
    void CheckSlides(const std::vector<NodeMove>& moves, const std::function<void()>& slideOut) {
        for (const NodeMove& m : moves) ExpectAt(m, m.builtX, m.builtY, "built");
        const float early = 10 * kStep;
        Frames(10);
        for (const NodeMove& m : moves) {
            const bool waiting = m.delay > early;
            // The comparison is exact, unlike the one in ExpectAt: a node that is still waiting
            // must not have shifted at all, not even by less than the tolerance.
            const bool moved = m.node->Position().x != m.builtX || m.node->Position().y != m.builtY;
            EXPECT_EQ(moved, !waiting) << m.what << " after " << early << " s";
        }
        Frames(9);
        for (const NodeMove& m : moves) {
            const Vec3 at = m.node->Position();
            // Arrival is the built position plus the move in, within 1e-4 on both axes. The
            // shortest delay above zero in the two lists is 0.075 s, so a delayed node arrives
            // after 0.375 s at the earliest, which 19 frames must not reach.
            const bool arrived = std::fabs(at.x - m.builtX - m.inX) < 1e-4f && std::fabs(at.y - m.builtY - m.inY) < 1e-4f;
            EXPECT_EQ(arrived, m.delay == 0.0f) << m.what << " after 0.3 s";
        }
        // This makes 10 + 9 + 21 = 40 frames. The longest delay in the lists is 16 * 0.01875 = 0.3
        // s, so the last node needs 0.6 s to arrive.
        Frames(21);
        for (const NodeMove& m : moves) ExpectAt(m, m.builtX + m.inX, m.builtY + m.inY, "in");
        // The nodes are at rest by now, so the moves out start from the arrived positions. The
        // delays count afresh from this call, and 10 + 30 frames again cover the longest one.
        slideOut();
        Frames(10);
        for (const NodeMove& m : moves) {
            const bool waiting = m.delay > early;
            const bool moved = m.node->Position().x != m.builtX + m.inX || m.node->Position().y != m.builtY + m.inY;
            EXPECT_EQ(moved, !waiting) << m.what << " out after " << early << " s";
        }
        Frames(30);
        for (const NodeMove& m : moves)
            ExpectAt(m, m.builtX + m.inX + m.outX, m.builtY + m.inY + m.outY, "out");
    }

private:
    // OptionsMenu is given this object's address, so it has to last from SetUp to TearDown.
    OneDisplayMode m_display;
};

TEST_F(SettingsSlidesTest, TheControlsNodesSlideInAndBackOut) {
    ConfigMenu menu;
    const float row12Y = 5.2f - 12.0f * 0.96f;
    // Each move out here is the move in reversed, so the nodes end where they were built: the
    // keyboard picture goes from 17.9 to 3.5 and back to 17.9. The listed rows start 0.01875 s
    // apart, with the pad rows four steps behind the key rows, so pad row 0 waits 0.075 s and pad
    // row 12 waits 0.3 s.
    const std::vector<NodeMove> moves = {
        {"back", menu.Button(ConfigMenu::kBack), -13.5f, -19.0f, 0.0f, 0, 12, 0, -12},
        {"apply", menu.Button(ConfigMenu::kApply), 3.5f, -19.6f, 0.075f, 0, 12, 0, -12},
        {"default", menu.Button(ConfigMenu::kDefault), 9.5f, -19.6f, 0.15f, 0, 12, 0, -12},
        {"black banner", Image("ConfigMenu", "config_black_banner"), -30.0f, 7.25f, 0.15f, 30, 0, -30, 0},
        {"red banner", Image("ConfigMenu", "config_red_banner"), -26.25f, 6.6f, 0.0f, 18, 0, -18, 0},
        {"caption", Image("ConfigMenu", "config_menu"), -25.6f, -0.9f, 0.15f, 24, 0, -24, 0},
        {"keyboard", Image("ConfigMenu", "keyboard"), 17.9f, 6.01f, 0.075f, -14.4f, 0, 14.4f, 0},
        {"controller", Image("ConfigMenu", "controller"), 21.5f, 6.01f, 0.15f, -12, 0, 12, 0},
        {"key row 0", menu.Button(0), 20.3f, 5.2f, 0.0f, -16.8f, 0, 16.8f, 0},
        {"key row 9", menu.Button(9), 20.3f, 5.2f - 9.0f * 0.96f, 9 * 0.01875f, -16.8f, 0, 16.8f, 0},
        {"pad row 0", menu.PadRow(0), 26.3f, 5.2f, 4 * 0.01875f, -16.8f, 0, 16.8f, 0},
        {"pad row 12", menu.PadRow(12), 26.3f, row12Y, 16 * 0.01875f, -16.8f, 0, 16.8f, 0},
    };
    CheckSlides(moves, [&] { menu.SlideOut(); });
    // The keyboard and controller pictures stay at half size; the banners at full.
    for (const char* name : {"keyboard", "controller", "config_red_banner"}) {
        const qzUINode* image = Image("ConfigMenu", name);
        ASSERT_NE(image, nullptr) << name;
        const float expected = std::string(name) == "config_red_banner" ? 1.0f : 0.5f;
        EXPECT_FLOAT_EQ(image->Scale().x, expected) << name;
        EXPECT_FLOAT_EQ(image->Scale().y, expected) << name;
    }
}

TEST_F(SettingsSlidesTest, TheOptionsNodesSlideInAndFurtherOut) {
    OptionsMenu menu;
    // The red banner and the four setting rows leave by a longer way than they came: a row goes
    // from 19.5 to 7.5 and then out to 25.5. The other nodes return to where they were built. The
    // setting rows stand 2.0 apart, and each waits 0.075 s longer than the one above it.
    const std::vector<NodeMove> moves = {
        {"black banner", Image("OptionsMenu", "options_black_banner"), -30.0f, 7.25f, 0.225f, 30, 0, -30, 0},
        {"red banner", Image("OptionsMenu", "options_red_banner"), -20.25f, 6.6f, 0.0f, 12, 0, -24, 0},
        {"caption", Image("OptionsMenu", "options_text"), -21.0f, 1.0f, 0.15f, 18, 0, -18, 0},
        {"back", menu.Node(OptionsMenu::kBack), -13.5f, -19.0f, 0.0f, 0, 12, 0, -12},
        {"resolution", menu.Node(OptionsMenu::kResolution), 19.5f, 4.0f, 0.0f, -12, 0, 18, 0},
        {"mode", menu.Node(OptionsMenu::kMode), 19.5f, 2.0f, 0.075f, -12, 0, 18, 0},
        {"music", menu.Node(OptionsMenu::kMusic), 19.5f, 0.0f, 0.15f, -12, 0, 18, 0},
        {"effects", menu.Node(OptionsMenu::kEffects), 19.5f, -2.0f, 0.225f, -12, 0, 18, 0},
        {"apply", menu.Node(OptionsMenu::kApply), 4.0f, -17.0f, 0.075f, 0, 12, 0, -12},
        {"controls", menu.Node(OptionsMenu::kControls), 11.0f, -17.0f, 0.15f, 0, 12, 0, -12},
    };
    CheckSlides(moves, [&] { menu.SlideOut(); });
}

} // namespace
