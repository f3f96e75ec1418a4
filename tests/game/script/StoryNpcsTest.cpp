/*
 * Drives the story characters through the factory or their constructors and checks what the save
 * slot and the record bytes make of them, then steps them update by update. Most tests are tables:
 * a row puts a character into a state by writing its state field, and UpdatesInState reports the
 * update that left it, or 0 when it stayed. The save bits have to be set before a character is
 * made, because visibility, start state and height are checked without running an update. The
 * squid has its own fixture, since its slam hands a shake to the level's camera.
 */
#include "game/script/StoryNpcs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "game/core/Wobble2D.h"
#include "game/player/PlayerHumanForm.h"
#include "game/script/ChefNpc.h"
#include "game/script/EspressoMachine.h"
#include "game/script/NpcDwelling.h"
#include "game/script/NpcMarroSpider.h"
#include "game/script/NpcMarrowin.h"
#include "game/script/NpcUncle.h"
#include "game/script/NpcVessa.h"
#include "game/script/QuilloRock.h"
#include "game/script/SquidBossNpc.h"
#include "game/world/EnvBase.h"
#include "game/world/LevelCamera.h"
#include "tests/game/script/StoryNpcTestSupport.h"

namespace story_npcs_test {

using story_test::Record;

constexpr uint16_t kUncle = 71, kEspresso = 98, kRock = 110, kSpider = 75, kMarrowin = 74, kVessa = 78,
                   kSquid = 79, kLounge = 107, kHouse = 111, kTent = 112;

class StoryNpcsTest : public story_test::StoryTest {};

TEST_F(StoryNpcsTest, EachKindIsShownOnlyAtItsPointOfTheStory) {
    struct Case {
        const char* name;
        uint16_t type;
        // Byte 2 asks for a start state, with 0 giving state 2, but not every kind listens: the
        // uncle, Marrowin and Vessa take it, while the espresso machine, the spider and the squid
        // start in their own state whatever it says. Byte 3 picks the story rule.
        uint8_t byte2, byte3;
        story_test::Bits bits;
        bool hidden;
        uint8_t state;
        // Only the uncle's rule 2 moves anyone: with {4, 4} and {0, 0} set he stands at 159 + 31 =
        // 190 and starts in state 23, although his byte 2 asks for 18.
        int32_t lowered; // px below the record
        uint16_t depthBias;
    } const cases[] = {
        {"uncle 1 before", kUncle, 0, 1, {}, true, 2, 0, 94},
        {"uncle 1 story 4", kUncle, 0, 1, {{4, 4}}, false, 2, 0, 94},
        {"uncle 1 story 4 list 0", kUncle, 0, 1, {{4, 4}, {0, 0}}, true, 2, 0, 94},
        {"uncle 2 before", kUncle, 18, 2, {}, false, 18, 0, 8},
        {"uncle 2 story 4", kUncle, 18, 2, {{4, 4}}, true, 18, 0, 8},
        {"uncle 2 story 4 list 0", kUncle, 18, 2, {{4, 4}, {0, 0}}, false, 23, 31, 8},
        {"uncle 2 list 2 too", kUncle, 18, 2, {{4, 4}, {0, 0}, {2, 0}}, true, 18, 0, 8},
        {"uncle 2 list 0 only", kUncle, 0, 2, {{0, 0}}, false, 2, 0, 8},
        {"uncle other rule", kUncle, 19, 7, {{4, 4}}, false, 19, 0, 94},
        {"espresso hidden", kEspresso, 20, 1, {}, true, 2, 0, 95},
        {"espresso shown", kEspresso, 0, 0, {}, false, 2, 0, 95},
        {"rock before", kRock, 0, 1, {}, false, 2, 0, 95},
        {"rock story 4", kRock, 0, 1, {{4, 4}}, true, 2, 0, 95},
        {"rock other rule", kRock, 0, 0, {{4, 4}}, false, 2, 0, 95},
        {"spider", kSpider, 18, 0, {}, true, 2, 0, 96},
        {"marrowin", kMarrowin, 19, 4, {}, false, 19, 0, 95},
        {"marrowin story 9", kMarrowin, 0, 4, {{4, 9}}, true, 2, 0, 95},
        {"marrowin other rule", kMarrowin, 0, 0, {{4, 9}}, false, 2, 0, 95},
        {"vessa 6", kVessa, 0, 6, {}, true, 2, 0, 94},
        {"vessa 6 list 2", kVessa, 21, 6, {{2, 0}}, false, 21, 0, 94},
        {"vessa 5", kVessa, 0, 5, {}, false, 2, 0, 94},
        {"vessa 5 story 4", kVessa, 0, 5, {{4, 4}}, true, 2, 0, 94},
        {"vessa 4", kVessa, 0, 4, {}, false, 2, 0, 94},
        {"vessa 4 list 2", kVessa, 0, 4, {{2, 0}}, true, 2, 0, 94},
        {"squid 1", kSquid, 20, 1, {}, false, 2, 0, 94},
        {"squid 1 flag", kSquid, 0, 1, {{4, 2}}, true, 2, 0, 94},
        {"squid 2", kSquid, 0, 2, {}, true, 18, 0, 94},
        {"squid 2 story 9", kSquid, 0, 2, {{4, 9}}, false, 18, 0, 94},
        {"lounge", kLounge, 0, 0, {}, false, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the slot before setting the row's bits, so nothing is carried over from the row
        // before. It has to come before Make, as no update follows in which a character could
        // catch up with the save.
        SetBits(c.bits);
        GameEntity* e = Make(Record(c.type, c.byte2, c.byte3));
        ASSERT_NE(e, nullptr) << "installed under the factory's class name";
        EXPECT_EQ(Hidden(*e), c.hidden);
        EXPECT_EQ(e->state, c.state);
        EXPECT_EQ(e->position.y, FixedFromInt(story_test::kFloorY + c.lowered));
        EXPECT_EQ(e->depthBias, c.depthBias);
    }
}

TEST_F(StoryNpcsTest, TheUncleStandsLowerOnlyWhereHeIsShownTalking) {
    // The drop needs {4, 4} and {0, 0} together and is lost again once {2, 0} is set. The last row
    // shows that {0, 0} alone, which leaves him visible, is not enough.
    struct Case {
        story_test::Bits bits;
        int32_t lowered;
    } const cases[] = {{{{4, 4}, {0, 0}}, 31}, {{{4, 4}}, 0}, {{{4, 4}, {0, 0}, {2, 0}}, 0}, {{{0, 0}}, 0}};
    for (const Case& c : cases) {
        SetBits(c.bits);
        // Built directly on the stack with no update, so the height seen here is the constructor's
        // work alone.
        NpcUncle uncle(&env, &layer, Record(kUncle, 0, 2), nullptr);
        EXPECT_EQ(uncle.position.y, FixedFromInt(story_test::kFloorY + c.lowered)) << c.bits.size();
    }
}

TEST_F(StoryNpcsTest, EachKindStartsItsIdleClipOnItsSheetAndRow) {
    struct Case {
        uint16_t type;
        const char* file;
        uint32_t row;
        int16_t firstFrame;
    } const cases[] = {
        {kUncle, "uncle_quillo.anm", 9, 35},
        {kEspresso, "espresso_machine.anm", 12, 0},
        {kRock, "quillo_rock.anm", 11, 0},
        {kSpider, "npc_marro_spider.anm", 9, 15},
        {kMarrowin, "npc_marrowin.anm", 12, 6},
        {kVessa, "npc_vessa.anm", 10, 0},
        {kSquid, "boss_squid.anm", 2, 23},
        {kLounge, "lounge.anm", 1, 0},
        {kHouse, "house.anm", 0, 0},
        {kTent, "npc_tent.an8", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        GameEntity* e = Make(Record(c.type));
        ASSERT_NE(e, nullptr);
        ASSERT_NE(e->Sequence(), nullptr);
        EXPECT_STREQ(e->Sequence()->fileName, c.file);
        EXPECT_EQ(e->paletteRow, c.row);
        // The shown frame is read after one update, which is enough for the idle clip to reach its
        // first step. The uncle's clip, for example, begins at frame 35 of his sheet and not at 0.
        e->Update();
        EXPECT_EQ(e->ShownFrame(), c.firstFrame);
    }
}

TEST_F(StoryNpcsTest, TimersLeaveTheirStatesAtTheirCounts) {
    struct Case {
        const char* name;
        uint16_t type;
        uint8_t from, to;
        // Since the first update sees 0, a state left at count 121 takes 122 updates, and one left
        // at 139 takes 140.
        int count; // the frames-in-state count of the update that leaves
    } const cases[] = {
        {"espresso heating", kEspresso, 20, 21, 121},
        {"espresso done", kEspresso, 22, 2, 139},
        {"vessa casting", kVessa, 22, 23, 121},
        {"vessa glowing", kVessa, 24, 2, 139},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameEntity* e = Make(Record(c.type));
        ASSERT_NE(e, nullptr);
        // The count is 0 during a state's first update.
        EXPECT_EQ(UpdatesInState(*e, c.from, 400), c.count + 1);
        EXPECT_EQ(e->state, c.to);
    }
}

TEST_F(StoryNpcsTest, WaitingStatesHoldTheirCountAtZero) {
    struct Case {
        const char* name;
        uint16_t type;
        uint8_t state;
        bool shows;
    } const cases[] = {{"espresso", kEspresso, 19, true}, {"vessa", kVessa, 21, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Byte 3 of 1 makes the espresso machine start hidden, so finding it visible at the end
        // proves that the waiting state itself shows it. Vessa has to keep whatever visibility she
        // started with.
        GameEntity* e = Make(Record(c.type, 0, 1));
        ASSERT_NE(e, nullptr);
        const bool hiddenBefore = Hidden(*e);
        EXPECT_EQ(UpdatesInState(*e, c.state, 500), 0);
        // After 500 updates a running count would be near 500. At most 1 means that the state puts
        // it back on each update, so a timer in the next state can't begin with time already spent
        // waiting.
        EXPECT_LE(e->framesInState, 1u);
        EXPECT_EQ(Hidden(*e), c.shows ? false : hiddenBefore);
    }
}

TEST_F(StoryNpcsTest, ClipEndsChainToTheNextState) {
    struct Case {
        const char* name;
        uint16_t type;
        uint8_t from, to;
        int ticks;           // of the clip that has to end
        // This shifts the expected update by one. Both the rock's 14 steps of 6 ticks and the
        // espresso machine's 7 steps of 6 are run in full, but the rock leaves on update 84 + 1 =
        // 85 and the machine on 42 + 2 = 44.
        bool startedOnEntry; // the clip starts before the first step of the state, not after it
    } const cases[] = {
        {"espresso pouring", kEspresso, 21, 22, 7 * 6, false},
        {"rock crumbling", kRock, 19, 20, 14 * 6, true},
        {"spider unfolding", kSpider, 18, 19, 16 * 6, false},
        {"marrowin sinking", kMarrowin, 22, 2, 7 * 6, true},
        {"vessa rising", kVessa, 19, 2, 6 * 6, true},
        {"vessa kneeling", kVessa, 20, 18, 6 * 6, true},
        {"vessa releasing", kVessa, 23, 24, 7 * 6, true},
        {"uncle sitting", kUncle, 19, 2, 3 * 6, false},
        {"uncle breathing in", kUncle, 20, 21, 2 * 12, true},
        {"uncle standing", kUncle, 24, 2, 7 * 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameEntity* e = Make(Record(c.type));
        ASSERT_NE(e, nullptr);
        // A state that is not left within 400 updates gives 0, which fails both checks below; the
        // longest clip in the table needs 98.
        const int updates = UpdatesInState(*e, c.from, 400);
        EXPECT_EQ(e->state, c.to);
        // The clip's ticks, its start and the update that sees its end.
        EXPECT_EQ(updates, c.ticks + (c.startedOnEntry ? 1 : 2));
    }
}

TEST_F(StoryNpcsTest, LoopingAndHeldStatesStay) {
    struct Case {
        const char* name;
        uint16_t type;
        uint8_t state;
    } const cases[] = {
        {"espresso idle", kEspresso, 2},      {"rock rubble", kRock, 20},
        {"spider dancing", kSpider, 19},      {"marrowin swaying", kMarrowin, 21},
        {"marrowin standing", kMarrowin, 20}, {"vessa kneeling", kVessa, 18},
        {"uncle posing", kUncle, 18},         {"uncle smashing", kUncle, 22},
        {"squid lounging", kSquid, 18},       {"squid fleeing", kSquid, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameEntity* e = Make(Record(c.type));
        ASSERT_NE(e, nullptr);
        // Zero is the helper's answer for a state still held after 300 updates, long enough for a
        // clip that wrongly ended to show up.
        EXPECT_EQ(UpdatesInState(*e, c.state, 300), 0);
    }
}

TEST_F(StoryNpcsTest, TheSpiderShowsToUnfoldAndHidesOnceFolded) {
    GameEntity* e = Make(Record(kSpider));
    ASSERT_TRUE(Hidden(*e));
    e->state = NpcMarroSpider::kState_Unfold;
    e->Update();
    EXPECT_FALSE(Hidden(*e));
    // Folding is not left when its clip ends, unlike unfolding, which goes on to dancing. The
    // spider stays in the state, hidden and on frame 0, until something else writes a new state.
    int updates = UpdatesInState(*e, NpcMarroSpider::kState_Fold, 200);
    EXPECT_EQ(updates, 0) << "folded it stays in its state";
    EXPECT_TRUE(Hidden(*e));
    EXPECT_EQ(e->ShownFrame(), 0);
}

TEST_F(StoryNpcsTest, TurnStatesFlipAndGoIdle) {
    for (const uint16_t type : {kUncle, kMarrowin, kVessa}) {
        SCOPED_TRACE(type);
        // With a heroine present, the idle state entered here could turn Marrowin or Vessa round
        // again and hide the flip that is being checked.
        env.hasPlayer = false; // nobody to turn back to
        GameEntity* e = Make(Record(type));
        // 8192 is 2 px a frame in fixed point with 12 fraction bits, so the zero expected below
        // can't be a leftover start value.
        e->velocity = FixedVec2{8192, 0};
        e->state = GameEntity::kState_Turn;
        e->Update();
        EXPECT_TRUE(FacesLeft(*e));
        EXPECT_EQ(e->state, GameEntity::kState_Idle);
        EXPECT_EQ(e->velocity.x, 0) << "entry stops them";
    }
}

TEST_F(StoryNpcsTest, WhoTurnsToTheHeroineAndWhen) {
    struct Case {
        const char* name;
        uint16_t type;
        uint8_t state;
        bool turnsAtOnce; // in the state's first update
        bool follows;     // again when she goes to the other side
    } const cases[] = {
        {"marrowin idle", kMarrowin, 2, true, true}, {"vessa watching", kVessa, 25, true, true},
        {"vessa idle", kVessa, 2, true, false},      {"uncle talking", kUncle, 23, true, true},
        {"uncle idle", kUncle, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record puts each character at x 100, so 160 is to the right and 40 to the left. All
        // start facing left, away from her, which makes a turn in the first update visible.
        SetHeroine(160);
        GameEntity* e = Make(Record(c.type));
        e->SetFlipX(true);
        e->state = c.state;
        // Idle is already the state these records start in, so writing 2 changes nothing for those
        // rows. The flag makes the next update count as an entry all the same.
        e->forceEnter = 1;
        e->Update();
        const bool left = !c.turnsAtOnce;
        EXPECT_EQ(FacesLeft(*e), left);
        SetHeroine(40);
        e->Update();
        e->Update();
        // Vessa's idle state shows the difference between the two columns: she turns right on
        // entry, then keeps facing right after the heroine has crossed to 40. Those who follow
        // face left again.
        EXPECT_EQ(FacesLeft(*e), c.follows ? true : left);
    }
}

TEST_F(StoryNpcsTest, TheUncleBreaksTheRockWithOneSoundOnFrameThirtyFive) {
    GameEntity* e = Make(Record(kUncle));
    e->state = NpcUncle::kState_Smash;
    int heardAt = -1, heard = 0;
    for (int n = 0; n < 200; ++n) {
        // Read before the update, because this is the count the update will work with. On the
        // first pass it still belongs to the state before the smash, so that pass is taken as 0
        // below.
        const uint32_t count = e->framesInState;
        e->Update();
        const size_t now = sounds.Take({NpcUncle::kSoundSmash}).size();
        if (now && heardAt < 0) heardAt = n == 0 ? 0 : int(count);
        // Sounds are taken after each update, which ties them to the update that made them, and
        // added up, so a second one anywhere in the 200 updates fails the test.
        heard += int(now);
    }
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(heardAt, 35);
    EXPECT_EQ(e->state, NpcUncle::kState_Smash);
    EXPECT_EQ(e->ShownFrame(), 18);
}

TEST_F(StoryNpcsTest, TheUncleBreathesInAgainOnlyWhileSheRests) {
    // Her human form stands in for the heroine the level knows.
    struct HerEnv : entity_test::TestEnv {
        // The uncle reads her rest flag through the level's player entity, so a position alone, as
        // the other tests use, would not be enough here.
        GameEntity* GetPlayerEntity() override { return her; }
        GameEntity* her = nullptr;
    } level;
    level.hasPlayer = true;
    PlayerHumanForm her(&level, &layer, PlayerHumanSetup{});
    level.her = &her;
    NpcUncle uncle(&level, &layer, Record(kUncle), nullptr);
    her.restFlag = 0;
    EXPECT_EQ(UpdatesInState(uncle, NpcUncle::kState_BreatheOut, 200), 0) << "awake, he holds his breath out";
    her.restFlag = 1;
    // The helper writes the state he is already in, so this is no new entry. His clip has run out
    // during the 200 updates above, and the very first update with her at rest lets him go.
    EXPECT_EQ(UpdatesInState(uncle, NpcUncle::kState_BreatheOut, 200), 1) << "his clip ended long ago";
    EXPECT_EQ(uncle.state, NpcUncle::kState_Breathe);
    uncle.Update();
    EXPECT_EQ(uncle.StepIndex(), 0) << "breathing in starts from its first step";
    level.ProcessDeleteQueue();
}

TEST_F(StoryNpcsTest, TheChefKeepsHisClipOutsideHisTwoPosesAndOwnsWhatHeHolds) {
    LevelObjectRecord r = Record(ChefNpc::kRecordType);
    // Byte 12 is given a value so that the zero expected in auxWord means it was not copied from
    // the record.
    r.params[12] = 7;
    ChefNpc chef(&env, &layer, r);
    EXPECT_EQ(chef.auxWord, 0u);
    EXPECT_EQ(chef.depthBias, ChefNpc::kDepthBias);
    EXPECT_EQ(chef.state, GameEntity::kState_Idle);
    EXPECT_FALSE(Hidden(chef));
    ASSERT_NE(chef.Sequence(), nullptr);
    EXPECT_STREQ(chef.Sequence()->fileName, "npc_chef.anm");
    EXPECT_EQ(chef.paletteRow, 6);
    chef.state = ChefNpc::kState_Busy;
    chef.Update();
    EXPECT_EQ(chef.Sequence(), ChefNpc::SequenceOf(ChefNpc::kState_Busy));
    chef.Update();
    EXPECT_EQ(chef.ShownFrame(), 16);
    // State 30 has no clip for him, so he goes on with the one he had. A null clip here would
    // leave him with nothing to draw.
    chef.state = 30;
    chef.Update();
    EXPECT_EQ(chef.Sequence(), ChefNpc::SequenceOf(ChefNpc::kState_Busy));
    chef.state = GameEntity::kState_Idle;
    chef.Update();
    EXPECT_EQ(chef.Sequence(), ChefNpc::SequenceOf(GameEntity::kState_Idle));
    chef.held = std::make_unique<Entity2D>(&env); // freed with him (the leak check sees otherwise)
}

TEST_F(StoryNpcsTest, TheDwellingShowsOnEnteringStateTwo) {
    GameEntity* e = Make(Record(kTent));
    ASSERT_NE(dynamic_cast<NpcDwelling*>(e), nullptr);
    EXPECT_EQ(e->ownerList, &layer.lists[kEntityList_Pickups]);
    // Hidden by hand, because a tent that is already visible could not show which update reveals
    // it. The first update has to leave the flag alone; entering the idle state clears it.
    e->flags |= Entity2D::kFlag_Hidden;
    e->Update();
    EXPECT_TRUE(Hidden(*e));
    e->state = GameEntity::kState_Idle;
    e->Update();
    EXPECT_FALSE(Hidden(*e));
}

// The squid needs the level's camera for its shake.
class SquidBossNpcTest : public story_test::StoryTest {
protected:
    SquidBossNpcTest() { level.camera = std::make_unique<LevelCamera>(); }
    // The squids live on this level and not on the base fixture's env, so the base TearDown does
    // not reach their delete queue. It is emptied here, while the level and the layer still exist.
    ~SquidBossNpcTest() override { level.ProcessDeleteQueue(); }
    SquidBossNpc& Squid() {
        auto* s = new SquidBossNpc(&level, &layer, Record(kSquid), nullptr);
        layer.lists[kEntityList_Npcs].Append(s);
        return *s;
    }
    // Writes the state once and then only updates. A second call with the same state therefore
    // goes on where the first stopped, which is how the tests tell once per entry from once per
    // call.
    size_t Heard(GameEntity& e, uint8_t state, int frames, int32_t sound) {
        e.state = state;
        size_t n = 0;
        for (int i = 0; i < frames; ++i) {
            e.Update();
            n += sounds.Take({sound}).size();
        }
        return n;
    }
    // Declared before the level, which is given its address, so that it is built first and
    // destroyed last.
    LevelWorldFlags flags;
    EnvBase level{&flags};
};

TEST_F(SquidBossNpcTest, GobblesFiveTimesThenEatsOnInSilence) {
    SquidBossNpc& s = Squid();
    EXPECT_EQ(Heard(s, SquidBossNpc::kState_Gobble, 215, SquidBossNpc::kSoundGobble), 5u);
    EXPECT_EQ(Heard(s, SquidBossNpc::kState_Gobble, 300, SquidBossNpc::kSoundGobble), 0u);
    EXPECT_EQ(s.state, SquidBossNpc::kState_Gobble);
    // The cries are 27 counts apart. The next would fall on 108, outside these 100 updates.
    EXPECT_EQ(Heard(s, SquidBossNpc::kState_Flee, 100, SquidBossNpc::kSoundFlee), 4u) << "0, 27, 54, 81";
}

TEST_F(SquidBossNpcTest, LoungingItFacesLeft) {
    SquidBossNpc& s = Squid();
    s.state = SquidBossNpc::kState_Lounge;
    s.Update();
    EXPECT_TRUE(FacesLeft(s));
}

TEST_F(SquidBossNpcTest, ItsSlamHandsTheCameraAShakeThatTheCameraKeeps) {
    SquidBossNpc& s = Squid();
    EXPECT_EQ(Heard(s, SquidBossNpc::kState_Slam, 1, SquidBossNpc::kSoundSlam), 1u);
    Wobble2D* first = level.camera->shake;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->duration, 20);
    // 20480 is 5 px in fixed point with 12 fraction bits, sideways only; the decay of 2048 is half
    // a pixel.
    EXPECT_EQ(first->amplitude, (FixedVec2{20480, 0}));
    EXPECT_EQ(first->step[0], 3);
    EXPECT_EQ(first->decay, (FixedVec2{2048, 2048}));
    EXPECT_EQ(Heard(s, SquidBossNpc::kState_Slam, 30, SquidBossNpc::kSoundSlam), 0u) << "once per slam";
    // A second slam replaces the shake; the camera deletes the first (the sanitizer sees a double free).
    SquidBossNpc& other = Squid();
    other.state = SquidBossNpc::kState_Slam;
    other.Update();
    // Only null is ruled out. The first shake has been freed and its address may be handed out
    // again, so a comparison with it would prove nothing.
    EXPECT_NE(level.camera->shake, nullptr);
    Wobble2D* second = level.camera->shake;
    s.Destroy();
    other.Destroy();
    level.ProcessDeleteQueue();
    EXPECT_EQ(level.camera->shake, second) << "the squids never delete what they handed over";
    level.camera->ApplyShake();
    level.camera->RemoveShake();
    // One apply counts one frame. Reading it after both squids are gone also shows that the shake
    // outlived them.
    EXPECT_EQ(second->frameCount, 1u);
}

} // namespace story_npcs_test
