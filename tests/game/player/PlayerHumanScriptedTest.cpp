#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/core/GameRandom.h"
#include "game/core/ScriptEvent.h"
#include "tests/game/player/HumanStateTestSupport.h"
#include "tests/support/LogCapture.h"

namespace player_human_scripted_test {

using namespace human_test;

class ScriptedTest : public HumanStateTest {
protected:
    // Control taken and settled: she stands in 2 reading her mailbox.
    std::unique_ptr<Heroine> Scripted(int32_t x = 100) {
        auto h = Make(x);
        h->SetControlEnabled(false);
        h->Frames(2, 0);
        return h;
    }
    // Posts the event and lets the table make it visible, as at the end of a frame.
    void Send(const ScriptEvent& e) {
        ASSERT_TRUE(e.PostTo(env.flags, 1));
        env.flags.Sweep();
    }
    // One of her frames, then the table's end of frame.
    void Step(Heroine& h) {
        h.Frame(0);
        env.flags.Sweep();
    }
    static ScriptEvent Move(int32_t x, int32_t y, uint16_t speed, uint8_t facing = 1, uint8_t state = 3) {
        ScriptEvent e;
        e.type = kScriptEvent_MoveTo;
        e.facing = facing;
        e.state = state;
        e.speed = speed;
        e.point = FixedVec2{FixedFromInt(x), FixedFromInt(y)};
        return e;
    }
    RoomFlag* Reply() { return env.flags.GetVisible(ScriptEvent::kReplyBank, 1); }
    LogCapture log;
};

TEST_F(ScriptedTest, EventWordsRoundTrip) {
    ScriptEvent e = Move(-300, 70000, 0x1234, 2, 66);
    e.show = 9;
    const ScriptEvent back = ScriptEvent::FromWords(e.EventWord(), e.PointWord());
    EXPECT_EQ(back.type, e.type);
    EXPECT_EQ(back.show, 9);
    EXPECT_EQ(back.facing, 2);
    EXPECT_EQ(back.state, 66);
    EXPECT_EQ(back.speed, 0x1234);
    EXPECT_EQ(back.point.x, e.point.x);
    EXPECT_EQ(back.point.y, e.point.y);
    EXPECT_EQ(e.EventWord() & 0xFF, 194u) << "the type is the first byte";
}

// Speed 0 puts her on the point and replies in that frame; the reply is visible one frame later.
TEST_F(ScriptedTest, MoveAtSpeedZeroTeleportsAndReplies) {
    auto h = Scripted();
    const ScriptEvent e = Move(40, 120, 0, 1, 51);
    Send(e);
    h->Frame(0);
    EXPECT_EQ(h->position.x, e.point.x);
    EXPECT_EQ(h->position.y, e.point.y);
    EXPECT_EQ(h->state, 51);
    EXPECT_TRUE(h->flags & Entity2D::kFlag_FlipX);
    EXPECT_EQ(Reply(), nullptr) << "posted, not yet visible";
    env.flags.Sweep();
    ASSERT_NE(Reply(), nullptr);
    EXPECT_EQ(Reply()->GeneralWord(0), e.EventWord());
    EXPECT_EQ(Reply()->GeneralWord(1), e.PointWord());
}

// With a speed she arrives within 2s across and anywhere from 4s below the point upward; farther off
// she is given a velocity toward it and no reply.
TEST_F(ScriptedTest, MoveArrivalWindow) {
    constexpr uint16_t s = 4096; // 1 px per frame
    struct Case {
        int32_t dx, dy; // her position minus the point, px
        bool arrives;
    } const cases[] = {{2, 0, true},  {-2, 3, true},  {3, 0, false},
                       {0, 5, false}, {0, -60, true}, {-2, -200, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        auto h = Scripted();
        const int32_t px = FixedToInt(h->position.x) - c.dx, py = FixedToInt(h->position.y) - c.dy;
        Send(Move(px, py, s));
        h->Frame(0);
        env.flags.Sweep();
        EXPECT_EQ(Reply() != nullptr, c.arrives);
        if (c.arrives) {
            EXPECT_EQ(h->position.x, FixedFromInt(px));
            EXPECT_EQ(h->velocity.x, 0);
        } else {
            const Fixed length = Fixed(
                std::sqrt(double(h->velocity.x) * h->velocity.x + double(h->velocity.y) * h->velocity.y));
            EXPECT_NEAR(length, s, 8);
        }
        env.flags.Sweep();
    }
}

// Moving right with facing byte 1 faces left (flip set); moving left with it faces right.
TEST_F(ScriptedTest, MoveFacingFollowsTheVelocity) {
    struct Case {
        int32_t toX;
        uint8_t facing;
        bool flip;
    } const cases[] = {{200, 1, true}, {10, 1, false}, {200, 0, false}, {10, 0, true}};
    for (const Case& c : cases) {
        auto h = Scripted();
        Send(Move(c.toX, 159, 8192, c.facing));
        h->Frame(0);
        EXPECT_EQ((h->flags & Entity2D::kFlag_FlipX) != 0, c.flip) << c.toX << " " << int(c.facing);
        EXPECT_EQ(h->state, 3);
        env.flags.Sweep();
    }
}

// 195 sets the state and, for facing 0 or 1, her facing; 2 keeps it.
TEST_F(ScriptedTest, SetStateFacing) {
    struct Case {
        uint8_t facing;
        bool before, after;
    } const cases[] = {{0, true, false}, {1, false, true}, {2, true, true}, {2, false, false}};
    for (const Case& c : cases) {
        auto h = Scripted();
        h->SetFlipX(c.before);
        ScriptEvent e;
        e.type = kScriptEvent_SetState;
        e.state = 57;
        e.facing = c.facing;
        Send(e);
        h->Frame(0);
        EXPECT_EQ(h->state, 57);
        EXPECT_EQ(h->controlTaken, 0);
        EXPECT_EQ((h->flags & Entity2D::kFlag_FlipX) != 0, c.after) << int(c.facing);
        env.flags.Sweep();
    }
}

TEST_F(ScriptedTest, ShowHideAndUnknownEvents) {
    auto h = Scripted();
    ScriptEvent e;
    e.type = kScriptEvent_Show;
    e.show = 0;
    Send(e);
    Step(*h);
    EXPECT_TRUE(h->flags & Entity2D::kFlag_Hidden);
    e.show = 1;
    Send(e);
    Step(*h);
    EXPECT_FALSE(h->flags & Entity2D::kFlag_Hidden);
    e.type = kScriptEvent_Ping;
    Send(e);
    Step(*h);
    EXPECT_TRUE(log.Contains("Message Not Handled  SOID:1, Scripted Event Type:218"));
    EXPECT_EQ(Reply(), nullptr);
}

// A talk freezes the world and the event stays visible unswept; she acts on it once.
TEST_F(ScriptedTest, OneEventOverThirtyFrozenFramesIsActedOnOnce) {
    auto h = Scripted();
    ScriptEvent e;
    e.type = kScriptEvent_Ping;
    Send(e);
    h->Frames(30, 0);
    const auto lines = log.Lines();
    EXPECT_EQ(std::count_if(
                  lines.begin(), lines.end(),
                  [](const std::string& l) { return l.find("Message Not Handled") != std::string::npos; }),
              1);
}

// Walking into a door: at frame 76 the door takes her when she has one, else she comes back out.
TEST_F(ScriptedTest, DoorWalkInAtFrame76) {
    struct Case {
        int16_t door;
        bool used;
    } const cases[] = {{-1, false}, {3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.door);
        host.doors.clear();
        host.sounds.clear();
        PlayerEntryCode = 0;
        auto h = Make();
        h->doorIndex = c.door;
        h->state = 45;
        int exitFrame = -1;
        for (int frame = 0; frame < 100 && exitFrame < 0; ++frame) {
            h->Frame(0);
            if (h->state != 45) exitFrame = frame;
        }
        EXPECT_EQ(PlayerEntryCode, 46);
        EXPECT_EQ(h->depthBias, 4) << "behind the layer's other entities";
        if (c.used) {
            EXPECT_EQ(exitFrame, -1) << "she waits for the room to change";
            EXPECT_EQ(host.doors, std::vector<int16_t>{3});
        } else {
            EXPECT_EQ(exitFrame, 76);
            EXPECT_EQ(h->state, 46);
            EXPECT_TRUE(host.doors.empty());
        }
        EXPECT_EQ(std::count(host.sounds.begin(), host.sounds.end(), 163), c.used ? 5 : 4)
            << "a step every 20 frames of the first 100";
    }
}

// The depth jumps leave the ground at frames 18 (back) and 14 (forward) and change playfield 4 frames
// later.
TEST_F(ScriptedTest, DepthJumpFrames) {
    struct Case {
        uint8_t state;
        int jump, change;
        bool next;
        uint8_t landing;
    } const cases[] = {{49, 18, 22, true, 50}, {60, 14, 18, false, 61}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        host.playfieldChanges.clear();
        host.sounds.clear();
        PlayerEntryCode = 0;
        auto h = Make();
        h->state = c.state;
        int jumped = -1, changed = -1, landed = -1;
        for (int frame = 0; frame < 120 && landed < 0; ++frame) {
            h->Frame(0);
            if (jumped < 0 && h->velocity.y < 0) jumped = frame;
            if (changed < 0 && !host.playfieldChanges.empty()) changed = frame;
            if (h->state == c.landing) landed = frame;
        }
        EXPECT_EQ(jumped, c.jump);
        EXPECT_EQ(changed, c.change);
        EXPECT_EQ(host.playfieldChanges, std::vector<bool>{c.next});
        EXPECT_GT(landed, 31);
        EXPECT_EQ(host.sounds, std::vector<int32_t>{170});
        EXPECT_EQ(PlayerEntryCode, 6);
    }
}

// Control taken mid-move: she comes to rest in the state that ends each.
TEST_F(ScriptedTest, SettlesWhenControlIsTaken) {
    struct Case {
        uint8_t from, settled;
    } const cases[] = {{3, 20}, {4, 21}, {38, 2}, {6, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.from));
        auto h = Make();
        h->state = h->enteredState = c.from;
        h->SetControlEnabled(false);
        EXPECT_EQ(h->controlTaken, 1);
        // Taking control stops her: a fall lands a frame later.
        EXPECT_GT(h->FramesUntil(c.settled, 0, 2), 0);
    }
}

// Under script control the short collapse lasts 360 frames at most, then the dizzy pose holds.
TEST_F(ScriptedTest, ShortCollapseEndsInTheDizzyPose) {
    auto h = Scripted();
    h->state = 78;
    h->controlTaken = 0;
    EXPECT_EQ(h->FramesUntil(57, 0, 400), 362);
    h->Frames(10, 0);
    EXPECT_EQ(h->state, 57);
}

TEST_F(ScriptedTest, CostumeSwap) {
    auto h = Make();
    h->SetCostume(0);
    EXPECT_TRUE(host.analytics.empty()) << "the costume she wears: nothing";
    EXPECT_EQ(host.slotCostume, -1);
    h->state = h->enteredState = 22;
    h->SetCostume(1);
    EXPECT_EQ(h->costume, 1);
    EXPECT_EQ(host.slotCostume, 1);
    EXPECT_EQ(host.analytics, std::vector<std::string>{"Player/CostumeSwap/Summer"});
    EXPECT_EQ(h->Sequence(), &PlayerHumanClips::Get(HumanClip::kCrouch, 1));
    h->SetCostume(0);
    EXPECT_EQ(host.analytics.back(), "Player/CostumeSwap/Normal");
}

// The blink's random hold of (r mod 360 + 94) mod 256 frames: a hold of 0 lasts one frame.
TEST_F(ScriptedTest, BlinkHoldOfZeroLastsOneFrame) {
    uint32_t seed = 1;
    for (;; ++seed) {
        GameSrand(seed);
        if (GameRand() % 360 == 162) break;
    }
    auto h = Scripted();
    ScriptEvent e;
    e.type = kScriptEvent_SetState;
    e.state = 70;
    e.facing = 2;
    Send(e);
    Step(*h);
    int frames = 0;
    while (h->state == 70 && frames < 200) {
        if (h->Ended() || frames > 55) GameSrand(seed);
        Step(*h);
        ++frames;
    }
    ASSERT_EQ(h->state, 71);
    h->PlayAnimation(&h->ClipOf(HumanClip::kBlinkHold), true);
    EXPECT_EQ(h->Sequence()->steps[0].code, 1);
    PlayerHumanClips::ResetRuntimeTables();
}

} // namespace player_human_scripted_test
