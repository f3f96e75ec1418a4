// Tweens: a move lands exactly with one callback, a delay shifts it without shortening it, eased
// moves end on the target, a fade half-way, zero durations, a group fading its children.
#include <gtest/gtest.h>

#include <vector>

#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/ui/qzUIFadeComponent.h"
#include "engine/ui/qzUIScaleComponent.h"
#include "engine/ui/qzUITranslateComponent.h"
#include "tests/engine/ui/UITestSupport.h"

namespace {

using ui_test::UIFixture;

// Nodes whose tween has ended, in the order the callbacks came. It is a global because the
// callback is a plain function with no room for a context pointer, and SetUp empties it so that no
// test sees another's entries.
std::vector<qzUINode*> g_done;
void Done(qzUINode* node, uint8_t trigger) {
    EXPECT_EQ(trigger, 0);
    g_done.push_back(node);
}

class qzUITweenTest : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        g_done.clear();
        group = qzUI::CreateGroup("g");
        node = qzUIGroup::AddImage(group, 1.0f, kButtonBank, "default", 2.0f);
        // Sets the whole position by hand, so the exact comparisons below do not depend on the
        // depth the group hands out.
        node->GetTransformComponent()->SetPosition({1.0f, 2.0f, 49.0f});
    }
    // Frames until the callback came (or limit frames), counting them.
    int FramesUntilDone(float step, int limit = 200) {
        for (int frame = 1; frame <= limit; ++frame) {
            Frame(step);
            if (!g_done.empty()) return frame;
        }
        return -1;
    }
    qzUIGroup* group = nullptr;
    qzUINode* node = nullptr;
};

TEST_F(qzUITweenTest, MoveByLandsExactlyOnceWhenTheStepsReachTheDuration) {
    node->MoveBy(4.0f, 0.0f, 0.5f, 40, &Done);
    // Steps of 0.125 s sum exactly to 0.5 in the fourth frame.
    Frame(0.125f);
    // After a quarter of the time the node has covered a quarter of the way, 1 + 4 * 0.25 = 2, so
    // ease 40 moves evenly here.
    EXPECT_FLOAT_EQ(node->Position().x, 2.0f);
    EXPECT_EQ(FramesUntilDone(0.125f), 3);
    EXPECT_EQ(node->Position(), (Vec3{5.0f, 2.0f, 49.0f}));
    ASSERT_EQ(g_done.size(), 1u);
    EXPECT_EQ(g_done[0], node);
    // Further frames must neither move the node past its target nor call back again.
    for (int i = 0; i < 5; ++i) Frame(0.125f);
    EXPECT_EQ(g_done.size(), 1u);
    EXPECT_EQ(node->Position(), (Vec3{5.0f, 2.0f, 49.0f}));
}

TEST_F(qzUITweenTest, ADelayStartsTheMoveLaterAndKeepsItsLength) {
    // Steps that add up exactly in single precision.
    node->tweenDelay = 0.25f;
    node->MoveBy(4.0f, 0.0f, 0.5f, 40, &Done);
    Frame(0.125f);
    EXPECT_EQ(node->Position().x, 1.0f);
    // The frame that uses up the delay also counts as a full moving step: x goes from 1 to 2 at
    // once. The move therefore ends in frame 5, after one waiting and four moving frames of 0.125
    // s.
    Frame(0.125f); // the delay runs out in this frame, which already moves
    EXPECT_FLOAT_EQ(node->Position().x, 2.0f);
    EXPECT_EQ(FramesUntilDone(0.125f), 3); // 0.5 s of moving in all
    EXPECT_EQ(node->Position().x, 5.0f);
}

TEST_F(qzUITweenTest, EveryEaseEndsExactlyOnTheTarget) {
    for (int32_t ease = 0; ease <= 41; ++ease) {
        SCOPED_TRACE(ease);
        // MoveBy is relative and FramesUntilDone needs an empty list, so both the position and the
        // list are reset for each ease.
        g_done.clear();
        node->GetTransformComponent()->SetPosition({1.0f, 2.0f, 49.0f});
        node->MoveBy(-3.0f, 1.5f, 0.3f, ease, &Done);
        node->ScaleTo(0.5f, 2.0f, 0.3f, ease, &Done);
        EXPECT_GT(FramesUntilDone(1.0f / 60.0f), 0);
        // FramesUntilDone returns at the first callback; this extra frame gives the other tween
        // room to end too before both are counted.
        Frame();
        EXPECT_EQ(g_done.size(), 2u);
        EXPECT_EQ(node->Position(), (Vec3{-2.0f, 3.5f, 49.0f}));
        Vec3 scale;
        node->GetTransformComponent()->GetScale(&scale);
        EXPECT_EQ(scale, (Vec3{2.0f, 2.0f, 2.0f}));
    }
}

TEST_F(qzUITweenTest, AFadeHalfWayGivesAlpha127AndGroupsFadeTheirChildren) {
    qzUINode* other = qzUIGroup::AddImage(group, 0.0f, kButtonBank, "default", 0.0f);
    group->FadeTo(1.0f, 0.0f, 1.0f, &Done);
    // The group hands the fade on to its children and gets no fade component itself, which is why
    // the callbacks below name the two images and not the group.
    EXPECT_EQ(group->FindComponent(qzClassId::qzUIFadeComponent), nullptr);
    Frame(0.5f); // alpha is taken before the time runs down: still 1
    EXPECT_EQ(node->sprite->Quad().color >> 24, 255u);
    Frame(0.25f);
    // Half the time has passed before this frame, so alpha is 0.5 * 255 = 127.5, cut to 127.
    EXPECT_EQ(node->sprite->Quad().color >> 24, 127u);
    Frame(0.25f);
    // The frame in which the time runs out sets the end value outright; going by the time elapsed
    // before it, alpha would still be a quarter.
    EXPECT_EQ(node->sprite->Quad().color >> 24, 0u);
    EXPECT_EQ(other->sprite->Quad().color >> 24, 0u);
    EXPECT_EQ(g_done, (std::vector<qzUINode*>{node, other}));
}

TEST_F(qzUITweenTest, ZeroOrNegativeDurationsCompleteAtTheNextUpdate) {
    node->MoveBy(1.0f, 1.0f, 0.0f, 40, &Done);
    node->ScaleTo(1.0f, 3.0f, -1.0f, 5, &Done);
    node->FadeTo(1.0f, 0.25f, 0.0f, &Done);
    // Even with no duration nothing is applied inside the call: position and callbacks wait for
    // the next update.
    EXPECT_EQ(node->Position(), (Vec3{1.0f, 2.0f, 49.0f}));
    Frame();
    EXPECT_EQ(g_done.size(), 3u);
    EXPECT_EQ(node->Position(), (Vec3{2.0f, 3.0f, 49.0f}));
    Vec3 scale;
    node->GetTransformComponent()->GetScale(&scale);
    EXPECT_EQ(scale.x, 3.0f);
    // 0.25 * 255 = 63.75, cut to 63.
    EXPECT_EQ(node->sprite->Quad().color >> 24, 63u);
    Frame();
    EXPECT_EQ(g_done.size(), 3u);
}

// The node has neither transform nor sprite. The fade can run on time alone and calls back, while
// the move has nothing to act on and stays running without a callback, so the list holds the node
// just once.
TEST_F(qzUITweenTest, ANodeWithoutATransformWaitsAndAFadeWithoutASpriteStillEnds) {
    auto* bare = new qzUINode();
    group->AddChild(bare);
    bare->MoveBy(1.0f, 0.0f, 0.1f, 40, &Done);
    bare->FadeTo(1.0f, 0.0f, 0.1f, &Done);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(g_done, (std::vector<qzUINode*>{bare}));
    auto* move = static_cast<qzUITranslateComponent*>(bare->FindComponent(qzClassId::qzUITranslateComponent));
    ASSERT_NE(move, nullptr);
    EXPECT_TRUE(move->IsRunning());
}

} // namespace
