#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/player/ButtonTestSupport.h"
#include "tests/game/player/HumanStateTestSupport.h"

namespace player_human_movement_test {

using namespace human_test;
using namespace button_test;

// A tap cuts the rise to 2.5 px per frame on the frame jump is let go; held, she leaves at 5.3 px and
// climbs higher.
TEST_F(HumanStateTest, JumpCutAndFullTakeOff) {
    struct Case {
        int heldFrames;
        bool cut;
        int minRise, maxRise; // px above the floor at the top
    } const cases[] = {{1, true, 15, 30}, {4, true, 25, 45}, {40, false, 60, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heldFrames);
        auto h = Make();
        ASSERT_EQ(h->state, 2);
        int top = 159;
        auto frame = [&](uint16_t held) {
            h->Frame(held);
            top = std::min(top, FixedToInt(h->position.y));
        };
        frame(kJump);
        EXPECT_EQ(h->state, 5);
        frame(kJump);
        EXPECT_EQ(h->enteredState, 5);
        EXPECT_LT(h->velocity.y, PlayerHumanForm::kJumpCut);
        EXPECT_GE(h->velocity.y, PlayerHumanForm::kJumpTakeOff);
        for (int i = 1; i < c.heldFrames; ++i) frame(kJump);
        const Fixed before = h->velocity.y;
        frame(0);
        if (c.cut)
            EXPECT_EQ(h->velocity.y, PlayerHumanForm::kJumpCut);
        else
            EXPECT_GT(h->velocity.y, 0) << "falling, as gravity left her";
        EXPECT_NE(before, PlayerHumanForm::kJumpCut);
        for (int i = 0; i < 80; ++i) frame(0);
        EXPECT_EQ(FixedToInt(h->position.y), 159) << "back on the floor";
        EXPECT_GE(159 - top, c.minRise);
        EXPECT_LE(159 - top, c.maxRise);
    }
}

// The run rule: running when alwaysRun differs from attack held.
TEST_F(HumanStateTest, RunRuleChoosesWalkOrRun) {
    struct Case {
        uint8_t alwaysRun;
        uint16_t held;
        uint8_t state;
        Fixed vx;
    } const cases[] = {
        {0, kR, 3, 4096},        {0, kR | kAtk, 4, 8192},  {1, kR, 4, 8192},
        {1, kR | kAtk, 3, 4096}, {0, kL | kAtk, 4, -8192}, {1, kL, 4, -8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.alwaysRun) << " " << c.held);
        auto h = Make(100, c.alwaysRun);
        // Attack first (pressing it from idle swings the whip), then the direction.
        h->Frame(uint16_t(c.held & ~(kL | kR)));
        h->state = h->enteredState = 2;
        h->Frames(4, c.held);
        EXPECT_EQ(h->state, c.state);
        EXPECT_EQ(h->velocity.x, c.vx);
        EXPECT_EQ((h->flags & Entity2D::kFlag_FlipX) != 0, c.vx < 0);
    }
}

// Letting go of the direction: before two strides she stands, after them she plays the walk stop.
TEST_F(HumanStateTest, StridesChooseTheStop) {
    struct Case {
        int frames;
        uint8_t state;
    } const cases[] = {{6, 2}, {30, 2}, {160, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        auto h = Make(40 + 0);
        h->Place(20, 159);
        h->Frames(c.frames, kR);
        ASSERT_EQ(h->state, 3);
        const uint16_t strides = h->strideCount;
        h->Frame(0);
        EXPECT_EQ(h->state, c.state) << strides << " strides";
        EXPECT_EQ(c.state == 20, strides > 1);
    }
}

// The dash: 37 frames at most, at once over on tile 34 in front, a new one only after letting go.
TEST_F(HumanStateTest, DashLengthTileStopAndRelease) {
    auto h = Make(100);
    h->SetFlipX(true); // facing left, she dashes to the right
    h->Frame(kDash);
    ASSERT_EQ(h->state, 72);
    const int frames = h->FramesUntil(73, kDash);
    EXPECT_EQ(frames, 37);
    EXPECT_GT(h->position.x, FixedFromInt(150));
    EXPECT_GT(h->FramesUntil(2, kDash), 0) << "the dash end ends";
    h->state = h->enteredState = 2;
    h->Frames(40, kDash);
    EXPECT_EQ(h->dashCooldown, 1) << "held: no new dash";
    EXPECT_EQ(h->state, 2);
    h->Frame(0);
    h->Frame(kDash);
    EXPECT_EQ(h->state, 72) << "released and pressed again";

    // Facing tile 34 (x 224) from a pixel away, the dash ends before it starts.
    auto wall = Make(217);
    wall->Frame(kDash);
    wall->Frame(kDash);
    EXPECT_NE(wall->enteredState, 72);
    EXPECT_EQ(wall->velocity.x, 0);
}

// A dash refused by tile 34 stands her properly, walking or running into it: the idle entry runs (her
// idle clip, no speed, the idle timer from 0), so the walk or run clip does not play on.
TEST_F(HumanStateTest, ARefusedDashFromWalkOrRunStandsHer) {
    struct Case {
        uint8_t alwaysRun;
        uint8_t moving;
        HumanClip clip;
    } const cases[] = {{0, 3, HumanClip::kWalk}, {1, 4, HumanClip::kRun}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.moving));
        auto h = Make(215, c.alwaysRun);
        h->Frames(12, kR); // up against tile 34 (x 224) facing it
        ASSERT_EQ(h->state, c.moving);
        ASSERT_EQ(h->Sequence(), &h->ClipOf(c.clip));
        ASSERT_EQ(FixedToInt(h->position.x), 217);
        h->Frame(kR | kDash);
        ASSERT_EQ(h->state, 72);
        h->Frame(0);
        EXPECT_EQ(h->state, 2);
        EXPECT_EQ(h->enteredState, 2);
        EXPECT_EQ(h->Sequence(), &h->ClipOf(HumanClip::kIdleFull)) << "the idle clip at full health";
        EXPECT_EQ(h->velocity.x, 0);
        EXPECT_EQ(h->idleTimer, 1u) << "counted from 0 on the first idle frame";
        h->Frames(30, 0);
        EXPECT_EQ(h->state, 2);
        EXPECT_EQ(FixedToInt(h->position.x), 217) << "she stands where the dash was refused";
    }
}

// Frames a clip shows before it reaches its end step.
int ClipLength(const AnimSequenceDesc& clip) {
    int frames = 0;
    for (uint32_t i = 0; i < clip.stepCount && clip.steps[i].code != kAnimStep_End; ++i)
        if (clip.steps[i].code >= 0) frames += std::max<int>(clip.steps[i].code, 1);
    return frames;
}

// A state that waits for its clip shows every step of it for its full length: the clip is bound on
// entry and takes its first step with the frame, so she leaves on the frame after its last one, when
// the clip reaches its end.
TEST_F(HumanStateTest, ClipBoundStatesLastTheirClip) {
    struct Case {
        const char* name;
        uint8_t state;
        HumanClip clip;
        uint8_t next;
    } const cases[] = {
        {"stand up", 23, HumanClip::kStandUp, 2},
        {"land", 25, HumanClip::kLand, 2},
        {"walk stop", 20, HumanClip::kWalkStop, 2},
        {"dash end", 73, HumanClip::kDashEnd, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = Make(100);
        // The way into the state; then nothing is held.
        switch (c.state) {
        case 23:
            h->Frames(20, kButton_Down);
            ASSERT_EQ(h->state, 22);
            break;
        case 25:
            h->Frame(kJump);
            ASSERT_GT(h->FramesUntil(6, 0), 0);
            break;
        case 20:
            h->Place(20, 159);
            h->Frames(160, kR);
            ASSERT_EQ(h->state, 3);
            break;
        case 73:
            h->SetFlipX(true);
            ASSERT_GT(h->FramesUntil(73, kDash), 0);
            break;
        }
        int frames = 0;
        while (h->state != c.state && frames < 200) h->Frame(0), ++frames;
        ASSERT_EQ(h->state, c.state);
        const int length = ClipLength(h->ClipOf(c.clip));
        ASSERT_GT(length, 0);
        int inState = 0;
        do {
            h->Frame(0);
            ++inState;
            if (inState == 1) {
                EXPECT_EQ(h->Sequence(), &h->ClipOf(c.clip));
            }
        } while (h->state == c.state && inState < 400);
        EXPECT_EQ(inState, length + 1) << "the clip's frames, then the frame that reaches its end";
        EXPECT_TRUE(h->Ended());
        EXPECT_EQ(h->state, c.next);
    }
}

// An air swing that lands turns into the standing swing where it stands: the step goes on, the swing
// does not start over.
TEST_F(HumanStateTest, ALandingAirSwingGoesOnFromItsStep) {
    auto h = Make(100);
    h->Frame(kJump);
    h->Frame(0);
    h->Frame(kAtk);
    ASSERT_EQ(h->state, 27);
    h->Frame(0);
    ASSERT_EQ(h->Sequence(), &h->ClipOf(HumanClip::kWhipAir));
    int16_t before = 0;
    int frames = 0;
    while (h->variant == 0 && h->state == 27 && frames < 60) {
        before = h->StepIndex();
        h->Frame(0);
        ++frames;
    }
    ASSERT_EQ(h->state, 27) << "she lands while swinging";
    ASSERT_EQ(h->variant, 2);
    EXPECT_EQ(h->Sequence(), &h->ClipOf(HumanClip::kWhipStand));
    ASSERT_GT(before, 1);
    EXPECT_GE(h->StepIndex(), before);
}

// Jumping out of a dash: 2 px facing right, 1 px facing left (2 px with alwaysRun and attack up).
TEST_F(HumanStateTest, DashJumpOutAirSpeed) {
    struct Case {
        bool facingLeft;
        uint8_t alwaysRun;
        Fixed airSpeed;
    } const cases[] = {{false, 0, 8192}, {true, 0, 4096}, {true, 1, 8192}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.facingLeft << int(c.alwaysRun));
        auto h = Make(100, c.alwaysRun);
        h->SetFlipX(c.facingLeft);
        h->Frames(3, kDash);
        ASSERT_EQ(h->state, 72);
        h->Frame(kDash | kJump);
        EXPECT_EQ(h->state, 5);
        h->Frame(kJump);
        EXPECT_EQ(h->enteredState, 5);
        EXPECT_EQ(h->airSpeed, c.airSpeed);
    }
}

// Grabbing the ladder snaps her to the middle of its column and turns her right; up climbs.
TEST_F(HumanStateTest, LadderSnapsAndClimbs) {
    for (int x : {129, 133, 142}) {
        SCOPED_TRACE(x);
        auto h = Make(x);
        h->SetFlipX(true);
        h->Frame(kUp);
        ASSERT_EQ(h->state, 28);
        h->Frame(kUp);
        EXPECT_EQ(h->position.x, FixedFromInt(136));
        EXPECT_FALSE(h->flags & Entity2D::kFlag_FlipX);
        const int y0 = FixedToInt(h->position.y);
        h->Frames(20, kUp);
        EXPECT_EQ(h->state, 8);
        EXPECT_EQ(h->velocity.y, PlayerHumanForm::kClimbSlow);
        EXPECT_LT(FixedToInt(h->position.y), y0 - 8);
        h->Frame(0);
        EXPECT_EQ(h->state, 28) << "letting go of up hangs";
    }
    auto away = Make(100);
    away->Frame(kUp);
    EXPECT_EQ(away->state, 2) << "no ladder";
}

// 720 idle frames play the special idle once; then the choice starts over.
TEST_F(HumanStateTest, SpecialIdleAfter720Frames) {
    auto h = Make();
    const AnimSequenceDesc* special = &h->ClipOf(HumanClip::kIdleSpecial);
    int first = -1, plays = 0;
    bool wasSpecial = false;
    for (int frame = 0; frame < 1500; ++frame) {
        h->Frame(0);
        const bool now = h->Sequence() == special;
        if (now && !wasSpecial) {
            ++plays;
            if (first < 0) first = frame;
        }
        wasSpecial = now;
    }
    EXPECT_GE(first, 715);
    EXPECT_LE(first, 725);
    EXPECT_EQ(plays, 2) << "once every 720 frames and the clip's length";
    EXPECT_EQ(h->state, 2);
}

TEST_F(HumanStateTest, WalkInEndsAwayFromTheEdge) {
    auto h = Make();
    host.edge = 0;
    h->state = 66;
    h->Frames(40, 0);
    EXPECT_EQ(h->state, 66);
    EXPECT_EQ(h->velocity.x, PlayerHumanForm::kWalkSpeed);
    host.edge = HumanFormHost::kNoEdge;
    EXPECT_GT(h->FramesUntil(20, 0, 40), 0);
    EXPECT_EQ(host.areaTitles, 1);
}

} // namespace player_human_movement_test

namespace player_human_movement_test {

using namespace human_test;

// The whip from standing swings once and gives her back: idle after the clip, with a fresh attack id
// for each swing; a jump during the swing takes off, and a swing in the air ends in the fall.
TEST_F(HumanStateTest, TheWhipSwingsOnceAndHandsBack) {
    auto h = Make();
    ASSERT_EQ(h->state, 2);
    h->Frame(kButton_Attack);
    ASSERT_EQ(h->state, 27);
    const uint16_t firstId = h->attack->attackId;
    int frames = 1;
    while (h->state == 27 && frames < 200) h->Frame(0), ++frames;
    EXPECT_EQ(h->state, 2);
    EXPECT_GT(frames, 10) << "the clip ran";
    EXPECT_LT(frames, 60);
    EXPECT_EQ(h->velocity.x, 0);
    h->Frames(3, 0);
    h->Frame(kButton_Attack);
    ASSERT_EQ(h->state, 27);
    EXPECT_NE(h->attack->attackId, firstId);

    h->Frame(kButton_Jump);
    EXPECT_EQ(h->state, 5) << "a jump takes her out of a standing swing";

    // Up in the air, an air swing: it drifts with the held direction and ends falling.
    h->Frames(6, kButton_Jump);
    h->state = 27;
    h->variant = 0;
    h->forceEnter = 1;
    h->Frame(kButton_Right);
    EXPECT_EQ(h->enteredState, 27);
    EXPECT_GT(h->velocity.x, 0);
    frames = 0;
    while (h->state == 27 && frames < 200) h->Frame(0), ++frames;
    EXPECT_EQ(h->state, 6) << "the clip ends before she comes down";
    EXPECT_EQ(h->variant, 0);
    EXPECT_LT(FixedToInt(h->position.y), 159);
}

} // namespace player_human_movement_test
