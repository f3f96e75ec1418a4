/*
 * Checks a scripted bubble from its construction through its reactions to script events. A fixture
 * builds one bubble from a zero-based level record, and a helper posts an event under the bubble's
 * id and runs the frame that consumes it. The tests then read the public state: visibility,
 * velocity, position and clip. State 18 is the held state, which brings friction and a clip of its
 * own.
 */
#include "game/script/ScriptBubble.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/core/ScriptEvent.h"
#include "tests/support/GameEntityTestSupport.h"

namespace script_bubble_test {

// Shared by the record and the posted events, so what the tests post is addressed to the bubble
// they built.
constexpr uint8_t kId = 40;

LevelObjectRecord BubbleRecord(uint8_t byte1) {
    LevelObjectRecord r;
    // Parameters not set below must read as zero, not as leftover stack bytes.
    std::memset(&r, 0, sizeof r);
    r.params[0] = kId;
    r.params[1] = byte1;
    r.params[2] = 18; // not read: every actor starts idle
    r.type = ScriptBubble::kRecordType, r.x = 50, r.y = 80;
    return r;
}

class ScriptBubbleTest : public ::testing::Test {
protected:
    // Posted, then one frame for the sweep to show it, then the frame that acts on it.
    void Deliver(const ScriptEvent& event) {
        // A fatal assertion leaves only this helper, so the calling test still runs on after a
        // failed post.
        ASSERT_TRUE(event.PostTo(env.flags, kId));
        env.flags.Sweep();
        bubble.Update();
        env.flags.Sweep();
    }
    static ScriptEvent MoveTo(Fixed x, Fixed y, uint16_t speed, uint8_t state) {
        ScriptEvent e;
        e.type = kScriptEvent_MoveTo, e.point = FixedVec2{x, y}, e.speed = speed, e.state = state;
        return e;
    }
    static ScriptEvent SetState(uint8_t state) {
        ScriptEvent e;
        e.type = kScriptEvent_SetState, e.state = state;
        return e;
    }
    bool Hidden() const { return (bubble.flags & Entity2D::kFlag_Hidden) != 0; }

    // Declared before the bubble because members are built in order and the bubble takes the
    // addresses of both.
    entity_test::TestEnv env;
    entity_test::TestLayer layer;
    ScriptBubble bubble{&env, &layer, BubbleRecord(0)};
};

TEST_F(ScriptBubbleTest, BuiltFloatingWithThreeHealthAtDepthNinetyFour) {
    const struct {
        uint8_t byte1;
        bool hidden;
    } cases[] = {{0, true}, {1, false}, {255, false}};
    for (const auto& c : cases) {
        ScriptBubble b(&env, &layer, BubbleRecord(c.byte1));
        EXPECT_EQ((b.flags & Entity2D::kFlag_Hidden) != 0, c.hidden) << int(c.byte1);
        EXPECT_EQ(b.state, 2);
        EXPECT_EQ(b.health, 3);
        EXPECT_EQ(b.startHealth, 3);
        EXPECT_EQ(b.depthBias, 94);
        EXPECT_EQ(b.Sequence(), &ScriptBubble::FloatingClip());
        EXPECT_EQ(b.paletteRow, 6);
        EXPECT_EQ(b.carried, nullptr);
    }
}

TEST_F(ScriptBubbleTest, StaysHiddenUntilAShowEventArrives) {
    for (int frame = 0; frame < 20; ++frame) bubble.Update();
    EXPECT_TRUE(Hidden());
    ScriptEvent show;
    show.type = kScriptEvent_Show, show.show = 1;
    Deliver(show);
    EXPECT_FALSE(Hidden());
    show.show = 0;
    Deliver(show);
    EXPECT_TRUE(Hidden());
}

TEST_F(ScriptBubbleTest, GlidesAtTheGivenSpeedOutsideStateEighteenAndSlowsDownInIt) {
    const Fixed far = FixedFromInt(1000);
    // The target shares the bubble's y, so the velocity is purely horizontal, and it lies far
    // enough away that the ten frames below cannot reach it.
    Deliver(MoveTo(far, bubble.position.y, 4096, 3));
    const FixedVec2 given = bubble.velocity;
    ASSERT_GT(given.x, 4000);
    ASSERT_EQ(given.y, 0);
    const Fixed x = bubble.position.x;
    for (int frame = 0; frame < 10; ++frame) bubble.Update();
    EXPECT_EQ(bubble.velocity, given) << "no gravity, no friction";
    EXPECT_EQ(bubble.position.x, x + 10 * given.x);

    ScriptBubble held{&env, &layer, BubbleRecord(1)};
    held.velocity = FixedVec2{4096, -4096};
    held.state = 18;
    // A quarter (shifted, so rounded down) and 1/32 px off each frame, to a stop below 1/8 px.
    const FixedVec2 expected[] = {{2944, -2944}, {2080, -2080}, {1432, -1432}, {946, -946},
                                  {582, -581},   {309, -307},   {0, 0}};
    // For example 4096 - 1024 - 128 = 2944. At 946 the quarter is 236, but at -946 it rounds down
    // to -237, hence 582 against -581. 309 is already below 1/8 px (512) and still appears, so the
    // stop comes one frame later.
    for (const FixedVec2& v : expected) {
        held.Update();
        EXPECT_EQ(held.velocity, v);
    }
}

TEST_F(ScriptBubbleTest, SwitchesItsClipOnlyWhenHeldOrLetGo) {
    bubble.Update();
    const int16_t step = bubble.StepIndex();
    for (int frame = 0; frame < 13; ++frame) bubble.Update();
    EXPECT_EQ(bubble.Sequence(), &ScriptBubble::FloatingClip());
    EXPECT_NE(bubble.StepIndex(), step) << "the floating clip runs on, not restarted every frame";

    Deliver(SetState(18));
    EXPECT_EQ(bubble.Sequence(), &ScriptBubble::HeldClip());
    for (int frame = 0; frame < 10; ++frame) bubble.Update();
    EXPECT_TRUE(bubble.Ended()) << "the held clip stops on its frame";

    // State 3 is not the initial 2, so leaving 18 is enough to bring the floating clip back.
    Deliver(SetState(3));
    EXPECT_EQ(bubble.Sequence(), &ScriptBubble::FloatingClip());
    EXPECT_FALSE(bubble.Ended());
}

} // namespace script_bubble_test
