/*
 * Runs HandleScriptEvent on an entity whose mailbox has been filled through the environment's flag
 * table, then checks the entity's fields and the reply bank. An event has to be posted and swept
 * before the handler can see it, and one more sweep drops it, so the order of post, sweep and
 * handle decides what a test observes. Tests that send several events through the one table sweep
 * it in between, so that leftovers of an earlier event are not read as results of the next.
 */
#include "game/world/ScriptEventHandler.h"

#include <gtest/gtest.h>

#include "game/core/ScriptEvent.h"
#include "tests/game/world/WorldUnits.h"
#include "tests/support/GameEntityTestSupport.h"

namespace {

constexpr uint8_t kHandlerId = 42;
using world_test::kPx;

class ScriptEventHandlerTest : public ::testing::Test {
protected:
    // State 2 and the velocity (77, 88) differ from what the events below set, so a field left
    // alone can be told from one that was written.
    void SetUp() override {
        actor.scriptObjectId = kHandlerId;
        actor.state = 2;
        actor.position = FixedVec2{100 * kPx, 100 * kPx};
        actor.velocity = FixedVec2{77, 88};
    }
    // Posted this frame and made visible by the end-of-frame sweep.
    void Deliver(const ScriptEvent& e, uint8_t id = kHandlerId) {
        ASSERT_TRUE(e.PostTo(env.flags, id));
        env.flags.Sweep();
    }
    // The default state 3 differs from the 2 given in SetUp, so a move that writes its state shows
    // up.
    static ScriptEvent Move(uint16_t speed, Fixed x, Fixed y, uint8_t facing = 1, uint8_t state = 3) {
        ScriptEvent e;
        e.type = kScriptEvent_MoveTo, e.speed = speed, e.point = FixedVec2{x, y}, e.facing = facing;
        e.state = state;
        return e;
    }
    // Entry takes a flat index: the bank times the ids per bank, plus the id. It finds a reply
    // that no sweep has made visible yet, so a test can look right after the handler has run.
    const RoomFlag* Reply() {
        return env.flags.Entry(ScriptEvent::kReplyBank * RoomFlagTable::kIds + kHandlerId);
    }
    bool Flipped() const { return (actor.flags & Entity2D::kFlag_FlipX) != 0; }

    // Declared before the actor, which is built with its address: members are constructed in this
    // order and destroyed in reverse.
    entity_test::TestEnv env;
    GameEntity actor{&env, nullptr};
};

TEST_F(ScriptEventHandlerTest, AnEventIsActedOnOnlyInTheFrameAfterItWasPosted) {
    ScriptEvent e;
    e.type = kScriptEvent_SetState, e.state = 7;
    ASSERT_TRUE(e.PostTo(env.flags, kHandlerId));
    HandleScriptEvent(actor);
    EXPECT_EQ(actor.state, 2);
    env.flags.Sweep();
    HandleScriptEvent(actor);
    EXPECT_EQ(actor.state, 7);
    // Gone after the next sweep.
    actor.state = 2;
    env.flags.Sweep();
    HandleScriptEvent(actor);
    EXPECT_EQ(actor.state, 2);
}

// Both state events write the state and clear forceEnter, which is set to 1 beforehand so that the
// clearing shows. An event in the mailbox of the next id must leave this actor at state 2.
TEST_F(ScriptEventHandlerTest, SetStateEventsAndOnlyTheOwnMailboxCount) {
    for (uint8_t type : {kScriptEvent_EnterState, kScriptEvent_SetState}) {
        SCOPED_TRACE(int(type));
        ScriptEvent e;
        e.type = type, e.state = 9, e.facing = 1;
        Deliver(e);
        actor.state = 2, actor.forceEnter = 1;
        HandleScriptEvent(actor);
        EXPECT_EQ(actor.state, 9);
        EXPECT_EQ(actor.forceEnter, 0);
        EXPECT_FALSE(Flipped()); // the facing byte is not theirs
        env.flags.Sweep();
    }
    ScriptEvent e;
    e.type = kScriptEvent_SetState, e.state = 9;
    Deliver(e, kHandlerId + 1);
    actor.state = 2;
    HandleScriptEvent(actor);
    EXPECT_EQ(actor.state, 2);
    // Unknown types do nothing.
    env.flags.Sweep();
    e.type = 190;
    Deliver(e);
    HandleScriptEvent(actor);
    EXPECT_EQ(actor.state, 2);
    EXPECT_EQ(Reply(), nullptr);
}

// The jump also clears the velocity left from SetUp. The reply repeats the event word and the
// point word of the move it answers.
TEST_F(ScriptEventHandlerTest, AMoveAtSpeedZeroJumpsThereFacesAndRepliesAtOnce) {
    const ScriptEvent e = Move(0, 300 * kPx, 50 * kPx, 1, 4);
    Deliver(e);
    HandleScriptEvent(actor);
    EXPECT_EQ(actor.position, (FixedVec2{300 * kPx, 50 * kPx}));
    EXPECT_EQ(actor.velocity, FixedVec2{});
    EXPECT_EQ(actor.state, 4);
    EXPECT_TRUE(Flipped());
    ASSERT_NE(Reply(), nullptr);
    EXPECT_EQ(Reply()->GeneralWord(0), e.EventWord());
    EXPECT_EQ(Reply()->GeneralWord(1), e.PointWord());
}

// The limit is taken on each axis by itself and includes its end. At speed 4096 it is 8192:
// offsets of (8192, -8192) arrive although the straight distance is about 11585, while 8193 on one
// axis does not. An arrival leaves state 2 in place, and a move still under way takes state 3 from
// the event.
TEST_F(ScriptEventHandlerTest, AMoveEndsWithinTwiceItsSpeedWithoutTouchingStateOrFacing) {
    struct Case {
        Fixed dx, dy;
        bool arrives;
    } const cases[] = {
        {2 * 4096, -2 * 4096, true},
        {-2 * 4096, 2 * 4096, true},
        {2 * 4096 + 1, 0, false},
        {0, -2 * 4096 - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        env.flags.Sweep();
        // The first sweep drops the last turn's event but only makes its reply visible; this
        // second one drops the reply, so Reply() below can find only one posted in this turn.
        env.flags.Sweep();
        actor.state = 2;
        actor.velocity = FixedVec2{77, 88};
        actor.position = FixedVec2{100 * kPx, 100 * kPx};
        const FixedVec2 point{actor.position.x + c.dx, actor.position.y + c.dy};
        Deliver(Move(4096, point.x, point.y, 1, 3));
        HandleScriptEvent(actor);
        EXPECT_EQ(Reply() != nullptr, c.arrives);
        if (c.arrives) {
            EXPECT_EQ(actor.position, point);
            EXPECT_EQ(actor.velocity, FixedVec2{});
            EXPECT_EQ(actor.state, 2);
        } else {
            EXPECT_EQ(actor.state, 3);
            EXPECT_NE(actor.velocity, FixedVec2{});
        }
    }
}

// With facing 1 the actor is flipped when it moves right, with facing 0 when it moves left. The
// diagonal case pins the rounding order: 0.6 * 4096 rounds to 2458 and doubles to 4916, whereas
// scaling first would give 4915.
TEST_F(ScriptEventHandlerTest, AMoveSetsTheSpeedTowardThePointAndTheFacingByDirection) {
    struct Case {
        const char* name;
        Fixed dx, dy;
        uint8_t facing;
        FixedVec2 velocity;
        bool flipped;
    } const cases[] = {
        {"right, facing 1", 50 * kPx, 0, 1, {8192, 0}, true},
        {"left, facing 1", -50 * kPx, 0, 1, {-8192, 0}, false},
        {"down, facing 1", 0, 50 * kPx, 1, {0, 8192}, false},
        {"right, facing 0", 50 * kPx, 0, 0, {8192, 0}, false},
        {"left, facing 0", -50 * kPx, 0, 0, {-8192, 0}, true},
        // (0.6, -0.8) rounds to (2458, -3277) before it is scaled.
        {"up and right (3, -4)", 30 * kPx, -40 * kPx, 0, {4916, -6554}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.flags.Sweep();
        env.flags.Sweep();
        // Starts from the opposite flip, so the expected one appears only if the handler writes
        // it.
        actor.SetFlipX(!c.flipped);
        Deliver(Move(8192, actor.position.x + c.dx, actor.position.y + c.dy, c.facing, 5));
        HandleScriptEvent(actor);
        EXPECT_EQ(actor.velocity, c.velocity);
        EXPECT_EQ(Flipped(), c.flipped);
        EXPECT_EQ(actor.state, 5);
        EXPECT_EQ(Reply(), nullptr);
    }
}

// A show value of 0 hides the actor and 3 shows it, so the value need not be 1. The ping carries a
// state and a point of its own, which are echoed in the reply but not applied to the actor.
TEST_F(ScriptEventHandlerTest, ShowHidesAndShowsAndAPingIsAnswered) {
    ScriptEvent e;
    e.type = kScriptEvent_Show, e.show = 0;
    Deliver(e);
    HandleScriptEvent(actor);
    EXPECT_NE(actor.flags & Entity2D::kFlag_Hidden, 0u);
    EXPECT_EQ(Reply(), nullptr);
    env.flags.Sweep();
    e.show = 3;
    Deliver(e);
    HandleScriptEvent(actor);
    EXPECT_EQ(actor.flags & Entity2D::kFlag_Hidden, 0u);

    env.flags.Sweep();
    ScriptEvent ping;
    ping.type = kScriptEvent_Ping, ping.state = 12, ping.point = FixedVec2{5, 6};
    Deliver(ping);
    HandleScriptEvent(actor);
    ASSERT_NE(Reply(), nullptr);
    EXPECT_EQ(Reply()->GeneralWord(0), ping.EventWord());
    EXPECT_EQ(Reply()->GeneralWord(1), ping.PointWord());
    EXPECT_EQ(actor.state, 2);
    EXPECT_EQ(actor.position, (FixedVec2{100 * kPx, 100 * kPx}));
}

// A frozen world skips the sweeps and leaves the event visible; a gem or an enemy acts on it once.
TEST_F(ScriptEventHandlerTest, OneEventOverThirtyFrozenFramesIsActedOnOnce) {
    Deliver(Move(0, 300 * kPx, 50 * kPx, 1, 4));
    int acted = 0;
    for (int frame = 0; frame < 30; ++frame) {
        HandleScriptEvent(actor);
        if (actor.position.x == 300 * kPx) ++acted;
        // Moved back each frame, so acting on the event again would jump to 300 px once more and
        // raise the count.
        actor.position = FixedVec2{100 * kPx, 100 * kPx};
    }
    EXPECT_EQ(acted, 1);
    // Another entity with its own mailbox reading the same table is not held back by the first.
    GameEntity other{&env, nullptr};
    other.scriptObjectId = kHandlerId + 1;
    env.flags.Sweep();
    ScriptEvent hide;
    hide.type = kScriptEvent_Show, hide.show = 0;
    ASSERT_TRUE(hide.PostTo(env.flags, kHandlerId));
    ASSERT_TRUE(hide.PostTo(env.flags, kHandlerId + 1));
    env.flags.Sweep();
    HandleScriptEvent(actor);
    HandleScriptEvent(other);
    EXPECT_NE(actor.flags & Entity2D::kFlag_Hidden, 0u);
    EXPECT_NE(other.flags & Entity2D::kFlag_Hidden, 0u);
}

} // namespace
