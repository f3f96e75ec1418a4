// The bat in a room with a floor at y 160: woken and kept asleep, how often it aims, and knocked down
// by any hit without losing health.
#include "game/enemies/Bat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/game/enemies/EnemyTestWorld.h"

namespace {

using namespace enemy_test;

// Bats are steered through their own command queue: a test pushes a state, lets Frames run the
// updates, then reads back state, mode, flags and sounds.
class BatTest : public EnemyWorld {
protected:
    void SetUp() override {
        EnemyWorld::SetUp();
        MakeRoom();
    }
    // A bat at (x, y) px that runs state for a long time from its next update.
    Bat& BatIn(uint8_t state, uint8_t mode, int16_t x = 100, int16_t y = 80) {
        Bat& bat = Spawn<Bat>(x, y);
        bat.ai->mode = mode;
        // The mode is set by hand because the command names only a state. 1000 frames outlast each
        // loop here, so a state that ends early was ended by the bat's own logic. The command is
        // not taken until an update runs, so tests call Frames before they look at the state.
        bat.ai->queue.Push(AiCommand::kRunState, state, 1000);
        return bat;
    }
};

TEST_F(BatTest, ConstructionFliesOnTheWideTileSetting) {
    Bat& bat = Spawn<Bat>(100, 80);
    EXPECT_EQ(bat.health, 1);
    EXPECT_EQ(bat.tileProbe.filter.value, Bat::kFlyingTileFilter);
    // With both gravities at 0 the bat hangs in the air; a fall needs the acceleration that being
    // knocked down gives it.
    EXPECT_EQ(bat.gravity, 0);
    EXPECT_EQ(bat.airWalkGravity, 0);
    // In 20.12 fixed point 4096 is one pixel per frame.
    EXPECT_EQ(bat.walkSpeed, 4096);
    EXPECT_EQ(bat.walkAccel, 80);
    EXPECT_EQ(bat.ignoresSolids, 1);
    EXPECT_EQ(bat.depthBias, 9);
    EXPECT_EQ(bat.ai->param, 128);
    EXPECT_EQ(bat.contactAttack.kind, AttackRecord::kKind_EnemyContact);
    EXPECT_EQ(bat.contactAttack.damage, 1);
}

TEST_F(BatTest, HerWaterStatesKeepItResting) {
    // States 31, 32 and 33 keep it at rest. 30 and 34 are there to pin both ends of that range,
    // and 2 stands for an ordinary state.
    struct Case {
        uint8_t herState;
        uint8_t modeAfter;
    } const cases[] = {{2, BatAi::kMode_Hunt},  {30, BatAi::kMode_Hunt}, {31, BatAi::kMode_Rest},
                       {32, BatAi::kMode_Rest}, {33, BatAi::kMode_Rest}, {34, BatAi::kMode_Hunt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.herState));
        PlaceHeroine(150, 100, c.herState); // 50 px off: within waking range
        Bat& bat = Spawn<Bat>(100, 80);
        Frames(bat, 4);
        EXPECT_EQ(bat.ai->mode, c.modeAfter);
        EXPECT_EQ(bat.health, 1);
        // A woken bat stays in hunting mode, so each case starts with a new one.
        room->lists[kEntityList_Enemies].DeleteAll();
    }
    // Out of range nothing wakes it.
    PlaceHeroine(230, 100);
    // She is 130 px to the side here, against 50 px in the cases above.
    Bat& far = Spawn<Bat>(100, 80);
    Frames(far, 30);
    EXPECT_EQ(far.ai->mode, BatAi::kMode_Rest);
    EXPECT_EQ(far.state, Bat::kState_Rest);
}

TEST_F(BatTest, HerGoingIntoWaterSendsAHuntingBatBackToRestFacingAway) {
    PlaceHeroine(160, 100);
    Bat& bat = BatIn(Bat::kState_Chase, BatAi::kMode_Hunt);
    Frames(bat, 3);
    ASSERT_EQ(bat.state, Bat::kState_Chase);
    ASSERT_EQ(bat.flags & Entity2D::kFlag_FlipX, 0u) << "faces her";
    // One of the three states that keep a resting bat asleep; here it has to call back one that is
    // already hunting.
    heroine.state = 32;
    Frames(bat, 2);
    EXPECT_EQ(bat.state, EnemyBase::kState_Turn) << "condition 1 turns it away";
    // The turn has to play out before the rest begins. She is on the right, so the flip flag set
    // at the end means it faces left.
    Frames(bat, 3);
    EXPECT_EQ(bat.ai->mode, BatAi::kMode_Rest);
    EXPECT_EQ(bat.state, Bat::kState_Rest);
    EXPECT_NE(bat.flags & Entity2D::kFlag_FlipX, 0u);
}

TEST_F(BatTest, ChaseAimsEveryTenthFrameBackOffEveryTwentiethSwoopEveryFrame) {
    struct Case {
        uint8_t state;
        uint32_t every;
        int32_t speed; // length of the aimed velocity, 20.12
    } const cases[] = {
        {Bat::kState_Chase, 10, 4096}, {Bat::kState_BackOff, 20, 6144}, {Bat::kState_Swoop, 1, 6144}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        PlaceHeroine(220, 20);
        Bat& bat = BatIn(c.state, BatAi::kMode_Hunt, 60, 60);
        // One update takes the command from the queue and the next enters the state, so the loop
        // below starts at frame 1 of the state.
        Frames(bat, 2); // chosen, then entered
        std::set<uint32_t> aimedAt;
        Fixed lastVy = bat.velocity.y;
        for (int i = 0; i < 80; ++i) {
            // She sinks 1 px every frame, so each new aim gives a different vertical speed. That
            // change is how the test notices an aim.
            heroine.Place(220, 21 + i);
            // Her position is also kept in env, apart from the heroine object, and both have to
            // move together.
            env.player = heroine.position;
            // Read before the update, so it is the frame number that this update works with.
            const uint32_t frame = bat.framesInState;
            Frames(bat, 1);
            ASSERT_EQ(bat.state, c.state);
            if (bat.velocity.y != lastVy) {
                aimedAt.insert(frame);
                const double len = std::hypot(double(bat.velocity.y), double(bat.velocity.x));
                // Backing off and swooping fly at 6144, which is 1.5 px per frame in any
                // direction. The margin of 8 covers fixed-point rounding of the two components.
                if (c.state != Bat::kState_Chase) {
                    EXPECT_NEAR(len, c.speed, 8.0) << frame;
                }
            }
            lastVy = bat.velocity.y;
        }
        std::set<uint32_t> expected;
        // Over 80 frames that makes 8 aims for the chase (10, 20, ... 80), 4 for backing off and
        // 80 for the swoop.
        for (uint32_t f = 1; f <= 80; ++f)
            if (f % c.every == 0) expected.insert(f);
        EXPECT_EQ(aimedAt, expected);
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

TEST_F(BatTest, AnyHitKnocksItDownWithoutWoundingAndHitsWhileDownAreIgnored) {
    const std::vector<int32_t> kHitSound{Bat::kSound_Hit};
    struct Case {
        uint8_t state;
        uint8_t mode;
        bool counts;
    } const cases[] = {{Bat::kState_Rest, BatAi::kMode_Rest, true},
                       {Bat::kState_Chase, BatAi::kMode_Hunt, true},
                       {Bat::kState_Fall, BatAi::kMode_Down, false},
                       {Bat::kState_Die, BatAi::kMode_Down, false}};
    RemoveHeroine();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        Bat& bat = BatIn(c.state, c.mode);
        Frames(bat, 2);
        ASSERT_EQ(bat.state, c.state);
        // Taken right before the hit, to show that an ignored one leaves the current state's time
        // alone.
        const uint16_t timer = bat.ai->stateTimer;
        // Damage 9 against a health of 1: health staying at 1 shows that the damage is not
        // subtracted.
        ASSERT_TRUE(Hit(bat, 9));
        Frames(bat, 1);
        EXPECT_EQ(bat.health, 1);
        EXPECT_EQ(Played(kHitSound).size(), c.counts ? 1u : 0u);
        EXPECT_EQ(bat.blendFrames > 0, c.counts);
        EXPECT_EQ(bat.ai->mode, c.counts ? uint8_t(BatAi::kMode_Down) : c.mode);
        if (!c.counts) {
            EXPECT_EQ(bat.ai->stateTimer, timer);
        }
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

TEST_F(BatTest, AKnockedDownBatFallsLandsDiesAndDropsOnce) {
    const std::vector<int32_t> kSounds{Bat::kSound_Hit, Bat::kSound_Land, Bat::kSound_Die};
    RemoveHeroine();
    struct CountingBat : Bat {
        using Bat::Bat;
        // Counts instead of dropping, so no item is created in the room.
        void DropItem() override { ++drops; }
        int drops = 0;
    };
    CountingBat& bat = Spawn<CountingBat>(100, 80);
    Frames(bat, 3);
    ASSERT_TRUE(Hit(bat, 1));
    Frames(bat, 3);
    ASSERT_EQ(bat.state, Bat::kState_Fall);
    EXPECT_EQ(bat.tileProbe.filter.value, Bat::kGroundTileFilter);
    EXPECT_EQ(bat.acceleration.y, Bat::kFallGravity);
    int frames = 0;
    while (bat.state == Bat::kState_Fall && frames < 400) frames += Frames(bat, 1);
    ASSERT_EQ(bat.state, Bat::kState_Die);
    // The floor's top is y 160, and a standing position is the last pixel row above it.
    EXPECT_EQ(FixedToInt(bat.position.y), 159) << "on the floor";
    // Hit while dying: nothing.
    ASSERT_TRUE(Hit(bat, 1));
    // Frames returns how many updates it ran, which is fewer than 200 once the bat is gone.
    const int ran = Frames(bat, 200);
    EXPECT_TRUE(Gone(bat));
    EXPECT_LT(ran, 200);
    // Health reaches 0 through dying, not through the hit, which left it at 1.
    EXPECT_EQ(bat.health, 0);
    EXPECT_EQ(bat.drops, 1);
    // One of each and in this order, so the hit taken while dying made no sound.
    EXPECT_EQ(Played(kSounds), (std::vector<int32_t>{Bat::kSound_Hit, Bat::kSound_Land, Bat::kSound_Die}));
}

TEST_F(BatTest, ABiteThatTouchesHerSendsItToBackOff) {
    PlaceHeroine(100, 100);
    Bat& bat = BatIn(Bat::kState_Chase, BatAi::kMode_Hunt, 100, 100);
    // Bat and heroine share a position, so the update that starts the chase also lands the bite.
    Frames(bat, 1);
    ASSERT_EQ(bat.state, Bat::kState_Chase);
    ASSERT_NE(heroine.receivedHead, nullptr);
    EXPECT_EQ(heroine.receivedHead->attackId, bat.contactAttack.attackId);
    EXPECT_EQ(heroine.receivedHead->source, bat.position);
    // With no time left on the chase, the next update takes the waiting command.
    EXPECT_EQ(bat.ai->stateTimer, 0);
    ASSERT_EQ(bat.ai->queue.Count(), 1);
    // Looks at the waiting command without removing it, so the bat can still carry it out below.
    const AiCommand backOff = bat.ai->queue.commands[bat.ai->queue.readIndex];
    EXPECT_EQ(backOff.value, Bat::kState_BackOff);
    // The length varies from 60 to 74 frames, so only its bounds can be checked.
    EXPECT_GE(backOff.frames, 60);
    EXPECT_LT(backOff.frames, 75);
    Frames(bat, 1);
    EXPECT_EQ(bat.state, Bat::kState_BackOff);
}

} // namespace
