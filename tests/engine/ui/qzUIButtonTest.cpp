// Buttons: the press cycle frame by frame with its callbacks, disabled and inactive overriding it, the
// fallback to the default animation, and hit tests on box and circle entries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/qzHash.h"
#include "engine/object/qzAnimInstance.h"
#include "engine/render/qzTransformStack.h"
#include "tests/engine/ui/UITestSupport.h"

namespace {

using ui_test::UIFixture;

struct Call {
    int32_t state;
    uint8_t trigger;
};
std::vector<Call> g_calls;

void RecordPress(qzUINode* node, uint8_t trigger) {
    g_calls.push_back({node->visualState, trigger});
}

class qzUIButtonTest : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        g_calls.clear();
        group = qzUI::CreateGroup("buttons");
        ASSERT_NE(group, nullptr);
    }
    qzUIGroup* group = nullptr;
};

struct PressCycleCase {
    const char* name;
    std::string presses; // per frame: 'P' presses with Enter after that frame's tree update
    bool disabled;
    bool inactive;
    std::vector<int32_t> states; // the visual state each frame's update computed
    int callbacks;
};

TEST_F(qzUIButtonTest, PressCycleFrameByFrame) {
    const PressCycleCase cases[] = {
        // Press in frame 1: pressed in 2 with the callback, up in 3, then selected: the group selects its
        // focus after each tree update, so the first frame still shows default.
        {"single", "P....", false, false, {0, 7, 9, 11, 11}, 1},
        // Pressed again while pressed: down without a second callback, up once the presses stop.
        {"held", "PPP...", false, false, {0, 7, 8, 8, 9, 11}, 1},
        // A press in the frame that shows up starts a new cycle with a new callback.
        {"again after up", "P.P...", false, false, {0, 7, 9, 7, 9, 11}, 2},
        {"disabled", "P....", true, false, {2, 2, 2, 2, 2}, 0},
        {"inactive", "P....", false, true, {6, 6, 6, 6, 6}, 0},
    };
    for (const PressCycleCase& c : cases) {
        SCOPED_TRACE(c.name);
        qzUI::DestroyGroup("buttons");
        group = qzUI::CreateGroup("buttons");
        qzUIButton* button = Button(group, 0, 0, &RecordPress);
        ASSERT_NE(button, nullptr);
        group->Focus(false);
        if (c.disabled) button->ClearEnabled();
        if (c.inactive) button->Deactivate();
        g_calls.clear();
        std::vector<int32_t> states;
        for (char press : c.presses) {
            input.enterPressed = press == 'P';
            Frame();
            states.push_back(button->visualState);
        }
        EXPECT_EQ(states, c.states);
        ASSERT_EQ(int(g_calls.size()), c.callbacks);
        for (const Call& call : g_calls) {
            EXPECT_EQ(call.state, kUIState_Pressed);
            EXPECT_EQ(call.trigger, qzUIButton::kTriggerEnter);
        }
    }
}

TEST_F(qzUIButtonTest, PressedPlaysItsAnimationOrFallsBackToTheDefaultOne) {
    AddBank("global:plain.anb",
            ui_test::BankWithEntries({"default", "idle"}, {AnimNamedBox("world_collision", 0, 0, 128, 128)}));
    qzUIButton* withPressed = Button(group, 0, 0);
    qzUIButton* plain = qzUIGroup::AddButton(group, 4, "global:plain.anb", "idle", 0, nullptr, 5);
    ASSERT_NE(plain, nullptr);
    plain->states[kUIState_Default].animation = "idle";
    Frame();
    withPressed->Press(5);
    plain->Press(5);
    Frame();
    ASSERT_EQ(withPressed->visualState, kUIState_Pressed);
    EXPECT_EQ(withPressed->sprite->AnimationHash(), HashString("pressed", 7));
    ASSERT_EQ(plain->visualState, kUIState_Pressed);
    EXPECT_EQ(plain->sprite->AnimationHash(), HashString("idle", 4));
}

TEST_F(qzUIButtonTest, AStateWithASoundPlaysItOnceWhenEnteredWhileVisible) {
    qzUIButton* button = Button(group, 0, 0);
    button->states[kUIState_Pressed].soundId = 94;
    Frame();
    button->Press(5);
    Frame();
    Frame();
    ASSERT_EQ(ui_test::Sounds().size(), 1u);
    EXPECT_EQ(ui_test::Sounds()[0].owner, button);
    EXPECT_EQ(ui_test::Sounds()[0].id, 94);
    EXPECT_EQ(ui_test::Sounds()[0].volume, 1.0f);
    button->Hide();
    button->Press(5);
    Frame();
    EXPECT_EQ(ui_test::Sounds().size(), 1u);
}

TEST_F(qzUIButtonTest, BoxHitTestScalesWithTheSpriteAndExcludesItsEdges) {
    qzUIButton* button = Button(group, 2.0f, 1.0f);
    button->sprite->local.scale = {0.5f, 0.5f, 1.0f};
    Frame();
    // The 128-pixel box is 2 units; at scale 0.5 it reaches 0.5 each way from (2, 1). Points are y-down.
    const struct {
        float x, y;
        bool hit;
    } points[] = {{2.0f, -1.0f, true},   {2.49f, -1.0f, true}, {2.5f, -1.0f, false}, {1.5f, -1.0f, false},
                  {1.51f, -1.49f, true}, {2.0f, -1.5f, false}, {2.0f, -0.5f, false}, {2.0f, 1.0f, false}};
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(button->HitTest({p.x, p.y, 0.0f}), p.hit);
        EXPECT_EQ(qzTransformStack::Depth(qzTransformStack::kSceneStack), -1);
    }
    // Not clickable, disabled or inactive: never.
    button->clickable = 0;
    EXPECT_FALSE(button->HitTest({2.0f, -1.0f, 0.0f}));
    button->clickable = 1;
    button->ClearEnabled();
    EXPECT_FALSE(button->HitTest({2.0f, -1.0f, 0.0f}));
    button->SetEnabled();
    button->Deactivate();
    EXPECT_FALSE(button->HitTest({2.0f, -1.0f, 0.0f}));
}

TEST_F(qzUIButtonTest, CircleHitTestUsesTheRadius) {
    AddBank("global:round.anb",
            ui_test::BankWithEntries({"default"}, {AnimNamedCircle("world_collision", 64, 0, 64)}));
    qzUIButton* button = qzUIGroup::AddButton(group, 0, "global:round.anb", "default", 0, nullptr, 5);
    Frame();
    float w = 0, h = 0;
    ASSERT_TRUE(button->GetCollisionSize(&w, &h));
    EXPECT_EQ(w, 1.0f);
    EXPECT_EQ(h, 1.0f);
    EXPECT_TRUE(button->HitTest({1.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(button->HitTest({1.0f, -0.99f, 0.0f}));
    EXPECT_FALSE(button->HitTest({1.0f, -1.0f, 0.0f}));
    EXPECT_FALSE(button->HitTest({-0.01f, 0.0f, 0.0f}));
}

TEST_F(qzUIButtonTest, WithoutACollisionEntryOrSpriteNothingHits) {
    AddBank("global:bare.anb", ui_test::BankWithEntries({"default"}, {}));
    qzUIButton* bare = qzUIGroup::AddButton(group, 0, "global:bare.anb", "default", 0, nullptr, 5);
    qzUIButton spriteless;
    Frame();
    float w = 0, h = 0;
    EXPECT_FALSE(bare->GetCollisionSize(&w, &h));
    EXPECT_FALSE(bare->HitTest({0, 0, 0}));
    EXPECT_FALSE(spriteless.HitTest({0, 0, 0}));
}

TEST_F(qzUIButtonTest, SetTagWritesTheTagWord) {
    qzUIButton* button = Button(group, 0, 0);
    EXPECT_EQ(button->GetTag(), -1);
    button->SetTag(2);
    EXPECT_EQ(button->GetTag(), 2);
}

} // namespace
