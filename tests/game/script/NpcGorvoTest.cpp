/*
 * Drives an NpcGorvo frame by frame and checks his states, clips, motion, sounds and visibility.
 * Many tests place him on the fixture's layer, write a state number straight into him and call
 * Update, which runs that state's entry and sets its clip and speed. UpdatesWhile then carries him
 * on until the state changes. The save must hold the wanted bits before he is built or leaves the
 * ship, since his visibility follows from it at those points. The ship tests put a stub on the
 * enemy list and move its seat, part 15, to see him follow it.
 */
#include "game/script/NpcGorvo.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/core/ScriptEvent.h"
#include "game/world/EnvBase.h"
#include "game/world/PartAssembly2D.h"
#include "tests/game/effects/EffectTestSupport.h"
#include "tests/game/script/TownsfolkTestSupport.h"
#include "tests/support/GameEntityTestSupport.h"

namespace npc_gorvo_test {

using namespace townsfolk_test;
using Gorvo = Boxed<NpcGorvo>;

// The walking ship as far as he needs it: script object id 3 and sixteen parts, part 15 his seat.
class StubShip : public entity_test::BoxEntity {
public:
    // The callback gets seat as an untyped pointer to this constructor's own parameter, so the
    // pointer is good just during the call. With seat false no part has a sprite, and with 15
    // parts index 15 does not exist: two ways to get a ship with nothing to ride on.
    StubShip(EntityEnvironment* env, EntityLayer* layer, uint32_t parts = 16, bool seat = true)
        : BoxEntity(env, layer) {
        scriptObjectId = NpcGorvo::kShipScriptId;
        assembly.BuildPartsWith(&seat, parts, [](void* withSeat, PartAssembly2D* a, uint32_t i) {
            auto* part = new SpritePart2D(a);
            if (i == NpcGorvo::kShipPart && *static_cast<bool*>(withSeat))
                part->sprite = new AnimatedEntity2D(nullptr);
            return part;
        });
    }
    PartAssembly2D* GetPartAssembly() override { return &assembly; }
    // Needs a ship built with at least 16 parts and a seat; neither the index nor the sprite
    // pointer is checked here.
    AnimatedEntity2D& Seat() { return *assembly.parts[NpcGorvo::kShipPart]->sprite; }

    PartAssembly2D assembly;
};

class NpcGorvoTest : public ::testing::Test {
protected:
    // Sets list 0 bit 0, which a record with a third byte of 1 needs to be shown. A test about the
    // time before that point in the story replaces it with SaveWith({}).
    void SetUp() override { SaveWith({{0, 0}}); }
    void TearDown() override {
        // Entities that ended themselves wait in this queue. They are freed while env and layer
        // still exist, since the fixture's members are destroyed after TearDown.
        env.ProcessDeleteQueue();
        GameData::Get().MakeFresh();
    }

    // In bytes the second value is the start state and the third the visibility rule, so {0, 22}
    // starts him in state 22.
    Gorvo& Place(int16_t x, int16_t y, std::initializer_list<uint8_t> bytes = {}) {
        auto* g = new Gorvo(&env, &layer, Record(13, x, y, bytes));
        layer.lists[kEntityList_Npcs].Append(g);
        return *g;
    }
    // The ship goes on the enemy list because FindShip searches that one. A second call adds a
    // ship behind the first, which is still the one found.
    StubShip& Ship(uint32_t parts = 16, bool seat = true) {
        auto* ship = new StubShip(&env, &layer, parts, seat);
        layer.lists[kEntityList_Enemies].Append(ship);
        return *ship;
    }
    // Take empties what it counts, so a call gives the sounds since the call before. The leap test
    // relies on this when it expects 1 in each round.
    size_t Sounds() { return sounds.Take({NpcGorvo::kSound}).size(); }
    static const AnimSequenceDesc* Clip(NpcGorvo::Clip c) { return &NpcGorvo::ClipOf(c); }

    entity_test::TestLayer layer;
    LevelWorldFlags flags;
    EnvBase env{&flags};
    effects_test::SoundRecorder sounds;
};

// With a third byte of 1 he is shown while list 0 bit 0 is set and bit 10 is clear; with 2 the
// same goes for bits 0 and 5 of list 1. The values 0 and 3 show him even on an empty save, and 6
// hides him though both first bits are set.
TEST_F(NpcGorvoTest, RecordBytesTwoAndThreeGiveTheStartStateAndVisibility) {
    const struct {
        uint8_t byte3;
        std::initializer_list<Bit> bits;
        bool hidden;
    } cases[] = {
        {1, {}, true},        {1, {{0, 0}}, false},        {1, {{0, 0}, {0, 10}}, true},
        {1, {{0, 10}}, true}, {2, {{1, 0}}, false},        {2, {{1, 0}, {1, 5}}, true},
        {2, {}, true},        {6, {{0, 0}, {1, 0}}, true}, {0, {}, false},
        {3, {}, false},
    };
    for (const auto& c : cases) {
        // The save comes before the construction: the hidden flag is checked with no Update in
        // between, so the constructor has to settle it.
        SaveWith(c.bits);
        NpcGorvo g(&env, &layer, Record(13, 100, 100, {0, 0, c.byte3}));
        EXPECT_EQ((g.flags & Entity2D::kFlag_Hidden) != 0, c.hidden) << int(c.byte3);
    }
    // A second byte of 0 becomes state 2, while 22 and 41 are taken as they are.
    const struct { uint8_t byte2, state; } starts[] = {{0, 2}, {22, 22}, {41, 41}};
    for (const auto& s : starts) {
        NpcGorvo g(&env, &layer, Record(13, 100, 100, {0, s.byte2}));
        EXPECT_EQ(g.state, s.state);
        EXPECT_EQ(g.depthBias, 95);
        EXPECT_EQ(g.Sequence(), Clip(NpcGorvo::A));
        EXPECT_STREQ(g.Sequence()->fileName, "gorvo.anm");
        EXPECT_EQ(g.paletteRow, 10);
        EXPECT_EQ(g.gravity, 0);
        EXPECT_EQ(g.riding, 0);
    }
}

// N is M backwards, from 68 down to 60, so FrameRun must count down as well as up. The tail
// matters to the states: D, J, M and N run out, which lets a state wait for the end of its clip,
// while a looping clip goes on until something else ends the state.
TEST_F(NpcGorvoTest, TheClipsOfTheSheet) {
    const struct {
        NpcGorvo::Clip clip;
        int16_t first, last, tail;
    } cases[] = {{NpcGorvo::A, 20, 25, kAnimStep_Loop}, {NpcGorvo::B, 0, 5, kAnimStep_Loop},
                 {NpcGorvo::D, 10, 15, kAnimStep_End},  {NpcGorvo::J, 48, 52, kAnimStep_End},
                 {NpcGorvo::K, 53, 55, kAnimStep_Loop}, {NpcGorvo::M, 60, 68, kAnimStep_End},
                 {NpcGorvo::N, 68, 60, kAnimStep_End}};
    for (const auto& c : cases) {
        EXPECT_EQ(Frames(*Clip(c.clip)), FrameRun(c.first, c.last)) << int(c.clip);
        EXPECT_EQ(Tail(*Clip(c.clip)), c.tail) << int(c.clip);
    }
}

TEST_F(NpcGorvoTest, InStateTwoHeNeitherFallsNorRisesWhateverHisGravity) {
    const struct {
        uint8_t state;
        bool falls;
    } cases[] = {{2, false}, {19, true}, {25, true}};
    for (const auto& c : cases) {
        Gorvo& g = Place(100, 40, {0, c.state});
        // Gravity is planted after placing him. State 2 has to keep velocity.y at 0 in spite of
        // it, while in 19 and 25 the same value pulls him below y 40.
        g.gravity = 2048;
        for (int i = 0; i < 30; ++i) g.Update();
        EXPECT_EQ(g.position.y > FixedFromInt(40), c.falls) << int(c.state);
        if (!c.falls) {
            EXPECT_EQ(g.velocity.y, 0);
        }
    }
}

TEST_F(NpcGorvoTest, TheFloorSearchStepsEightPxForAtMost256) {
    // The layer's floor begins at y 160; a wall at x 192-207 from y 80.
    const struct {
        int16_t x, y;
        int32_t floor;
    } cases[] = {{100, 100, 156}, {200, 40, 72},   {100, 160, 152},
                 {100, 180, 436}, {100, -88, 152}, {100, -96, 160}};
    // From 100 the first step at or past the floor is 164, and the result lies 8 px above it, at
    // 156. From -88 the floor is 248 px away and is found, giving 152. From -96 it is exactly 256
    // away, out of reach, so he gets the full distance, 160. From 180 nothing is found either: 180
    // + 256 = 436.
    for (const auto& c : cases) {
        Gorvo& g = Place(c.x, c.y);
        g.state = 38;
        g.Update();
        EXPECT_EQ(g.floorY, FixedFromInt(c.floor)) << c.x << "," << c.y;
        // Negative y is up: the fall begins with an upward push, which gravity then turns around.
        EXPECT_EQ(g.velocity.y, -40960);
        EXPECT_EQ(g.gravity, NpcGorvo::kFallGravity);
    }
    // The fall lands on it, plays the landing clip and stands.
    Gorvo& g = Place(100, 100);
    // Riding copies the seat's tilt to him, so the fall must clear it on entry. A nonzero angle
    // makes that visible.
    g.angle = 0x2000;
    g.state = 38;
    g.Update();
    EXPECT_EQ(g.angle, 0);
    UpdatesWhile(g, 38);
    EXPECT_EQ(g.state, 26);
    EXPECT_EQ(g.position.y, FixedFromInt(156));
    g.Update();
    // No sounds were taken before this, so the count also shows that the seven entries into state
    // 38 above played none. The single one belongs to the first update of state 26.
    EXPECT_EQ(Sounds(), 1u);
    EXPECT_EQ(g.velocity, FixedVec2{});
    EXPECT_EQ(g.Sequence(), Clip(NpcGorvo::J));
    UpdatesWhile(g, 26);
    EXPECT_EQ(g.state, 2);
    EXPECT_EQ(g.Sequence(), Clip(NpcGorvo::A));
    EXPECT_EQ(g.position.y, FixedFromInt(156));
}

TEST_F(NpcGorvoTest, WhileTheWorldIsFrozenNothingOfHimMoves) {
    Gorvo& g = Place(100, 60, {0, 22});
    g.Update();
    // Speed, gravity and a posted state change are all in place before the freeze, so whichever of
    // them Update let through would show.
    g.velocity = FixedVec2{4096, 4096};
    g.gravity = 2048;
    ScriptEvent e;
    e.type = kScriptEvent_SetState;
    e.state = 19;
    ASSERT_TRUE(e.PostTo(env.roomFlags, 9));
    env.roomFlags.Sweep();
    flags.frozen = 1;
    const FixedVec2 at = g.position;
    const int16_t step = g.StepIndex(), countdown = g.StepCountdown();
    const uint32_t frames = g.framesInState;
    for (int i = 0; i < 500; ++i) g.Update();
    EXPECT_EQ(g.position, at);
    EXPECT_EQ(g.state, 22) << "the mailbox waits; 420 frames do not end the pose";
    EXPECT_EQ(g.framesInState, frames);
    EXPECT_EQ(g.StepIndex(), step);
    EXPECT_EQ(g.StepCountdown(), countdown);
    flags.frozen = 0;
    g.Update();
    EXPECT_NE(g.position, at);
    EXPECT_EQ(g.state, 19) << "the held event is read once the world runs";
}

// The flip is toggled and the speed follows the new facing: from unflipped he becomes flipped and
// leaps left at -12288, from flipped he leaps right at 12288.
TEST_F(NpcGorvoTest, LeapsTurnHimAroundAndEndOffScreen) {
    const struct {
        uint8_t state;
        bool flipped;
        Fixed vx, vy;
    } cases[] = {{41, false, -12288, -45056}, {41, true, 12288, -45056}, {44, false, -12288, -61440}};
    for (const auto& c : cases) {
        Gorvo& g = Place(128, 100);
        g.SetFlipX(c.flipped);
        g.state = c.state;
        g.Update();
        EXPECT_EQ((g.flags & Entity2D::kFlag_FlipX) != 0, !c.flipped);
        EXPECT_EQ(g.velocity, (FixedVec2{c.vx, c.vy}));
        EXPECT_EQ(g.gravity, NpcGorvo::kHopGravity);
        EXPECT_EQ(Sounds(), 1u);
        EXPECT_EQ(g.Sequence(), Clip(NpcGorvo::K));
        // 300 is the cap on the updates, so a smaller count proves that the leap ended by itself.
        const int frames = UpdatesWhile(g, c.state, 300);
        EXPECT_LT(frames, 300);
        EXPECT_EQ(g.state, GameEntity::kState_Destroy);
        EXPECT_TRUE(g.flags & Entity2D::kFlag_Hidden);
        EXPECT_FALSE(g.IsOnScreen(0, 0, 0));
        // Leaving the screen just hides him and sets the destroy state; the following Update moves
        // him to the delete queue. He is not freed before TearDown, so ownerList can still be
        // read.
        g.Update();
        EXPECT_EQ(g.ownerList, &env.deleteQueue) << "gone";
    }
}

TEST_F(NpcGorvoTest, HopsEndInTheLandingOrTheFirstPose) {
    Gorvo& back = Place(100, 100);
    back.state = 39;
    back.Update();
    EXPECT_EQ(back.velocity, (FixedVec2{-4096, -20480}));
    EXPECT_EQ(back.position.x, FixedFromInt(115) - 4096) << "15 px on, then a step back";
    EXPECT_EQ(Sounds(), 1u);
    UpdatesWhile(back, 39);
    EXPECT_EQ(back.state, 26);
    EXPECT_EQ(back.velocity, FixedVec2{});
    EXPECT_EQ(back.gravity, 0);

    Gorvo& ahead = Place(100, 100);
    ahead.state = 40;
    ahead.Update();
    EXPECT_EQ(ahead.velocity, (FixedVec2{4096, -20480}));
    // Holds the position before each update, so after the loop it is where the last hop frame
    // began. That frame both moves him by 4096 and shifts him 13 px back, which the sum below
    // separates.
    FixedVec2 before;
    while (ahead.state == 40) {
        before = ahead.position;
        ahead.Update();
    }
    EXPECT_EQ(ahead.state, 18);
    EXPECT_EQ(ahead.position.x, before.x + 4096 - FixedFromInt(13));
    EXPECT_GT(ahead.position.y, before.y + FixedFromInt(10)) << "10 px down besides the fall";
    EXPECT_TRUE(ahead.flags & Entity2D::kFlag_FlipX);
    EXPECT_EQ(ahead.velocity, FixedVec2{});
}

TEST_F(NpcGorvoTest, ClipsChainIntoTheirNextStates) {
    const struct {
        uint8_t state;
        NpcGorvo::Clip clip;
        uint8_t next;
        NpcGorvo::Clip nextClip;
    } chains[] = {{20, NpcGorvo::D, 25, NpcGorvo::I}, {26, NpcGorvo::J, 2, NpcGorvo::A},
                  {29, NpcGorvo::L, 28, NpcGorvo::K}, {30, NpcGorvo::M, 23, NpcGorvo::G},
                  {31, NpcGorvo::N, 22, NpcGorvo::F}, {34, NpcGorvo::L, 38, NpcGorvo::K},
                  {36, NpcGorvo::L, 35, NpcGorvo::K}, {37, NpcGorvo::J, 33, NpcGorvo::I}};
    // The clip is compared as soon as the state has changed, so the update that ends one clip must
    // also start the next, from step 0 and not from the index the old clip had reached.
    for (const auto& c : chains) {
        Gorvo& g = Place(100, 100);
        g.state = c.state;
        g.Update();
        EXPECT_EQ(g.Sequence(), Clip(c.clip)) << int(c.state);
        UpdatesWhile(g, c.state);
        EXPECT_EQ(g.state, c.next) << int(c.state);
        EXPECT_EQ(g.Sequence(), Clip(c.nextClip)) << int(c.state);
        EXPECT_EQ(g.StepIndex(), 0) << "the next clip from its first step";
    }
    const struct {
        uint8_t state;
        NpcGorvo::Clip clip;
        bool flips;
    } holds[] = {{18, NpcGorvo::B, true},  {19, NpcGorvo::C, false}, {21, NpcGorvo::E, true},
                 {24, NpcGorvo::H, false}, {25, NpcGorvo::I, false}, {28, NpcGorvo::K, false},
                 {42, NpcGorvo::F, false}};
    for (const auto& h : holds) {
        Gorvo& g = Place(100, 100);
        g.state = h.state;
        // The count is even, so a flip toggled on every update would be off again at the end; 18
        // and 21 have to set it on entry and keep it.
        for (int i = 0; i < 100; ++i) g.Update();
        EXPECT_EQ(g.state, h.state);
        EXPECT_EQ(g.Sequence(), Clip(h.clip)) << int(h.state);
        EXPECT_EQ((g.flags & Entity2D::kFlag_FlipX) != 0, h.flips) << int(h.state);
    }
}

TEST_F(NpcGorvoTest, PosesAlternateAfter420FramesAndFortyThreeDependsOnTheStateBefore) {
    Gorvo& g = Place(100, 100, {0, 22});
    // The frame that sees more than 420 frames in the pose is its 422nd.
    EXPECT_EQ(UpdatesWhile(g, 22), 422);
    EXPECT_EQ(g.state, 30);
    UpdatesWhile(g, 30);
    EXPECT_EQ(g.state, 23);
    EXPECT_EQ(UpdatesWhile(g, 23), 422);
    EXPECT_EQ(g.state, 31);
    g.state = 43;
    g.Update();
    EXPECT_EQ(g.state, 43);
    EXPECT_EQ(g.Sequence(), Clip(NpcGorvo::N));
    UpdatesWhile(g, 43);
    EXPECT_EQ(g.state, 22);

    Gorvo& idle = Place(100, 100);
    // Runs his start state once, so that 43 has a state before it from outside the pose cycle 22,
    // 30, 23, 31.
    idle.Update();
    idle.state = 43;
    idle.Update();
    EXPECT_EQ(idle.state, 42) << "from any other state it goes straight on";
    idle.Update();
    EXPECT_EQ(idle.Sequence(), Clip(NpcGorvo::F));
}

TEST_F(NpcGorvoTest, TheShipIsTheFirstEnemyWithScriptIdThreeAndItsSeatIsPartFifteen) {
    Gorvo& g = Place(100, 100);
    EXPECT_EQ(g.FindShip(), nullptr);
    // Right script id on the wrong list; the entity after it has the right list and the wrong id.
    // Both must be passed over.
    auto* decoy = new StubShip(&env, &layer);
    layer.lists[kEntityList_Npcs].Append(decoy); // not an enemy
    auto* other = new entity_test::BoxEntity(&env, &layer);
    other->scriptObjectId = 2;
    layer.lists[kEntityList_Enemies].Append(other);
    EXPECT_EQ(g.FindShip(), nullptr);
    StubShip& ship = Ship();
    Ship();
    EXPECT_EQ(g.FindShip(), &ship);

    // A ship in state 58 can be ridden up to and including frame 425. In state 57 even 5000 frames
    // do not matter.
    const struct {
        uint32_t parts;
        bool seat;
        uint8_t state;
        uint32_t frames;
        bool found;
    } cases[] = {{16, true, 2, 0, true},     {16, true, 58, 425, true}, {16, true, 58, 426, false},
                 {16, true, 57, 5000, true}, {16, false, 2, 0, false},  {15, true, 2, 0, false}};
    for (const auto& c : cases) {
        StubShip s(&env, &layer, c.parts, c.seat);
        s.state = c.state;
        s.framesInState = c.frames;
        AnimatedEntity2D* part = NpcGorvo::GetShipPart(s);
        EXPECT_EQ(part != nullptr, c.found) << c.parts << " " << int(c.state) << " " << c.frames;
        if (part) {
            EXPECT_EQ(part, &s.Seat());
        }
    }
}

TEST_F(NpcGorvoTest, HeFallsOntoTheShipRidesItAndDropsOffWhenItIsGone) {
    StubShip& ship = Ship();
    AnimatedEntity2D& seat = ship.Seat();
    seat.position = FixedVec2{FixedFromInt(150), FixedFromInt(120)};
    seat.angle = 0x1000;
    // The axes differ to show which one is used: he takes the x scale, 6144, for both. His depth
    // comes out 16 below the seat's, 400 - 16 = 384.
    seat.scale = FixedVec2{6144, 4096};
    seat.depth = 400;

    // Off screen he falls in line with the seat.
    Gorvo& g = Place(1000, 40);
    g.state = 35;
    g.Update();
    EXPECT_EQ(Sounds(), 1u);
    EXPECT_EQ(g.position.x, seat.position.x);
    EXPECT_EQ(g.Sequence(), Clip(NpcGorvo::K));
    UpdatesWhile(g, 35);
    EXPECT_EQ(g.state, 37);
    EXPECT_EQ(g.position, seat.position);
    g.Update();
    EXPECT_EQ(Sounds(), 1u) << "the landing";
    UpdatesWhile(g, 37);
    EXPECT_EQ(g.state, 33);
    EXPECT_EQ(g.Sequence(), Clip(NpcGorvo::I));
    g.Update();
    EXPECT_EQ(g.riding, 1);

    // The seat moves before his Update and he must sit on it in the same frame; working from the
    // seat's last position would leave him 3 px behind.
    for (int i = 0; i < 5; ++i) {
        seat.position.x += FixedFromInt(3);
        seat.angle = uint16_t(seat.angle + 0x100);
        g.Update();
        EXPECT_EQ(g.position, seat.position);
        EXPECT_EQ(g.angle, seat.angle);
        EXPECT_EQ(g.scale, (FixedVec2{6144, 6144}));
        EXPECT_EQ(g.depth, 384u);
    }

    // The ship is deleted mid-ride: the ride ends on the next frame and he falls to the floor.
    layer.lists[kEntityList_Enemies].Remove(&ship);
    delete &ship;
    g.Update();
    EXPECT_EQ(g.state, 34);
    EXPECT_EQ(g.riding, 0);
    g.Update();
    EXPECT_FALSE(g.flags & Entity2D::kFlag_Hidden) << "list 0 bit 0 is set";
    UpdatesWhile(g, 34);
    EXPECT_EQ(g.state, 38);
    UpdatesWhile(g, 38);
    UpdatesWhile(g, 26);
    EXPECT_EQ(g.state, 2);
}

TEST_F(NpcGorvoTest, ADyingShipEndsTheRideAfter425FramesAndHidesHimBeforeTheStory) {
    // Clears the bit that SetUp set. Leaving the ship then hides him in state 34, where the test
    // above, with the bit set, finds him visible.
    SaveWith({});
    StubShip& ship = Ship();
    Gorvo& g = Place(100, 100);
    g.state = 33;
    g.Update();
    ASSERT_EQ(g.riding, 1);
    ship.state = 58;
    ship.framesInState = 425;
    g.Update();
    EXPECT_EQ(g.state, 33);
    EXPECT_EQ(g.position, ship.Seat().position);
    ship.framesInState = 426;
    g.Update();
    EXPECT_EQ(g.state, 34);
    g.Update();
    EXPECT_TRUE(g.flags & Entity2D::kFlag_Hidden);

    // Riding with no ship anywhere does nothing.
    Gorvo& alone = Place(100, 100);
    layer.lists[kEntityList_Enemies].DeleteAll();
    // riding is still 0 for him, so there is no ride to end and he stays in 33 instead of going on
    // to 34.
    alone.state = 33;
    for (int i = 0; i < 10; ++i) alone.Update();
    EXPECT_EQ(alone.state, 33);
    EXPECT_EQ(alone.position, FixedVec2(FixedFromInt(100), FixedFromInt(100)));
}

} // namespace npc_gorvo_test
