/*
 * Builds ScriptedActor objects from level records and checks their initial fields, the order of
 * steps in Update, damping, and the handling of mailbox events within a whole frame. Events travel
 * through the environment's flag table: a test posts one, sweeps to make it visible, and then
 * calls Update, which reads the mailbox before gravity and animation run. Results are therefore
 * those at the end of the frame, with friction already taken off the x speed. The last test
 * replaces the plain environment with a level built from layer and scene data, since the room
 * lookup needs one.
 */
#include "game/world/ScriptedActor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/core/ScriptEvent.h"
#include "game/world/EnvBase.h"
#include "tests/game/world/WorldUnits.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzSceneWriter.h"

namespace {

constexpr uint8_t kActorId = 33;
using world_test::kPx;

// Zeroes the whole record first, so that the later byte comparison does not depend on bytes left
// unset. The position is in pixels; byte 0 carries the script id, byte 2 the depth bias, and 0x10
// in byte 6 the horizontal flip.
LevelObjectRecord ActorRecord(uint16_t type, int16_t x, int16_t y, uint8_t byte6 = 0, uint8_t byte2 = 0) {
    LevelObjectRecord r;
    std::memset(&r, 0, sizeof r);
    r.params[0] = kActorId;
    r.params[2] = byte2;
    r.params[6] = byte6;
    r.params[9] = 0xAB; // a derived kind's parameter, kept as it is
    r.type = type, r.x = x, r.y = y;
    return r;
}

// Notes each step of the frame in the order they run.
class RecordingActor : public ScriptedActor {
public:
    using ScriptedActor::ScriptedActor;
    // The overrides note their name without calling the base, so neither the mailbox nor the
    // motion has any effect in this class.
    void HandleScriptEvent() override { steps.push_back("event"); }
    void ApplyGravity() override { steps.push_back("gravity"); }
    void ReservedHook() override { steps.push_back("reserved"); }
    void UpdateAnimation() override { steps.push_back("animation"); }
    void PostUpdate() override { steps.push_back("post"); }
    std::vector<std::string> steps;
};

// The shared actor starts at pixel (100, 100), unflipped and in state 2. It is declared after the
// environment and the layer because its constructor takes their addresses.
class ScriptedActorTest : public ::testing::Test {
protected:
    // Posted this frame and made visible by the end-of-frame sweep.
    void Deliver(const ScriptEvent& e) {
        ASSERT_TRUE(e.PostTo(env.flags, kActorId));
        env.flags.Sweep();
    }
    static ScriptEvent Move(uint16_t speed, Fixed x, Fixed y, uint8_t facing, uint8_t state) {
        ScriptEvent e;
        e.type = kScriptEvent_MoveTo, e.speed = speed, e.point = FixedVec2{x, y}, e.facing = facing;
        e.state = state;
        return e;
    }
    static ScriptEvent SetState(uint8_t state) {
        ScriptEvent e;
        e.type = kScriptEvent_SetState, e.state = state;
        return e;
    }
    // Looks the entry up by its flat index, which also finds a reply posted in the current frame,
    // before a sweep.
    const RoomFlag* Reply() {
        return env.flags.Entry(ScriptEvent::kReplyBank * RoomFlagTable::kIds + kActorId);
    }
    bool Flipped() const { return (actor.flags & Entity2D::kFlag_FlipX) != 0; }

    entity_test::TestEnv env;
    entity_test::TestLayer layer;
    ScriptedActor actor{&env, &layer, ActorRecord(77, 100, 100)};
};

// The negative x shows that record positions are signed. The copy kept in the actor must match the
// record byte for byte, including the parameter byte 9 that the base class does not interpret
// here.
TEST_F(ScriptedActorTest, TheRecordGivesTypePositionFacingAndIdAndIsKept) {
    const LevelObjectRecord record = ActorRecord(0x0123, -5, 300, 0x10, 9);
    ScriptedActor a(&env, &layer, record);
    EXPECT_EQ(a.objectType, 0x0123);
    EXPECT_EQ(a.position, (FixedVec2{-5 * kPx, 300 * kPx}));
    EXPECT_EQ(a.previousPosition, a.position);
    EXPECT_TRUE(a.flags & Entity2D::kFlag_FlipX);
    EXPECT_EQ(a.scriptObjectId, kActorId);
    EXPECT_EQ(a.tileContacts, 0);
    EXPECT_EQ(a.tileProbe.layer, &layer.collision);
    EXPECT_EQ(a.tileProbe.filter.mode, TileFilter::kClassMask);
    EXPECT_EQ(a.tileProbe.filter.value, 192u);
    EXPECT_EQ(a.depthBias, 9);
    EXPECT_EQ(a.auxWord, 0x08000300u);
    EXPECT_EQ(a.gravity, 0);
    EXPECT_EQ(a.spare, 0u);
    EXPECT_EQ(a.room, ScriptedActor::kNoRoom) << "a room needs a level";
    EXPECT_EQ(std::memcmp(&a.record, &record, sizeof record), 0);

    // Bit 5 of byte 6 is the vertical flip, not the facing.
    ScriptedActor b(&env, &layer, ActorRecord(1, 0, 0, 0x20));
    EXPECT_FALSE(b.flags & Entity2D::kFlag_FlipX);
}

// The byte still reaches depthBias, as the test above shows; only state and forceEnter are
// independent of it.
TEST_F(ScriptedActorTest, RecordByteTwoHasNoEffectOnTheInitialState) {
    for (uint8_t byte2 : {0, 1, 2, 3, 12, 255}) {
        ScriptedActor a(&env, &layer, ActorRecord(1, 0, 0, 0, byte2));
        EXPECT_EQ(a.state, 2) << int(byte2);
        EXPECT_EQ(a.forceEnter, 0);
    }
}

TEST_F(ScriptedActorTest, AFrameRunsMailboxGravityAnimationThenTheLastStep) {
    RecordingActor a(&env, &layer, ActorRecord(1, 0, 0));
    a.Update();
    // A second frame shows that the order repeats and that the first frame has no extra step.
    a.Update();
    const std::vector<std::string> frame = {"event", "gravity", "animation", "post"};
    std::vector<std::string> two = frame;
    two.insert(two.end(), frame.begin(), frame.end());
    EXPECT_EQ(a.steps, two) << "the reserved hook is never called";
}

// Gravity is written to the acceleration and reaches the velocity one frame later: y is still 4096
// after the first update and 4396 after the second. On x, 4096 loses 1024 and then 128, which
// leaves 2944.
TEST_F(ScriptedActorTest, TheBaseStepPutsGravityInAndDampsOnlyX) {
    actor.gravity = 300;
    actor.velocity = FixedVec2{4096, 4096};
    actor.Update();
    EXPECT_EQ(actor.acceleration.y, 300);
    // Moved with the old velocity, then damped.
    EXPECT_EQ(actor.position.x, 101 * kPx);
    EXPECT_EQ(actor.velocity.x, 2944);
    EXPECT_EQ(actor.velocity.y, 4096);
    actor.Update();
    EXPECT_EQ(actor.velocity.y, 4096 + 300);
}

TEST_F(ScriptedActorTest, AnEventIsActedOnInTheFrameAfterItWasPosted) {
    ASSERT_TRUE(SetState(7).PostTo(env.flags, kActorId));
    actor.Update();
    EXPECT_EQ(actor.state, 2);
    env.flags.Sweep();
    actor.Update();
    EXPECT_EQ(actor.state, 7);
}

// The actor starts with a large velocity, so any motion left over after the jump would show in the
// exact position.
TEST_F(ScriptedActorTest, AMoveAtSpeedZeroPlacesFacesSetsTheStateAndRepliesTheSameFrame) {
    actor.velocity = FixedVec2{9000, -9000};
    const ScriptEvent e = Move(0, 300 * kPx, 40 * kPx, 1, 5);
    Deliver(e);
    actor.Update();
    EXPECT_EQ(actor.position, (FixedVec2{300 * kPx, 40 * kPx}));
    EXPECT_EQ(actor.velocity, FixedVec2{});
    EXPECT_EQ(actor.state, 5);
    EXPECT_TRUE(Flipped());
    ASSERT_NE(Reply(), nullptr) << "posted in this frame";
    // State 0 marks an entry that has been posted but not yet swept.
    EXPECT_EQ(Reply()->state, 0);
    EXPECT_EQ(Reply()->GeneralWord(0), e.EventWord());
    EXPECT_EQ(Reply()->GeneralWord(1), e.PointWord());
}

// Both offsets lie exactly on the limit of 2 * 4096, which still counts as arrived. The event's
// state 5 is not taken over, so the actor stays in state 2.
TEST_F(ScriptedActorTest, AMoveWithinTwiceItsSpeedSnapsWithoutTouchingStateOrFacing) {
    actor.SetFlipX(true);
    const FixedVec2 point{actor.position.x - 2 * 4096, actor.position.y + 2 * 4096};
    Deliver(Move(4096, point.x, point.y, 0, 5));
    actor.Update();
    EXPECT_EQ(actor.position, point);
    EXPECT_EQ(actor.velocity, FixedVec2{});
    EXPECT_EQ(actor.state, 2);
    EXPECT_TRUE(Flipped());
    EXPECT_NE(Reply(), nullptr);
}

TEST_F(ScriptedActorTest, AMovingActorFacesByItsFacingByteAndItsDirection) {
    struct Case {
        const char* name;
        Fixed dx, dy;
        uint8_t facing;
        bool flipped;
    } const cases[] = {
        {"facing 1, right", 50 * kPx, 0, 1, true}, {"facing 1, left", -50 * kPx, 0, 1, false},
        {"facing 1, down", 0, 50 * kPx, 1, false}, {"facing 0, right", 50 * kPx, 0, 0, false},
        {"facing 0, left", -50 * kPx, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record gives the actor the opposite flip, so the event has to change it for the case
        // to pass.
        ScriptedActor a(&env, &layer, ActorRecord(1, 100, 100, c.flipped ? 0 : 0x10));
        env.flags.Sweep();
        // Two sweeps are needed between cases: the first removes the old event, and the second
        // removes a reply that the first would only have made visible.
        env.flags.Sweep();
        Deliver(Move(8192, a.position.x + c.dx, a.position.y + c.dy, c.facing, 3));
        a.Update();
        EXPECT_EQ((a.flags & Entity2D::kFlag_FlipX) != 0, c.flipped);
        EXPECT_EQ(a.state, 3);
        // The speed toward the point, with this frame's friction taken off x.
        const Fixed vx = c.dx > 0 ? 8192 : c.dx < 0 ? -8192 : 0;
        // A speed of 8192 is left at 6016 on x, after a quarter (2048) and 128 are taken off,
        // while y keeps its full 8192.
        EXPECT_EQ(a.velocity.x, ScriptedActor::Damp(vx));
        EXPECT_EQ(a.velocity.y, c.dy ? 8192 : 0);
        EXPECT_EQ(Reply(), nullptr);
    }
}

// The thirty-second is of a pixel, a constant 128, and not a share of the speed: 40960 - 10240 -
// 128 = 30592. Speeds under 512 go to 0, while 512 itself becomes 256. Fractions end toward zero,
// as -513 gives -256 where the exact value is -256.75.
TEST_F(ScriptedActorTest, DampingStopsBelowAnEighthPixelAndTakesAQuarterAndAThirtySecond) {
    const struct {
        Fixed in, out;
    } cases[] = {{0, 0},       {511, 0},       {-511, 0},    {512, 256},    {-512, -256},
                 {4096, 2944}, {-4096, -2944}, {-513, -256}, {40960, 30592}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        actor.velocity = FixedVec2{c.in, c.in};
        actor.DampVelocityX();
        EXPECT_EQ(actor.velocity.x, c.out);
        // The y speed must be untouched here, since each of the two calls damps its own axis only.
        EXPECT_EQ(actor.velocity.y, c.in);
        actor.DampVelocityY();
        EXPECT_EQ(actor.velocity.y, c.out);
    }
}

TEST_F(ScriptedActorTest, OneEventOverThirtyFrozenFramesIsActedOnOnce) {
    Deliver(SetState(7));
    int acted = 0;
    // No sweep: the world is frozen, and the event stays visible.
    for (int frame = 0; frame < 30; ++frame) {
        actor.Update();
        if (actor.state == 7) ++acted;
        // Reset each frame, so that acting on the same event again would be counted.
        actor.state = 2;
    }
    EXPECT_EQ(acted, 1);
    // The event is still visible after thirty frames, so the count of one comes from the actor
    // skipping it and not from the event having gone.
    ASSERT_NE(env.flags.GetVisible(ScriptEvent::kMailboxBank, kActorId), nullptr);
    // Thawed: the entry goes, and the next event is acted on.
    env.flags.Sweep();
    Deliver(SetState(8));
    actor.Update();
    EXPECT_EQ(actor.state, 8);
}

// In a level the actor notes the room of its spawn point.
TEST(ScriptedActorRoomTest, TheRoomIsTheLevelsRoomAtTheSpawnPoint) {
    sprite_test::ResourceService resources;
    qzLayerWriter playfield(2, 1);
    playfield.AddRect8({0, 0, 511, 255});
    playfield.AddRect8({0, 0, 255, 255});
    playfield.AddRect8({300, 0, 511, 255});
    resources.Add("cave_pf_1.lyr", playfield.Write());
    qzSceneWriter scene;
    // The scene refers to its layer by index in the asset name table, so the layer's file name has
    // to be one the table knows.
    scene.AddLayer(uint16_t(AssetNameTable::Find("cave_pf_1.lyr")));
    resources.Add("lab1_1.scn", scene.Write());
    LevelWorldFlags world;
    {
        EnvBase level(&world);
        level.AddScenes("lab1_");
        // The rooms must be built before the actors below, which look up their room while they are
        // constructed.
        ASSERT_TRUE(level.BuildRoomsAndRegions());
        entity_test::TestLayer layer;
        const struct {
            int16_t x;
            uint16_t room;
        } cases[] = {{100, 1}, {400, 2}, {280, ScriptedActor::kNoRoom}};
        for (const auto& c : cases) {
            ScriptedActor a(&level, &layer, ActorRecord(1, c.x, 100));
            EXPECT_EQ(a.room, c.room) << c.x;
        }
    }
}

} // namespace
