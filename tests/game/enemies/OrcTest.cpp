// The orc: hits only well inside the view; a hit on the ground sends it up, hits in flight only hurt;
// it pounds when above the heroine or after a long flight, shaking the camera as it lands; only the
// pound knocks back; a guard stands; the wing steps are shared; it dies in bones and leaves a gem.
#include "game/enemies/Orc.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/core/Wobble2D.h"
#include "game/effects/DebrisBurst.h"
#include "game/pickups/Gem.h"
#include "game/world/EnvBase.h"
#include "game/world/LevelCamera.h"
#include "tests/game/enemies/FlierTestWorld.h"

namespace {

using namespace enemy_test;

// The heroine is taken out during set-up, so an orc can meet her only in a test that places her.
// Orcs live on the room's enemy list; the loops empty it after each case, and an orc reference
// must not be used past that point.
class OrcTest : public FlierWorld {
protected:
    void SetUp() override {
        FlierWorld::SetUp();
        MakeFlierRoom();
        RemoveHeroine();
    }
    // The default y of 159 is the last pixel row above the floor. With byte3 and scriptId both 0
    // the result is a plain patrol; the guard test shows what other values select.
    Orc& MakeOrc(int16_t x = 100, int16_t y = 159, uint8_t byte3 = 0, uint8_t scriptId = 0) {
        return SpawnTyped<Orc>(Orc::kType, x, y, false, byte3, scriptId);
    }
};

// The view is 256 px wide, so the band that counts runs from 7 to 249, both ends included.
TEST_F(OrcTest, HitsLandOnlySevenPixelsInsideTheView) {
    struct Case {
        int16_t x;
        bool lands;
    } const cases[] = {{6, false}, {7, true}, {128, true}, {249, true}, {250, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Orc& orc = MakeOrc(c.x, 100);
        // The hit is accepted at 6 and 250 too; that it does no harm there shows only in the
        // health after the next frame.
        ASSERT_TRUE(Hit(orc, 1));
        Frames(orc, 1);
        EXPECT_EQ(orc.health, c.lands ? Orc::kHealth - 1 : Orc::kHealth);
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

TEST_F(OrcTest, AHitOnTheGroundSendsItUpAndHitsInFlightOnlyHurt) {
    struct Case {
        uint8_t state;
        uint8_t mode;
        bool takesOff;
    } const cases[] = {
        {EnemyBase::kState_Idle, OrcAi::kMode_Ground, true},
        {EnemyBase::kState_Walk, OrcAi::kMode_Ground, true},
        {EnemyBase::kState_Turn, OrcAi::kMode_Ground, true},
        {Orc::kState_Hit, OrcAi::kMode_Ground, true},
        {Orc::kState_TakeOff, OrcAi::kMode_Ground, false},
        {Orc::kState_Charge, OrcAi::kMode_Flying, false},
        {Orc::kState_Pound, OrcAi::kMode_Flying, false},
        {Orc::kState_Hover, OrcAi::kMode_Flying, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        Orc& orc = MakeOrc(100, 159);
        // The mode is set by hand along with the state, since a state put in place does not by
        // itself tell ground from flight. TakeOff is paired with Ground here, yet a hit during it
        // must not start the sequence again.
        orc.ai->mode = c.mode;
        Put(orc, c.state);
        Frames(orc, 1);
        ASSERT_TRUE(Hit(orc, 1));
        Frames(orc, 1);
        EXPECT_EQ(orc.health, Orc::kHealth - 1);
        if (!c.takesOff) {
            EXPECT_EQ(orc.state, c.state);
            EXPECT_EQ(orc.ai->mode, c.mode);
        } else {
            EXPECT_EQ(orc.state, Orc::kState_Hit);
            // Notes a state only when it differs from the last one noted, so a stray state on the
            // way up would spoil the comparison. The wait ends when the mode turns to flying, or
            // after 90 frames.
            std::vector<uint8_t> seen{orc.state};
            for (int i = 0; i < 90 && orc.ai->mode != OrcAi::kMode_Flying; ++i) {
                Frames(orc, 1);
                if (orc.state != seen.back()) seen.push_back(orc.state);
            }
            // The extra frame shows that flying mode holds. Its state is not added to the list, so
            // Charge must already have been entered when the mode changed.
            Frames(orc, 1);
            EXPECT_EQ(orc.ai->mode, OrcAi::kMode_Flying);
            EXPECT_EQ(seen, (std::vector<uint8_t>{Orc::kState_Hit, Orc::kState_TakeOff, Orc::kState_Charge}));
            // y grows downwards: a value under 119 means the orc is more than 40 px above its
            // start.
            EXPECT_LT(orc.position.y, FixedFromInt(159 - 40)) << "the take-off climbed";
        }
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

TEST_F(OrcTest, OnlyThePoundKnocksBack) {
    struct Case {
        uint8_t state;
        uint32_t kind;
    } const cases[] = {{Orc::kState_Pound, AttackRecord::kKind_Ramming},
                       {EnemyBase::kState_Idle, AttackRecord::kKind_EnemyContact},
                       {EnemyBase::kState_Walk, AttackRecord::kKind_EnemyContact},
                       {Orc::kState_Charge, AttackRecord::kKind_EnemyContact},
                       {Orc::kState_Guard, AttackRecord::kKind_EnemyContact}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        Orc& orc = MakeOrc(100, 159);
        PlaceHeroine(104, 159);
        // The state is written directly and the attack made without running a frame, so the orc's
        // own update cannot change the state in between.
        orc.state = c.state;
        orc.ContactAttack();
        ASSERT_NE(heroine.receivedHead, nullptr);
        EXPECT_EQ(heroine.receivedHead->kind, c.kind);
        EXPECT_EQ(heroine.receivedHead->damage, Orc::kContactDamage);
        // A record left here could satisfy the null check of the next case even if that orc
        // offered nothing.
        heroine.ClearReceivedAttacks();
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

// A byte3 of 1 makes a guard whatever the script id is. Id 9 brings the spawn-in effect only when
// byte3 is 0.
TEST_F(OrcTest, AGuardStandsInPlaceAndHurtsOnContact) {
    struct Case {
        const char* name;
        uint8_t byte3;
        uint8_t scriptId;
        bool guard;
        bool spawnIn;
    } const cases[] = {{"guard", 1, 0, true, false},
                       {"scripted guard", 1, 9, true, false},
                       {"scripted patrol", 0, 9, false, true},
                       {"patrol", 0, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Orc& orc = MakeOrc(100, 100, c.byte3, c.scriptId);
        EXPECT_EQ(orc.spawnInEffect != nullptr, c.spawnIn);
        EXPECT_EQ(orc.health, c.guard ? 1 : Orc::kHealth);
        if (!c.guard) {
            room->lists[kEntityList_Enemies].DeleteAll();
            continue;
        }
        EXPECT_EQ(orc.ai->mode, OrcAi::kMode_Guard);
        // The guard hangs at y 100, well above the floor, so any fall would show within the 60
        // frames.
        const FixedVec2 start = orc.position;
        Frames(orc, 60);
        EXPECT_EQ(orc.state, Orc::kState_Guard);
        EXPECT_EQ(orc.position, start) << "no gravity, no tiles";
        PlaceHeroine(102, 100);
        Frames(orc, 1);
        ASSERT_NE(heroine.receivedHead, nullptr);
        EXPECT_EQ(heroine.receivedHead->kind, AttackRecord::kKind_EnemyContact);
        heroine.ClearReceivedAttacks();
        RemoveHeroine();
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

// She stands at the orc's own height in all cases, so only the horizontal distance varies: 5 px to
// either side is near enough, 6 is not. At 100 px the flight counter alone decides, and 480 pounds
// where 479 does not.
TEST_F(OrcTest, ItPoundsWhenRightAboveHerOrAfterALongFlight) {
    struct Case {
        int32_t dx; // px from the orc to her
        uint16_t flown;
        bool pounds;
    } const cases[] = {{5, 0, true},   {-5, 0, true},    {6, 0, false},
                       {-6, 0, false}, {100, 480, true}, {100, 479, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << " " << c.flown);
        Orc& orc = MakeOrc(100, 100);
        orc.ai->mode = OrcAi::kMode_Flying;
        Put(orc, Orc::kState_Charge, 120);
        orc.flightFrames = c.flown;
        PlaceHeroine(100 + c.dx, 100);
        Frames(orc, 2);
        // Hover leads into the pound, so it is the state to expect this soon after the decision.
        EXPECT_EQ(orc.state, c.pounds ? Orc::kState_Hover : Orc::kState_Charge);
        RemoveHeroine();
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

// The wing table belongs to the class, and a flight state writes its tick count into it. The last
// orc to change therefore sets the beat for both: once b charges, a's sequence holds the charge
// ticks as well.
TEST_F(OrcTest, TheWingStepsAreSharedByEveryOrc) {
    Orc& a = MakeOrc(60, 100);
    Orc& b = MakeOrc(140, 100);
    struct Step {
        Orc* orc;
        uint8_t state;
        int16_t ticks;
    } const steps[] = {{&a, Orc::kState_TakeOff, Orc::kWingTicksTakeOff},
                       {&b, Orc::kState_Charge, Orc::kWingTicksCharge},
                       {&a, Orc::kState_Pound, Orc::kWingTicksPound},
                       {&b, Orc::kState_TakeOff, Orc::kWingTicksTakeOff}};
    for (const Step& s : steps) {
        SCOPED_TRACE(int(s.state));
        Put(*s.orc, s.state);
        Frames(*s.orc, 1);
        // The last step is the loop marker and not a timed picture, so it is left out here and
        // must come through unchanged.
        for (uint32_t i = 0; i + 1 < Orc::kWings.stepCount; ++i)
            EXPECT_EQ(Orc::kWings.steps[i].code, s.ticks);
        EXPECT_EQ(Orc::kWings.steps[Orc::kWings.stepCount - 1].code, kAnimStep_Loop);
    }
    EXPECT_EQ(a.Sequence(), &Orc::kWings);
    EXPECT_EQ(b.Sequence(), &Orc::kWings);
}

TEST_F(OrcTest, ItDiesInBonesAndLeavesAGemOnTheSecondFrame) {
    Orc& orc = MakeOrc(100, 159);
    Frames(orc, 1);
    // The result is dropped on purpose: it clears sounds heard so far, leaving only those of the
    // death for the check below.
    Played({Orc::kSound_Death, Orc::kSound_Bones});
    ASSERT_TRUE(Hit(orc, Orc::kHealth));
    Frames(orc, 1);
    EXPECT_EQ(orc.state, EnemyBase::kState_Dead);
    EXPECT_EQ(Played({Orc::kSound_Death, Orc::kSound_Bones}),
              (std::vector<int32_t>{Orc::kSound_Death, Orc::kSound_Bones}));
    EXPECT_EQ(CountOf<DebrisBurst>(room->lists[kEntityList_Effects]), 1);
    EXPECT_EQ(CountOf<Gem>(*room->GetObjectList()), 0);
    // Frames stops once the orc is gone and returns how many it ran, 1 of the 5 asked for. The gem
    // appears in that frame, on the object list and not among the effects.
    EXPECT_EQ(Frames(orc, 5), 1) << "gone on the frame after the killing one";
    EXPECT_EQ(CountOf<Gem>(*room->GetObjectList()), 1);
}

// The pound lands: its thud, and a shake the camera takes over from the one it held.
class OrcPoundTest : public OrcTest {
protected:
    void SetUp() override {
        OrcTest::SetUp();
        level.camera = std::make_unique<LevelCamera>();
    }
    LevelWorldFlags flags;
    // The flags are declared first, so they outlive the level that holds their address.
    EnvBase level{&flags};
};

TEST_F(OrcPoundTest, LandingThudsAndHandsTheCameraANewShake) {
    level.camera->InstallShake(new Wobble2D);
    // Kept only to compare addresses after the landing; it is not read through.
    const Wobble2D* earlier = level.camera->shake;
    // MakeOrc takes no environment, so the orc is spawned directly into the level whose camera is
    // watched.
    Orc& orc = SpawnTyped<Orc>(Orc::kType, 100, 100, false, 0, 0, &level);
    orc.ai->mode = OrcAi::kMode_Flying;
    Put(orc, Orc::kState_Pound, 300);
    // The command waits in the queue while the orc pounds; it is what brings the patrol back after
    // the landing.
    orc.ai->queue.Push(AiCommand::kSetMode, OrcAi::kMode_Ground, 0);
    Frames(orc, 1);
    EXPECT_EQ(Played({Orc::kSound_PoundWhoosh}).size(), 1u);
    EXPECT_EQ(Orc::WingTicks(), Orc::kWingTicksPound);
    // The drop is from y 100 to 159. The limit of 120 frames turns a pound that never lands into a
    // failure.
    int frames = 0;
    while (!(orc.tileContacts & GameEntity::kContact_Bottom) && frames < 120) frames += Frames(orc, 1);
    ASSERT_LT(frames, 120) << "it reached the floor";
    // Positions have 12 fraction bits, so the shift gives whole pixels; the floor tiles begin at
    // 160, one row below.
    EXPECT_EQ(orc.position.y >> 12, 159);
    EXPECT_EQ(Played({Orc::kSound_Pound}).size(), 1u);
    ASSERT_NE(level.camera->shake, nullptr);
    EXPECT_NE(level.camera->shake, earlier);
    const Wobble2D& shake = *level.camera->shake;
    EXPECT_EQ(shake.duration, Orc::kShakeFrames);
    EXPECT_EQ(shake.amplitude.y, Orc::kShakeAmplitude);
    EXPECT_EQ(shake.step[1], Orc::kShakeStep);
    Frames(orc, 2);
    EXPECT_EQ(orc.ai->mode, OrcAi::kMode_Ground) << "the patrol resumes";
    EXPECT_NE(orc.state, Orc::kState_Pound);
}

} // namespace
