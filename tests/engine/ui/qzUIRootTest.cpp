// The UI root: resolution and pointer mapping, pointer dispatch, the hold-and-repeat navigation
// timers, the group registry, input switched off, groups destroyed from a callback, and Init and
// Shutdown leaving nothing behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/render/qzCamera.h"
#include "engine/ui/qzUIFadeComponent.h"
#include "engine/ui/qzUIScaleComponent.h"
#include "engine/ui/qzUITranslateComponent.h"
#include "tests/engine/ui/UITestSupport.h"

namespace {

using ui_test::UIFixture;

// Each test starts from the UI that UIFixture has already initialised and steers it through the
// shared input record. A call to Frame advances the UI by one step, 1/60 s unless a test passes
// another length. The root is a single object, so state such as focus, timers and inputEnabled is
// reached through qzUIRoot::Get().
class qzUIRootTest : public UIFixture {};

// The scale is the smaller of width/1920 and height/1080, taken after the window size is cut to
// whole pixels. For 2560x1080 the ratios are 1.33 and 1, giving 1; for 1280.9x720.9 the size
// counts as 1280x720, giving 0.667 on both axes.
TEST_F(qzUIRootTest, ResolutionScalesTheRootByTheNarrowerWholePixelRatio) {
    const struct {
        float w, h, scale;
    } cases[] = {{1920, 1080, 1.0f}, {1280, 720, 1280.0f / 1920.0f},       {1920, 1200, 1.0f},
                 {2560, 1080, 1.0f}, {1280.9f, 720.9f, 1280.0f / 1920.0f}, {3840, 2160, 2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        qzUI::SetResolution(c.w, c.h);
        Vec3 scale;
        qzUIRoot::Get().GetTransformComponent()->GetScale(&scale);
        EXPECT_FLOAT_EQ(scale.x, c.scale);
        EXPECT_FLOAT_EQ(scale.y, c.scale);
        // Depth is left unscaled, so the order in which nodes are drawn does not depend on the
        // window.
        EXPECT_EQ(scale.z, 1.0f);
        // The stored window size keeps its fraction (1280.9 stays 1280.9); the cut to whole pixels
        // applies to the scale alone.
        EXPECT_EQ(qzUIRoot::Get().windowSize[0], c.w);
    }
}

// Runs the mapping backwards: it works out where the target is drawn, puts the pointer there and
// expects the press to find it. The windows include ones wider and taller than 16:9, where scaling
// by the wrong axis would miss the target or hit its neighbour 3 units to the left.
TEST_F(qzUIRootTest, PointerPressHitsTheButtonDrawnUnderItOnEveryWindowShape) {
    qzUIGroup* group = qzUI::CreateGroup("g");
    qzUIButton* target = Button(group, 12.0f, -3.0f);
    qzUIButton* other = Button(group, 9.0f, -3.0f);
    const struct { float w, h; } windows[] = {{1280, 720}, {1920, 1200}, {2560, 1080}, {1920, 1080}};
    for (const auto& window : windows) {
        SCOPED_TRACE(std::to_string(window.w) + "x" + std::to_string(window.h));
        qzUI::SetResolution(window.w, window.h);
        const float s = qzUIRoot::Get().Scale();
        // Where the target's centre is drawn, as a pointer normalised over the window (y up).
        const float nx = 12.0f * s * qzCamera::kPixelsPerUnit / (window.w / 2);
        // Half the window height matches a normalised 1, so y is divided by it just as x is by
        // half the width. The two divisors differ, while the root scale s is the same for both
        // axes.
        const float ny = -3.0f * s * qzCamera::kPixelsPerUnit / (window.h / 2);
        input.pointer = MouseToWorld(nx, ny, window.w, window.h, window.w, window.h);
        input.leftPressed = true;
        Frame();
        EXPECT_TRUE(target->flags & qzUINode::kFlagPressed);
        EXPECT_FALSE(other->flags & qzUINode::kFlagPressed);
        EXPECT_EQ(target->trigger, qzUIButton::kTriggerPointer);
        EXPECT_EQ(group->GetFocus(), target);
        // Two idle frames let the press run its course, so the next window starts with a released
        // button and its assertions cannot pass on flags left over from this one.
        Frame();
        Frame();
    }
}

// The pointer at x 0.2 lies over all three buttons. Child order settles it within a group and
// creation order between groups, so a wins over b and c. A change to the order of the hit search
// would show up here.
TEST_F(qzUIRootTest, APointerPressOnOverlappingButtonsPressesTheEarlierChildOnly) {
    qzUIGroup* first = qzUI::CreateGroup("first");
    qzUIGroup* second = qzUI::CreateGroup("second");
    qzUIButton* a = Button(first, 0, 0);
    qzUIButton* b = Button(first, 0.5f, 0);
    qzUIButton* c = Button(second, 0, 0);
    input.pointer = {0.2f, 0.0f, 0.0f};
    input.leftPressed = true;
    Frame();
    EXPECT_TRUE(a->flags & qzUINode::kFlagPressed);
    EXPECT_FALSE(b->flags & qzUINode::kFlagPressed);
    EXPECT_FALSE(c->flags & qzUINode::kFlagPressed);
    // Only the frame the button goes down.
    input.leftHeld = true;
    // The left button is still held but no longer newly pressed, so the pressed flag has to drop
    // after one frame.
    Frame();
    EXPECT_FALSE(a->flags & qzUINode::kFlagPressed);
}

// The frames (1-based) on which a held direction steps over one second.
std::vector<int> StepFrames(qzUIInputFrame& input, float stickX, int direction) {
    std::vector<int> frames;
    input.stick[0] = stickX;
    for (int frame = 1; frame <= 60; ++frame) {
        // Updates the root directly with a fixed step, so each pass is exactly one timer tick and
        // the frame numbers can be compared as whole lists.
        qzUIRoot::Get().Update(1.0f / 60.0f);
        if (qzUIRoot::Get().stepFlags[direction]) frames.push_back(frame);
    }
    // Centring the stick does not clear the hold timer by itself. The caller has to run one more
    // frame for the root to see the release, or the next hold would carry on from the old time.
    input.stick[0] = 0.0f;
    return frames;
}

TEST_F(qzUIRootTest, AHeldStickStepsAtOnceThenRepeatsAfterTheDelay) {
    qzUIGroup* group = qzUI::CreateGroup("g");
    Button(group, 0, 0);
    group->Focus(false);
    // The first step comes at once, the second on frame 29 (about 0.48 s), and the following gaps
    // are 6, 6, 7, 6 and 6 frames. The uneven gap shows that the repeat period is not a whole
    // number of frames and that the remainder is carried on, not dropped at each step.
    EXPECT_EQ(StepFrames(input, 0.3f, qzUIButton::kRight), (std::vector<int>{1, 29, 35, 41, 48, 54, 60}));
    Frame(); // released: the timer starts again
    EXPECT_EQ(StepFrames(input, -0.3f, qzUIButton::kLeft), (std::vector<int>{1, 29, 35, 41, 48, 54, 60}));
    Frame();
    // A deflection of 0.25 does not count as held while 0.3 does, so the threshold lies between
    // them; below it the timer stays at zero as well.
    EXPECT_TRUE(StepFrames(input, 0.25f, qzUIButton::kRight).empty());
    EXPECT_EQ(qzUIRoot::Get().holdTimers[qzUIButton::kRight], 0.0f);
}

TEST_F(qzUIRootTest, AHeldNavigationActionCountsAsHeld) {
    qzUIGroup* group = qzUI::CreateGroup("g");
    Button(group, 0, 0);
    group->Focus(false);
    input.actionPressed[4] = 1.0f;
    Frame();
    EXPECT_EQ(qzUIRoot::Get().stepFlags[qzUIButton::kDown], 1);
    // The held value of 0.2 is lower than the stick deflection refused in the test above, yet it
    // keeps the timer going: after two frames it stands at 2/60 s. The step flag still drops,
    // because the repeat delay has not passed.
    input.actionHeld[4] = 0.2f;
    Frame();
    EXPECT_EQ(qzUIRoot::Get().stepFlags[qzUIButton::kDown], 0);
    EXPECT_FLOAT_EQ(qzUIRoot::Get().holdTimers[qzUIButton::kDown], 2.0f / 60.0f);
}

// The pointer sits on the button, and the click, the enter key and a full stick all arrive
// together, so any path that ignores inputEnabled would change the button's state or start a hold
// timer. The move of 0.1 s needs about 6 of the 10 frames and must still finish, since tweens do
// not depend on input.
TEST_F(qzUIRootTest, WithInputOffNoPressOrStepReachesAGroupWhileTweensRun) {
    qzUIGroup* group = qzUI::CreateGroup("g");
    qzUIButton* button = Button(group, 0, 0);
    group->Focus(false);
    button->MoveBy(1.0f, 0.0f, 0.1f, 40, nullptr);
    qzUIRoot::Get().inputEnabled = 0;
    input.pointer = {0, 0, 0};
    input.leftPressed = true;
    input.enterPressed = true;
    input.stick[0] = 1.0f;
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(button->visualState, kUIState_Default);
    EXPECT_EQ(qzUIRoot::Get().holdTimers[qzUIButton::kRight], 0.0f);
    EXPECT_FLOAT_EQ(button->Position().x, 1.0f);
}

// A child takes the group's current childDepth and then lowers it by one: the image gets 50, the
// button 49, and 48 is left for the next. Groups themselves are only 0.0001 apart.
TEST_F(qzUIRootTest, GroupsTakeDecreasingDepthsAndTheirChildrenDropByOne) {
    qzUIGroup* a = qzUI::CreateGroup("a");
    qzUIGroup* b = qzUI::CreateGroup("b");
    EXPECT_EQ(a->childDepth, 50.0f);
    EXPECT_FLOAT_EQ(b->childDepth, 49.9999f);
    EXPECT_EQ(a->GetParent(), &qzUIRoot::Get());
    qzUINode* image = qzUIGroup::AddImage(a, 1.0f, kButtonBank, "default", 2.0f);
    qzUIButton* button = Button(a, 3.0f, 4.0f);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Position(), (Vec3{1.0f, 2.0f, 50.0f}));
    EXPECT_EQ(button->Position(), (Vec3{3.0f, 4.0f, 49.0f}));
    EXPECT_EQ(a->childDepth, 48.0f);
    EXPECT_EQ(a->FirstChild(), image);
    EXPECT_EQ(image->NextSibling(), button);
    EXPECT_EQ(button->boundActions, (std::vector<uint8_t>{5}));
    // A null group or a null bank name gives a null result instead of a half-made node, so callers
    // have to check what they get back.
    EXPECT_EQ(qzUIGroup::AddImage(nullptr, 0, kButtonBank, "default", 0), nullptr);
    EXPECT_EQ(qzUIGroup::AddButton(a, 0, nullptr, "default", 0, nullptr, 5), nullptr);
}

TEST_F(qzUIRootTest, TheRegistryFindsTheNewestGroupOfANameByItsCopiedText) {
    char name[] = "menu";
    qzUIGroup* older = qzUI::CreateGroup(name);
    qzUIGroup* newer = qzUI::CreateGroup(name);
    name[0] = 'x'; // the registry kept its own copy
    EXPECT_EQ(qzUI::FindGroup("menu"), newer);
    EXPECT_EQ(qzUI::FindGroup("xenu"), nullptr);
    // Focusing the newer group lets the next step prove that destroying a group also clears the
    // root's focus, which would otherwise point at a deleted group.
    newer->Focus(false);
    qzUI::DestroyGroup("menu");
    EXPECT_EQ(qzUIRoot::Get().focusedGroup, nullptr);
    // Removing the newest entry uncovers the older group of the same name, so duplicates behave
    // like a stack.
    EXPECT_EQ(qzUI::FindGroup("menu"), older);
    EXPECT_EQ(qzUIRoot::Get().GetChildCount(), 1u);
    qzUI::DestroyGroup("unknown");
    EXPECT_EQ(qzUIRoot::Get().GetChildCount(), 1u);
    // Many names share buckets (256 of them) and blocks (128 nodes each).
    std::vector<std::string> names;
    // With 300 names in 256 buckets at least 44 must share one, and the nodes fill more than two
    // blocks. Destroying each even-numbered group then unlinks entries from shared chains, and the
    // odd-numbered ones must still be found.
    for (int i = 0; i < 300; ++i) names.push_back("group" + std::to_string(i));
    for (const std::string& n : names) ASSERT_NE(qzUI::CreateGroup(n.c_str()), nullptr);
    for (int i = 0; i < 300; i += 2) qzUI::DestroyGroup(names[i].c_str());
    for (int i = 0; i < 300; ++i) EXPECT_EQ(qzUI::FindGroup(names[i].c_str()) != nullptr, i % 2 == 1) << i;
}

// Button callback that asks for the destruction of the group its own button belongs to, while that
// group is still being walked by the update.
void DestroyOwnGroup(qzUINode*, uint8_t) {
    qzUI::DestroyGroup("self");
}

TEST_F(qzUIRootTest, ACallbackThatDestroysItsGroupTakesEffectAfterTheUpdate) {
    qzUIGroup* group = qzUI::CreateGroup("self");
    qzUIButton* first = Button(group, 0, 0, &DestroyOwnGroup);
    Button(group, 4, 0);
    group->Focus(false);
    first->Press(5);
    Frame(); // the callback runs inside the tree update; the sibling after it is still updated
    EXPECT_EQ(qzUI::FindGroup("self"), nullptr);
    EXPECT_EQ(qzUIRoot::Get().GetChildCount(), 0u);
    EXPECT_EQ(qzUIRoot::Get().focusedGroup, nullptr);
    // One more update after the removal, to show that the root keeps no pointer to the destroyed
    // group or its buttons.
    Frame();
}

TEST_F(qzUIRootTest, ShutdownLeavesNothingAndInitStartsAfresh) {
    qzUIGroup* group = qzUI::CreateGroup("g");
    Button(group, 0, 0);
    group->Focus(false);
    qzUIRoot::Get().inputEnabled = 0;
    // The first pair is the design size and the second the window, so this call would set the
    // scale to 0.667 if it took effect. The scale staying at 1 proves that it was ignored.
    qzUI::Init(1920, 1080, 1280, 720); // a second Init changes nothing
    EXPECT_EQ(qzUIRoot::Get().Scale(), 1.0f);
    qzUI::Shutdown();
    EXPECT_FALSE(qzUI::IsInitialised());
    EXPECT_EQ(qzUIRoot::Get().GetChildCount(), 0u);
    EXPECT_EQ(qzUIRoot::Get().GetComponentCount(), 0u);
    EXPECT_EQ(qzUIRoot::Get().focusedGroup, nullptr);
    // With the UI shut down, creating a group gives null, so nothing can be attached to the root
    // before the next Init.
    EXPECT_EQ(qzUI::CreateGroup("g"), nullptr);
    qzUI::Init(1920, 1080, 1280, 720);
    EXPECT_EQ(qzUIRoot::Get().inputEnabled, 1);
    EXPECT_EQ(qzUI::FindGroup("g"), nullptr);
    qzUIGroup* again = qzUI::CreateGroup("g");
    // The depth counter starts again at 50 and does not continue below the groups of the earlier
    // session; inputEnabled likewise returns to 1.
    EXPECT_EQ(again->childDepth, 50.0f);
    EXPECT_FLOAT_EQ(qzUIRoot::Get().Scale(), 1280.0f / 1920.0f);
}

TEST_F(qzUIRootTest, TheFactoryMakesTheKitsClassesByTheirIds) {
    const uint32_t nodes[] = {qzClassId::qzUINode,          qzClassId::qzUIGroup,
                              qzClassId::qzUIButton,        qzClassId::qzUISlider,
                              qzClassId::qzUIDynamicButton, qzClassId::qzUIRadioButton,
                              qzClassId::qzUIRadioGroup,    qzClassId::qzUIRadialGroup};
    for (uint32_t id : nodes) {
        qzObject* object = qzCreateObject(id, nullptr, nullptr);
        ASSERT_NE(object, nullptr) << std::hex << id;
        EXPECT_EQ(object->GetTypeId(), id);
        EXPECT_TRUE(object->IsA(qzClassId::qzUINode));
        // Nodes are made here without an owner, so the test has to delete them itself.
        delete object;
    }
    qzUINode owner;
    const uint32_t components[] = {qzClassId::qzUITranslateComponent, qzClassId::qzUIScaleComponent,
                                   qzClassId::qzUIFadeComponent};
    for (uint32_t id : components) {
        // Components attach to the owner passed in, which is how FindComponent can return them;
        // the test therefore does not delete them as it does the nodes.
        qzObject* object = qzCreateObject(id, &owner, nullptr);
        ASSERT_NE(object, nullptr) << std::hex << id;
        EXPECT_EQ(owner.FindComponent(id), object);
    }
}

} // namespace
