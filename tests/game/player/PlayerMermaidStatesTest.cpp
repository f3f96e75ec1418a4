#include <gtest/gtest.h>

#include <vector>

#include "game/effects/LandingDust.h"
#include "game/player/PlayerBubble.h"
#include "game/player/PlayerMermaidForm.h"
#include "tests/game/effects/EffectTestSupport.h"
#include "tests/game/player/MermaidTestSupport.h"

namespace player_mermaid_states_test {

using namespace mermaid_test;

// At the surface (top dry) jump leaps out at -5.85 px; deeper down, with her top wet, it does nothing.
TEST_F(MermaidTest, LeapNeedsTheTopDry) {
    struct Case {
        int32_t y;
        bool leaps;
    } const cases[] = {{98, true}, {130, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        auto m = Make(60, c.y);
        m->Frame(0);
        ASSERT_EQ(m->state, 18);
        m->Frame(kButton_Jump);
        EXPECT_EQ(m->state, c.leaps ? 24 : 18);
        if (!c.leaps) continue;
        m->Frame(kButton_Jump);
        EXPECT_EQ(m->velocity.y, -23962 + 819) << "take-off, then 0.2 px of gravity";
        EXPECT_EQ(m->hopSpeed, 3072);
        EXPECT_EQ(m->Sequence(), &PlayerMermaidForm::ClipOf(MermaidClip::kLeap));
    }
}

// A leap that comes down into the pool after more than 10 frames dives in (25) and swims again (18);
// one carried out over the bank lands (30) and rests (28).
TEST_F(MermaidTest, LeapEndsInADiveOrALanding) {
    {
        auto m = Make(60, 98);
        m->Frame(0);
        m->Frame(kButton_Jump);
        const int frames = m->FramesUntil(25, 0);
        EXPECT_GT(frames, 10);
        EXPECT_GT(m->FramesUntil(18, 0), 0);
    }
    {
        auto m = Make(100, 98);
        m->Frame(0);
        m->Frame(kButton_Jump);
        EXPECT_GT(m->FramesUntil(30, kButton_Right), 10);
        EXPECT_GT(m->position.x, FixedFromInt(127));
        EXPECT_GT(m->FramesUntil(28, 0), 0);
        EXPECT_EQ(m->ProbeWater(), 0u);
    }
}

// Swimming eases toward 2 px a frame with 0.1875 px steps and turns her both ways.
TEST_F(MermaidTest, SwimsBothWaysOutsideAZone) {
    auto m = Make(60, 130);
    m->Frame(0);
    m->Frame(kButton_Left);
    EXPECT_EQ(m->state, 19);
    m->Frame(kButton_Left);
    EXPECT_TRUE(m->flags & Entity2D::kFlag_FlipX);
    EXPECT_EQ(m->velocity.x, -768);
    m->Frames(20, kButton_Left);
    EXPECT_EQ(m->velocity.x, -8192);
    m->Frames(2, kButton_Right | kButton_Up);
    EXPECT_FALSE(m->flags & Entity2D::kFlag_FlipX);
    EXPECT_EQ(m->Sequence(), &PlayerMermaidForm::ClipOf(MermaidClip::kSwimUp));
    EXPECT_LT(m->velocity.y, 0);
    EXPECT_GT(m->velocity.y, -6144);
}

// In an underwater zone she never turns left, swims at fixed speeds, drifts right 0.5 px a frame and is
// held inside the 256 px of the camera's view.
TEST_F(MermaidTest, ZoneRules) {
    host.zone = true;
    env.camera.position.x = FixedFromInt(32);
    auto m = Make(60, 130);
    m->Frame(0);
    m->Frame(kButton_Left);
    m->Frame(kButton_Left);
    EXPECT_EQ(m->state, 19);
    EXPECT_FALSE(m->flags & Entity2D::kFlag_FlipX) << "never turns left";
    EXPECT_EQ(m->velocity.x, -8192) << "no easing in";
    m->Frames(60, kButton_Left);
    EXPECT_EQ(m->position.x, FixedFromInt(32)) << "held at the view's left edge";
    m->Frames(2, kButton_Right | kButton_Up);
    EXPECT_EQ(m->velocity, (FixedVec2{8192, -6144}));
    // Idle she floats still and drifts to the right edge of the view.
    env.camera.position.x = FixedFromInt(-200);
    m->Frames(2, 0);
    ASSERT_EQ(m->state, 18);
    EXPECT_EQ(m->velocity, FixedVec2{});
    const Fixed x = m->position.x;
    m->Frame(0);
    EXPECT_EQ(m->position.x, x + 2048);
    m->Frames(60, 0);
    EXPECT_EQ(m->position.x, FixedFromInt(56));
}

// The dive slam falls on, rams what it meets, and on the pool's floor slams once: one shake handed to
// the camera, sound 113 once, and back to idle under water.
TEST_F(MermaidTest, DiveSlamShakesOnceAndRams) {
    effects_test::SoundRecorder sounds;
    auto m = Make(60, 110);
    m->ramBox = true;
    auto* enemy = new entity_test::BoxEntity(&env, &pool);
    enemy->Place(60, 120);
    pool.Enemies().Append(enemy);
    m->state = 23;
    m->Frame(0);
    EXPECT_EQ(m->ignoresSolids, 1);
    EXPECT_EQ(m->trail.active, 1);
    ASSERT_NE(enemy->receivedHead, nullptr);
    EXPECT_EQ(enemy->receivedHead->kind, AttackRecord::kKind_Elephant);
    EXPECT_EQ(enemy->receivedHead->knockDirection, (FixedVec2{kFixedOne, 0}));
    EXPECT_GT(m->FramesUntil(18, 0), 0);
    m->Frames(30, 0);
    ASSERT_EQ(host.keptShakes.size(), 1u);
    const Wobble2D& shake = *host.keptShakes[0];
    EXPECT_EQ(shake.duration, 20);
    EXPECT_EQ(shake.amplitude.x, 8192);
    EXPECT_EQ(shake.step[0], 4);
    EXPECT_EQ(shake.decay, (FixedVec2{2048, 2048}));
    EXPECT_EQ(sounds.Take({PlayerMermaidForm::kSoundSlam}),
              std::vector<int32_t>{PlayerMermaidForm::kSoundSlam});
    EXPECT_EQ(m->state, 18);
    EXPECT_EQ(m->ignoresSolids, 0);
    EXPECT_EQ(m->trail.active, 0);
}

// On a thin floor down and jump drops her through: 6 frames with thin floors ignored, then falling with
// them back; on solid ground the same buttons hop.
TEST_F(MermaidTest, DownAndJumpDropsThroughAThinFloor) {
    auto m = Make(176, 111);
    m->tileContacts = m->previousTileContacts = GameEntity::kContact_Bottom;
    m->Frames(3, 0);
    ASSERT_EQ(m->state, 28);
    m->Frame(kButton_Down | kButton_Jump);
    EXPECT_EQ(m->state, 32);
    for (int frame = 0; frame < 6; ++frame) {
        m->Frame(0);
        EXPECT_EQ(m->tileProbe.filter.value, 128u) << frame;
    }
    m->Frame(0);
    EXPECT_EQ(m->state, 33);
    EXPECT_EQ(m->tileProbe.filter.value, 192u);
    EXPECT_GT(m->position.y, FixedFromInt(112));
    EXPECT_GT(m->FramesUntil(30, 0), 0);
    EXPECT_EQ(FixedToInt(m->position.y), 159);

    auto solid = Make(150, 159);
    solid->Frames(2, 0);
    solid->Frame(kButton_Down | kButton_Jump);
    EXPECT_EQ(solid->state, 31);
}

// Flopping on land at 0.75 px a frame; off the bank she falls and lands in the water idle.
TEST_F(MermaidTest, FlopsAlongAndFallsIntoThePool) {
    auto m = Make(140, 159);
    m->Frames(2, 0);
    ASSERT_EQ(m->state, 28);
    m->Frame(kButton_Left);
    EXPECT_EQ(m->state, 29);
    m->Frames(10, kButton_Left);
    EXPECT_EQ(m->velocity.x, -3072);
    EXPECT_TRUE(m->flags & Entity2D::kFlag_FlipX);
    EXPECT_GT(m->FramesUntil(18, kButton_Left), 0) << "the pool's edge is water to her probe";
}

// Swimming in across a side edge keeps her going until a room holds her, then the area title shows.
TEST_F(MermaidTest, SwimInThroughARoomEdge) {
    host.edge = 1;
    auto m = Make(60, 140);
    m->SetFlipX(true);
    m->state = 36;
    m->Frame(0);
    EXPECT_EQ(m->position.y, FixedFromInt(130)) << "10 px up on entry";
    EXPECT_EQ(m->velocity.x, -8192);
    m->Frames(40, 0);
    EXPECT_EQ(m->state, 36);
    host.edge = HumanFormHost::kNoEdge;
    EXPECT_GT(m->FramesUntil(18, 0, 40), 0);
    EXPECT_EQ(host.areaTitles, 1);
}

} // namespace player_mermaid_states_test

namespace player_mermaid_states_test {

using namespace mermaid_test;

// Hurt clips end by where she is: the water, the ground or the air.
TEST_F(MermaidTest, HurtStatesEndByPlace) {
    struct Case {
        uint8_t hurt;
        int32_t x, y;
        uint8_t exit;
    } const cases[] = {
        {9, 60, 130, 18}, {9, 150, 159, 28}, {26, 60, 130, 18}, {26, 150, 159, 28}, {26, 150, 60, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.hurt) << " at " << c.x << "," << c.y);
        effects_test::SoundRecorder sounds;
        auto m = Make(c.x, c.y);
        m->Frames(2, 0);
        m->state = c.hurt;
        m->forceEnter = 1;
        int frames = 0;
        while (m->state == c.hurt && frames < 100) {
            m->Frame(0);
            ++frames;
        }
        EXPECT_EQ(m->state, c.exit);
        EXPECT_GE(frames, 20) << "the hurt clip runs first";
        EXPECT_EQ(sounds.Take({PlayerMermaidForm::kSoundHurt}).size(), 1u);
    }
}

// The pit restores her health from the slot and respawns her; death empties it; both slow her to a stop.
TEST_F(MermaidTest, PitAndDeath) {
    auto m = Make(60, 130);
    m->Frames(2, 0);
    m->health = 5;
    m->Frame(0); // the slot keeps her health
    m->velocity = FixedVec2{8192, -8192};
    m->state = 10;
    m->Frame(0);
    EXPECT_EQ(host.deaths, std::vector<bool>{true});
    EXPECT_EQ(m->health, 5);
    m->state = 11;
    m->Frame(0);
    EXPECT_EQ(host.deaths, (std::vector<bool>{true, false}));
    EXPECT_EQ(m->health, 0);
    m->velocity = FixedVec2{4096, 0};
    m->Frame(0);
    EXPECT_EQ(m->velocity.x, 2048);
}

// The bubble burst shoots on its second frame when she has 3 magic or more (taking none), and ends after
// its fifth.
TEST_F(MermaidTest, BubbleBurstNeedsMagic) {
    for (uint16_t magic : {3, 2}) {
        SCOPED_TRACE(magic);
        pool.Projectiles().DeleteAll();
        host.magic = magic;
        auto m = Make(60, 130);
        m->Frames(2, 0);
        m->state = 27;
        m->Frames(3, kButton_Up);
        EXPECT_EQ(m->velocity.y, -10240);
        const std::vector<PlayerBubble*> shots = Listed<PlayerBubble>(pool.Projectiles());
        ASSERT_EQ(shots.size(), magic >= 3 ? 1u : 0u);
        if (!shots.empty()) {
            EXPECT_EQ(shots[0]->velocity.x, 32768);
        }
        EXPECT_EQ(host.magic, magic);
        m->Frames(3, 0);
        EXPECT_EQ(m->state, 27) << "through its fifth frame";
        m->Frame(0);
        EXPECT_EQ(m->state, 18);
    }
}

// Swimming in across the top or bottom edge keeps her going at 2.5 px until a room holds her.
TEST_F(MermaidTest, SwimInThroughATopOrBottomEdge) {
    struct Case {
        uint8_t edge;
        uint16_t held;
        Fixed vy;
        uint8_t exit;
    } const cases[] = {{0, 0, -10240, 20}, {1, 0, 10240, 21}, {0, kButton_Right, -10240, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.edge) << " " << c.held);
        host.areaTitles = 0;
        host.verticalEdge = c.edge;
        auto m = Make(60, 120);
        m->EnterStartState();
        ASSERT_EQ(m->state, c.edge == 0 ? 37 : 38);
        m->Frames(5, c.held);
        EXPECT_EQ(m->velocity.y, c.vy);
        host.verticalEdge = HumanFormHost::kNoEdge;
        EXPECT_GT(m->FramesUntil(c.exit, c.held, 20), 0);
        EXPECT_EQ(host.areaTitles, 1);
    }
}

// The manager's room transitions: 39 and 40 swim sideways the way she faces (39 faces by the door's
// side), 41 up and 42 down.
TEST_F(MermaidTest, RoomTransitionStates) {
    struct Case {
        uint8_t state;
        bool fromLeft, zone;
        FixedVec2 velocity;
    } const cases[] = {
        {39, true, false, {8192, 0}},    {39, false, false, {-8192, 0}}, {39, false, true, {8192, 0}},
        {41, false, false, {0, -10240}}, {42, false, false, {0, 10240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        host.fromLeft = c.fromLeft;
        host.zone = c.zone;
        env.camera.position.x = FixedFromInt(-100);
        auto m = Make(60, 130);
        m->Frames(2, 0);
        m->velocity = FixedVec2{};
        m->state = c.state;
        m->Frame(0);
        EXPECT_EQ(m->velocity.x, c.velocity.x);
        if (c.velocity.y != 0) {
            EXPECT_EQ(m->velocity.y, c.velocity.y);
        }
    }
}

// The stroke's sound comes once a cycle of the swim clip (6 frames of 6 ticks).
TEST_F(MermaidTest, SwimSoundOncePerStroke) {
    auto m = Make(40, 130);
    m->Frames(2, 0);
    effects_test::SoundRecorder sounds;
    m->Frames(37, kButton_Right);
    m->Frames(36, kButton_Left);
    ASSERT_EQ(m->state, 19);
    EXPECT_EQ(sounds.Take({PlayerMermaidForm::kSoundSwim}).size(), 2u);
}

// Landing on dry ground raises dust both ways with the landing sound; a landing in the water does not.
TEST_F(MermaidTest, LandingOutOfWaterRaisesDust) {
    effects_test::SoundRecorder sounds;
    auto m = Make(150, 100);
    m->Frame(0);
    ASSERT_EQ(m->state, 33);
    EXPECT_GT(m->FramesUntil(30, 0), 0);
    const std::vector<LandingDust*> dust = Listed<LandingDust>(pool.objects);
    ASSERT_EQ(dust.size(), 2u);
    EXPECT_NE(dust[0]->toRight, dust[1]->toRight);
    EXPECT_EQ(dust[0]->particles->emissionCount, 5);
    EXPECT_EQ(sounds.Take({PlayerMermaidForm::kSoundLand}).size(), 1u);
    m->Frames(20, 0);
    EXPECT_EQ(Listed<LandingDust>(pool.objects).size(), 2u);
}

// A vertical push of 8 px or less clears the squeeze flag; more, while on a solid object, sets it.
TEST_F(MermaidTest, SqueezeByHowFarTheFloorPushesHer) {
    struct Case {
        int32_t y;
        bool onSolid;
        uint8_t before, after;
    } const cases[] = {{164, false, 1, 0}, {171, true, 0, 1}, {171, false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        auto m = Make(150, c.y);
        squeezed = c.before;
        m->state = m->enteredState = 28;
        m->solidContacts = c.onSolid ? GameEntity::kContact_Bottom : 0;
        const uint32_t r = m->CollideWithTiles();
        EXPECT_TRUE(r & GameEntity::kContact_Bottom);
        EXPECT_EQ(squeezed, c.after);
        EXPECT_EQ(m->position.y, FixedFromInt(159) | 0xFFF);
    }
}

// Falling straight down past a ledge corner she is stepped onto it: 2 px on, on the last row of the
// tile row she came from.
TEST_F(MermaidTest, FallingPastALedgeCornerStepsOntoIt) {
    auto m = Make(219, 140);
    m->state = m->enteredState = 33;
    m->previousPosition = FixedVec2{FixedFromInt(219), FixedFromInt(125)};
    m->velocity = FixedVec2{0, 16384};
    m->solidContacts = 0;
    const uint32_t r = m->CollideWithTiles();
    EXPECT_TRUE(r & GameEntity::kContact_Right);
    EXPECT_TRUE(r & GameEntity::kContact_Bottom);
    EXPECT_EQ(m->velocity, FixedVec2{});
    EXPECT_EQ(m->position.y, FixedFromInt(127) | 0xFFF);
    EXPECT_EQ(m->position.x, (FixedFromInt(217) | 0xFFF) + 8192);
}

} // namespace player_mermaid_states_test

namespace player_mermaid_states_test {

using namespace mermaid_test;

// Each state shows its clip of "mermaid.anm" in palette row 2.
TEST_F(MermaidTest, EveryStateTakesItsClip) {
    struct Case {
        uint8_t state;
        bool zone;
        MermaidClip clip;
        int16_t first, last;
        bool loops;
    } const cases[] = {
        {18, false, MermaidClip::kIdle, 17, 27, true},   {18, true, MermaidClip::kSwim, 66, 71, true},
        {20, false, MermaidClip::kSwimUp, 78, 83, true}, {21, false, MermaidClip::kSwimDown, 72, 77, true},
        {22, false, MermaidClip::kHover, 17, 23, true},  {23, false, MermaidClip::kRam, 0, 3, true},
        {24, false, MermaidClip::kLeap, 36, 52, false},  {25, false, MermaidClip::kDive, 4, 10, false},
        {9, false, MermaidClip::kHurt, 11, 16, false},   {34, false, MermaidClip::kRest, 28, 35, true},
        {35, false, MermaidClip::kFlop, 59, 65, true},   {30, false, MermaidClip::kLand, 54, 58, false},
        {33, false, MermaidClip::kFall, 42, 52, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        host.zone = c.zone;
        auto m = Make(60, 130);
        m->state = c.state;
        m->EnterState();
        const AnimSequenceDesc* clip = m->Sequence();
        ASSERT_EQ(clip, &PlayerMermaidForm::ClipOf(c.clip));
        EXPECT_STREQ(clip->fileName, "mermaid.anm");
        EXPECT_EQ(clip->paletteRow, 2u);
        EXPECT_EQ(clip->steps[0].value, c.first);
        const AnimFrameStep& tail = clip->steps[clip->stepCount - 1];
        EXPECT_EQ(clip->steps[clip->stepCount - 2].value, c.last);
        EXPECT_EQ(tail.code != kAnimStep_End, c.loops);
    }
    // The fall plays through once, then repeats from frame 47.
    const AnimSequenceDesc& fall = PlayerMermaidForm::ClipOf(MermaidClip::kFall);
    const AnimFrameStep& jump = fall.steps[fall.stepCount - 1];
    ASSERT_EQ(jump.code, kAnimStep_Jump);
    EXPECT_EQ(fall.steps[jump.value].value, 47);
}

} // namespace player_mermaid_states_test
