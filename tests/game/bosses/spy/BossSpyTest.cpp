// The spy boss: its teleports through the room flags, the bands its health falls through, the flinch,
// the throw-or-kiss choice, the kiss along its line, the defeat that only the hopping creature's last hit
// ends with one gem, the timed award, the scripted start, and the vats it throws.
#include "game/bosses/spy/BossSpy.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "game/core/RoomFlagTable.h"
#include "game/core/ScriptEvent.h"
#include "game/effects/HeldBurst.h"
#include "game/effects/PopcornExplosion.h"
#include "game/bosses/spy/BossSpyChemVat.h"
#include "game/enemies/Projectile.h"
#include "game/pickups/Gem.h"
#include "game/progress/AchievementTable.h"
#include "tests/game/enemies/EnemyTestWorld.h"

namespace {

using namespace enemy_test;

// Runs the spy boss frame by frame in a small tile room and compares its state, health, flags,
// sounds and spawned objects with what the fight should give. A case usually spawns a boss, pins
// it in one state with Hold, runs an Update so that the state is entered, then hits it or moves
// the heroine and updates again. The code here plays the room's part by posting answers and script
// events to the shared flag table, where a sweep has to come between posting and the boss's
// update. Cases that share a room empty its lists before the next boss is spawned, so that
// leftovers are not counted.
constexpr int16_t kFloorY = 159;

class BossSpyTest : public EnemyWorld {
protected:
    void SetUp() override {
        EnemyWorld::SetUp();
        Register("boss_spy.anm", BoxedSheet(131));
        Register("boss_spy_chemvat.anm", BoxedSheet(4));
        Register("boss_spy_attacks.anm", BoxedSheet(6));
        for (const char* scene : {"master_boss_palette_2.scn", "boss_spy_chemvat.scn"}) RegisterScene(scene);
        MakeRoom();
    }
    BossSpy& Spy(int16_t x = 100, bool facingLeft = false, uint8_t scriptId = 0) {
        BossSpy& spy = Spawn<BossSpy>(x, kFloorY, facingLeft, scriptId);
        // Skips the scripted wait, so the boss fights from its first update. Cases about the
        // waiting mode have to set it back or build their own planner.
        spy.ai->mode = BossSpyAi::kMode_Band1;
        return spy;
    }
    // Enters state and stays there.
    static void Hold(BossSpy& spy, uint8_t state) {
        // Writing the state alone is not enough: forceEnter makes the next Update run the entry
        // work even when the boss is already in this state, which the repeated teleports depend
        // on.
        spy.state = state;
        spy.forceEnter = 1;
        spy.ai->queue.Clear();
        // Far longer than the loops here run, so a timer later found at 0 means that the state
        // ended itself and not that its time ran out. With the queue cleared too, no earlier
        // command can replace the state.
        spy.ai->stateTimer = 60000;
    }
    // Frames until the state changes (at most n); the frames run.
    int UntilLeaves(BossSpy& spy, int n) {
        // The state is read before the first update, so the caller must already be in the state it
        // wants to time. A return value equal to n means that it did not leave in time.
        const uint8_t from = spy.state;
        int i = 0;
        while (i < n && spy.state == from && !Gone(spy)) spy.Update(), ++i;
        return i;
    }
    // The first bank-0 entry from 100 to 112 posted and not yet swept.
    int RaisedPlace() {
        // The lowest id wins, so an older request with a smaller id would hide a newer one.
        // Callers sweep first when they want to see one particular request.
        for (uint32_t id = 100; id <= 112; ++id)
            if (env.flags.Entry(id)) return int(id);
        return -1;
    }
    void SweepAll() {
        // A posted answer is still readable after one sweep, as the teleport case relies on, so
        // clearing the table takes two.
        env.flags.Sweep();
        env.flags.Sweep();
    }
    // Stands in for the room: the boss asks for a place in bank 0, and the position comes back
    // under one fixed id in bank 1, whichever place was asked for.
    void Answer(int32_t x, int32_t y) { env.flags.PostBank1(BossSpy::kAnswerId, Px(x, y)); }
    static FixedVec2 Px(int32_t x, int32_t y) { return FixedVec2{FixedFromInt(x), FixedFromInt(y)}; }
    EntityList2D& Objects() { return *room->GetObjectList(); }
    EntityList2D& Enemies() { return room->lists[kEntityList_Enemies]; }
    EntityList2D& Shots() { return room->lists[kEntityList_Projectiles]; }
    int Gems() {
        int n = 0;
        // Thrown vats go into this same list, so gems are told apart by their dynamic type and not
        // by the list's count.
        for (Entity2D* e = Objects().head; e; e = e->next) n += dynamic_cast<Gem*>(e) != nullptr;
        return n;
    }
    std::vector<uint32_t> KindsOfferedToHer() {
        std::vector<uint32_t> kinds;
        for (AttackRecord* r = heroine.receivedHead; r; r = r->next) kinds.push_back(r->kind);
        return kinds;
    }
};

TEST_F(BossSpyTest, BuiltWaitingInvulnerableAskingForItsPlace) {
    BossSpy& spy = Spy();
    EXPECT_EQ(spy.health, BossSpy::kHealth);
    EXPECT_EQ(spy.startHealth, BossSpy::kHealth);
    EXPECT_EQ(spy.destination, Px(100, kFloorY));
    EXPECT_EQ(spy.lastPlace, BossSpy::kNoPlace);
    // The request for the aim place goes out at construction, before any update. Cases that look
    // for a later request therefore sweep it away first.
    EXPECT_EQ(RaisedPlace(), BossSpy::kAimPlace);
    EXPECT_TRUE(spy.flags & Entity2D::kFlag_Persistent);
    EXPECT_EQ(spy.contactAttack.kind, AttackRecord::kKind_EnemyContact);
    EXPECT_EQ(spy.contactAttack.damage, BossSpy::kContactDamage);
    ASSERT_NE(spy.burst, nullptr);
    EXPECT_EQ(spy.burst->tileCollision, 0);
    EXPECT_FALSE(Hit(spy, 1)) << "not vulnerable until it aims";

    // Spy() has already overwritten the mode of the boss's own planner, so a second one is built
    // on the same boss to see the starting mode and the first plan.
    BossSpyAi fresh(&spy);
    EXPECT_EQ(fresh.mode, BossSpyAi::kMode_Waiting);
    fresh.PlanCommands();
    const AiCommand wait = fresh.queue.Pop();
    EXPECT_EQ(wait.kind, AiCommand::kRunState);
    EXPECT_EQ(wait.value, BossSpy::kState_Wait);
    // The largest 16-bit frame count: the wait is meant to be ended by the script and not by its
    // timer.
    EXPECT_EQ(wait.frames, 65535);
}

TEST_F(BossSpyTest, ConsecutiveTeleportsNeverRaiseTheSameEntry) {
    struct Case {
        uint8_t state;
        int first, count;
    };
    // Ordinary teleports choose among 100 to 103 and high ones between 105 and 106. With two
    // places and no repeats, the high teleport has to alternate: 105, 106, 105 and so on.
    const Case cases[] = {{BossSpy::kState_Teleport, 100, 4}, {BossSpy::kState_TeleportHigh, 105, 2}};
    for (uint32_t seed : {1u, 7u, 12345u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " state " << int(c.state));
            // Seeded before the spawn, so that whatever the boss draws from the generator is the
            // same on each run.
            GameSrand(seed);
            BossSpy& spy = Spy();
            SweepAll();
            int previous = -1;
            std::set<int> seen;
            for (int i = 0; i < 40; ++i) {
                Hold(spy, c.state);
                spy.Update();
                const int raised = RaisedPlace();
                ASSERT_GE(raised, c.first);
                ASSERT_LT(raised, c.first + c.count);
                EXPECT_NE(raised, previous) << "teleport " << i;
                EXPECT_EQ(spy.lastPlace, raised);
                EXPECT_FALSE(spy.vulnerable);
                previous = raised;
                seen.insert(raised);
                // Without this the request just checked would remain, and a smaller old id would
                // be reported in place of the next one.
                SweepAll();
            }
            EXPECT_EQ(int(seen.size()), c.count) << "every place is asked for";
            Enemies().DeleteAll();
        }
    }
}

TEST_F(BossSpyTest, TeleportLandsOnTheAnsweredPlaceOrKeepsTheLastOne) {
    struct Case {
        bool answered;
        int32_t aimX;
        int32_t endX, endY;
        bool facingLeft;
    };
    const Case cases[] = {
        {false, 300, 100, kFloorY, false}, // never answered: stays at its spawn point, the aim to its right
        {false, 100, 100, kFloorY, true},  // the aim at its own x: left
        {true, 300, 40, 90, false},
        {true, 20, 40, 90, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.answered << " " << c.aimX);
        BossSpy& spy = Spy();
        SweepAll();
        // The aim only decides the facing here. After landing at x 40, an aim at 300 leaves it
        // facing right and one at 20 turns it left.
        spy.aim = Px(c.aimX, 0);
        Hold(spy, BossSpy::kState_Teleport);
        if (c.answered) {
            Answer(40, 90);
            // Makes the answer readable to the update that enters the teleport. Without an answer
            // the boss keeps its destination, which is still its spawn point.
            env.flags.Sweep();
        }
        spy.Update();
        if (c.answered) env.flags.Sweep();
        for (int i = 0; i < 30 && spy.ai->stateTimer != 0; ++i) spy.Update();
        ASSERT_EQ(spy.ai->stateTimer, 0) << "the teleport ends with its clip";
        EXPECT_EQ(spy.destination, Px(c.endX, c.endY));
        EXPECT_EQ(spy.position.x, FixedFromInt(c.endX));
        EXPECT_EQ((spy.flags & Entity2D::kFlag_FlipX) != 0, c.facingLeft);
        Enemies().DeleteAll();
    }
}

TEST_F(BossSpyTest, HealthBandsMoveOnePhasePerHit) {
    struct Step {
        uint16_t damage;
        uint16_t health;
        uint8_t mode;
    };
    // A band changes when a hit carries health over a threshold, and if one hit crosses several,
    // the first one counts. From 160 to 30 passes both 60 and 40 but gives mode 5; 30 to 25
    // crosses nothing and stays in 5; 25 to 15 crosses 20 and gives 7, so mode 6 is skipped. The
    // third run shows that 61 is still mode 4 and that 60, 40 and 20 already belong to the lower
    // bands.
    const std::vector<std::vector<Step>> runs = {
        {{10, 150, 4}, {90, 60, 5}, {10, 50, 5}, {15, 35, 6}, {20, 15, 7}},
        {{130, 30, 5}, {5, 25, 5}, {10, 15, 7}}, // one big hit moves one phase
        {{99, 61, 4}, {1, 60, 5}, {20, 40, 6}, {20, 20, 7}, {19, 1, 7}},
    };
    for (size_t r = 0; r < runs.size(); ++r) {
        SCOPED_TRACE(r);
        BossSpy& spy = Spy();
        // Aiming is used because a hit does not interrupt it, so the boss stays open to the next
        // hit and the mode can be followed from hit to hit.
        Hold(spy, BossSpy::kState_Aim);
        spy.Update();
        for (const Step& step : runs[r]) {
            ASSERT_TRUE(Hit(spy, step.damage));
            spy.Update();
            EXPECT_EQ(spy.health, step.health);
            EXPECT_EQ(spy.ai->mode, step.mode);
            EXPECT_EQ(spy.state, BossSpy::kState_Aim) << "a hit while aiming does not interrupt";
        }
        Enemies().DeleteAll();
    }
}

TEST_F(BossSpyTest, AHitDuringAThrowOrAKissFlinches) {
    struct Case {
        uint8_t state;
        uint8_t after;
    };
    const Case cases[] = {{BossSpy::kState_Throw, BossSpy::kState_Flinch},
                          {BossSpy::kState_Kiss, BossSpy::kState_Flinch},
                          {BossSpy::kState_Aim, BossSpy::kState_Aim},
                          {BossSpy::kState_Flinch, BossSpy::kState_Flinch}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        BossSpy& spy = Spy();
        Hold(spy, c.state);
        // Enters the state before the hit. A new boss refuses hits, and it is the state's entry
        // that opens it.
        spy.Update();
        ASSERT_TRUE(spy.vulnerable);
        ASSERT_TRUE(Hit(spy, 3));
        spy.Update();
        EXPECT_EQ(spy.state, c.after);
        EXPECT_EQ(spy.health, BossSpy::kHealth - 3);
        if (c.after == BossSpy::kState_Flinch) {
            // Hold's long timer cannot run out within 200 frames, so leaving sooner shows that the
            // clip ended the flinch.
            const int frames = UntilLeaves(spy, 200);
            EXPECT_LT(frames, 200) << "the flinch ends with its clip";
        }
        Enemies().DeleteAll();
    }
}

TEST_F(BossSpyTest, ConditionTenKissesOnlyWhenSheIsAboveTheAimAndLevelWithIt) {
    struct Case {
        int32_t herY;  // px; the spy stands at 159
        int32_t aimY;
        bool kissAllowed;
    };
    // The level band runs from 35 px above the boss to 19 px below it, both included: y 124 to 178
    // with the boss at 159. She must also be strictly above the aimed place, so equal heights rule
    // the kiss out.
    const Case cases[] = {
        {159 - 35, 200, true}, {159 + 19, 200, true}, {159, 200, true},
        {159 - 36, 200, false}, {159 + 20, 200, false}, // out of the band
        {159, 159, false}, {159, 100, false},           // not above the aimed place
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.herY);
        BossSpy& spy = Spy();
        PlaceHeroine(100, c.herY);
        spy.aim = Px(0, c.aimY);
        std::set<uint8_t> states;
        // The choice is random, so one draw proves nothing; sixty make it very unlikely that a
        // permitted kiss or throw fails to turn up.
        for (int i = 0; i < 60; ++i) {
            // Cleared before each call, so that the 240 checked below was set by this call and is
            // not left from the one before.
            spy.ai->stateTimer = 0;
            states.insert(spy.ai->EvaluateCondition(BossSpyAi::kCondition_ThrowOrKiss, 0));
            EXPECT_EQ(spy.ai->stateTimer, 240);
        }
        const std::set<uint8_t> expected =
            c.kissAllowed ? std::set<uint8_t>{BossSpy::kState_Throw, BossSpy::kState_Kiss}
                          : std::set<uint8_t>{BossSpy::kState_Throw};
        EXPECT_EQ(states, expected);
        Enemies().DeleteAll();
    }
}

TEST_F(BossSpyTest, BandPlansAimTeleportThenThrowTestOrHighTeleport) {
    struct Case {
        uint8_t mode;
        uint16_t aimFrames;
        int teleports;
    };
    // Lower bands aim for less time and teleport more often. The longest plan, in mode 7, is 1
    // aim, 7 teleport and reappear pairs and the 3 commands of a high teleport, 18 in all, so the
    // queue needs room for at least that many.
    const Case cases[] = {{4, 120, 3}, {5, 90, 4}, {6, 60, 5}, {7, 30, 7}};
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(testing::Message() << int(c.mode) << " seed " << seed);
            BossSpy& spy = Spy();
            PlaceHeroine(100, kFloorY);
            spy.aim = Px(0, 100); // she is below the aimed place: a high teleport may follow
            spy.ai->mode = c.mode;
            // Set after the spawn and just before planning, so the seed alone decides the draws in
            // the plan.
            GameSrand(seed);
            spy.ai->PlanCommands();
            AiCommand cmd = spy.ai->queue.Pop();
            EXPECT_EQ(cmd.value, BossSpy::kState_Aim);
            EXPECT_EQ(cmd.frames, c.aimFrames);
            for (int i = 0; i < c.teleports; ++i) {
                EXPECT_EQ(spy.ai->queue.Pop().value, BossSpy::kState_Teleport);
                EXPECT_EQ(spy.ai->queue.Pop().value, BossSpy::kState_Reappear);
            }
            cmd = spy.ai->queue.Pop();
            // The ending is drawn at random. Both forms are accepted but neither is required to
            // appear, so this checks their shape and not how often they come.
            if (cmd.kind == AiCommand::kTestCondition) {
                EXPECT_EQ(cmd.value, BossSpyAi::kCondition_ThrowOrKiss);
            } else {
                EXPECT_EQ(cmd.value, BossSpy::kState_TeleportHigh);
                EXPECT_EQ(spy.ai->queue.Pop().value, BossSpy::kState_Reappear);
                EXPECT_EQ(spy.ai->queue.Pop().value, BossSpy::kState_Kiss);
            }
            // A command left over would mean the plan is longer than its band allows.
            EXPECT_TRUE(spy.ai->queue.Empty());
            Enemies().DeleteAll();
        }
    }
}

TEST_F(BossSpyTest, TheKissHitsHerOnlyAlongAnOpenLineInFront) {
    struct Case {
        const char* what;
        int32_t herX;
        bool wall;
        bool hit;
    };
    const Case cases[] = {
        {"in front", 200, false, true},
        {"in front at the reach", 100 + 318, false, true},
        {"beyond the reach", 100 + 340, false, false},
        {"behind", 40, false, false},
        {"behind a wall", 200, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tiles tiles = FloorRow();
        if (c.wall)
            for (int r = 5; r < 10; ++r) tiles[size_t(r * 16 + 9)] = kSolid; // x 144-159
        // The room is rebuilt before the boss is spawned, because the wall belongs to the tiles
        // and must be there when the kiss looks along its line.
        MakeRoom(tiles);
        BossSpy& spy = Spy();
        PlaceHeroine(c.herX, kFloorY - 10);
        heroine.ClearReceivedAttacks();
        Hold(spy, BossSpy::kState_Kiss);
        for (int i = 0; i < 200 && spy.ai->stateTimer != 0; ++i) spy.Update();
        ASSERT_EQ(spy.ai->stateTimer, 0) << "the kiss ends with its clip";
        const std::vector<uint32_t> kinds = KindsOfferedToHer();
        if (c.hit) {
            // Comparing the whole list also proves that the kiss is offered once, although its
            // state runs for many frames.
            EXPECT_EQ(kinds, std::vector<uint32_t>{AttackRecord::kKind_Ramming});
            // The line runs 20 px above the boss's feet, at y 139. The tolerance of 4096 is one
            // pixel in fixed point.
            EXPECT_NEAR(spy.burst->position.y, FixedFromInt(kFloorY - 20), 4096) << "where the line met her";
        } else {
            EXPECT_TRUE(kinds.empty());
        }
        if (c.wall) {
            EXPECT_LT(spy.burst->position.x, FixedFromInt(145)) << "the burst stops at the wall";
        }
        // A kiss that reached her leaves the record kind 0; one that missed leaves it as it was.
        EXPECT_EQ(spy.contactAttack.kind,
                  c.hit ? AttackRecord::kKind_HairWhip : AttackRecord::kKind_EnemyContact);
        EXPECT_FALSE(spy.vulnerable);
        EXPECT_EQ(spy.burst->particles->emissionMode, Particles2D::kEmit_Frames);
        heroine.ClearReceivedAttacks();
        Enemies().DeleteAll();
        // The burst outlives its boss, so the effects are emptied after the enemies to keep it out
        // of the next case.
        room->lists[kEntityList_Effects].DeleteAll();
        env.deleteQueue.DeleteAll();
    }
}

// Touching her, the spy deals kind 5 until a kiss has reached her; from then on its touch lands as a
// whip's does: she takes kind 0 and the spy stands still for the four frames of the hit stop.
TEST_F(BossSpyTest, AfterAKissThatReachedHerItsTouchLandsAsAWhipsWithTheHitStop) {
    for (bool kissed : {false, true}) {
        SCOPED_TRACE(kissed ? "kissed" : "never kissed");
        MakeRoom();
        BossSpy& spy = Spy();
        if (kissed) {
            PlaceHeroine(200, kFloorY - 10);
            Hold(spy, BossSpy::kState_Kiss);
            for (int i = 0; i < 200 && spy.ai->stateTimer != 0; ++i) spy.Update();
            ASSERT_EQ(KindsOfferedToHer(), std::vector<uint32_t>{AttackRecord::kKind_Ramming});
        }
        // Drops the record of the kiss, so that the touch is the only attack counted below.
        heroine.ClearReceivedAttacks();
        PlaceHeroine(104, kFloorY);
        Hold(spy, BossSpy::kState_Stand);
        spy.Update();
        ASSERT_EQ(KindsOfferedToHer().size(), 1u) << "the touch lands";
        EXPECT_EQ(heroine.receivedHead->kind,
                  kissed ? AttackRecord::kKind_HairWhip : AttackRecord::kKind_EnemyContact);
        EXPECT_EQ(heroine.receivedHead->damage, BossSpy::kContactDamage);
        // Read after the update in which the touch landed. During a hit stop the count stands
        // still for the next four updates; without one it rises by 4.
        const uint32_t frames = spy.framesInState;
        for (int i = 0; i < 4; ++i) spy.Update();
        EXPECT_EQ(spy.framesInState, kissed ? frames : frames + 4);
        heroine.ClearReceivedAttacks();
        Enemies().DeleteAll();
        room->lists[kEntityList_Effects].DeleteAll();
        env.deleteQueue.DeleteAll();
    }
}

TEST_F(BossSpyTest, ThrowAimsAVatOfTheKindHerPlaceAsks) {
    struct Case {
        const char* what;
        int32_t herX, herY;
        bool facingLeft;
        uint8_t kind;
        Fixed vx, vy; // expected, within the normalising's rounding
    };
    // The vat leaves 30 px above the spy at (100, 159): from (100, 129).
    const Case cases[] = {
        {"below the aim: to the aimed place", 300, 150, false, 0, 0, 49152},
        {"above, facing right: 10 px short of her", 170, 50, false, 1, 29491, -39322},
        {"above, facing left: 10 px short of her", 30, 50, true, 1, -29491, -39322},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BossSpy& spy = Spy(100, c.facingLeft);
        PlaceHeroine(c.herX, c.herY);
        spy.aim = Px(100, 140);
        // Set by hand because ThrowChemVat is called directly here, without going through the
        // throw state.
        spy.throwHeight = FixedFromInt(c.kind == 0 ? 229 : 49);
        spy.ThrowChemVat();
        ASSERT_EQ(Objects().count, 1u);
        auto* vat = dynamic_cast<BossSpyChemVat*>(Objects().head);
        ASSERT_NE(vat, nullptr);
        EXPECT_EQ(vat->kind, c.kind);
        EXPECT_EQ(vat->position, Px(100, 129));
        EXPECT_NEAR(vat->velocity.x, c.vx, 8);
        EXPECT_NEAR(vat->velocity.y, c.vy, 8);
        Objects().DeleteAll();
        Enemies().DeleteAll();
    }
}

TEST_F(BossSpyTest, TheThrowRaisesItsEntryAndLetsTheVatGoAtTheMarker) {
    BossSpy& spy = Spy();
    PlaceHeroine(200, 100);
    SweepAll();
    Hold(spy, BossSpy::kState_Throw);
    spy.Update();
    EXPECT_EQ(RaisedPlace(), BossSpy::kThrowPlace);
    EXPECT_TRUE(spy.vulnerable);
    int thrownAt = -1;
    for (int i = 1; i < 200 && spy.ai->stateTimer != 0; ++i) {
        spy.Update();
        if (thrownAt < 0 && Objects().count > 0) thrownAt = i;
        // The entry update ran before this loop, so i counts the updates after it. The boss must
        // be closed to hits once the throw's end frame is past.
        if (i == int(BossSpy::kThrowEndFrame) + 1) {
            EXPECT_FALSE(spy.vulnerable);
        }
    }
    EXPECT_EQ(Objects().count, 1u) << "one vat per throw";
    EXPECT_GT(thrownAt, 80) << "after the fifteenth frame of the clip";
}

class BossSpyDefeatTest : public BossSpyTest {
protected:
    void TearDown() override {
        BossSpyTest::TearDown();
        // This also runs after the timed award case has shut the table down itself, so a second
        // Shutdown has to be harmless.
        AchievementTable::Shutdown();
    }
    // A spy beaten by a hit in the aim state, run into the hopping state; the states it went through.
    std::vector<uint8_t> BeatIntoHops(BossSpy& spy, int limit = 3000) {
        // Low enough for the single hit of 50 below to beat it, whatever band the fight had
        // reached.
        spy.health = 10;
        Hold(spy, BossSpy::kState_Aim);
        spy.Update();
        EXPECT_TRUE(Hit(spy, 50));
        std::vector<uint8_t> states;
        for (int i = 0; i < limit && spy.state != BossSpy::kState_Hop; ++i) {
            spy.Update();
            // A run of frames in one state is recorded once. The aim is missing from the result
            // because the first update after the hit has already left it, and the hopping state
            // comes last because reaching it ends the loop.
            if (states.empty() || states.back() != spy.state) states.push_back(spy.state);
        }
        spy.Update(); // the hops begin
        return states;
    }
};

TEST_F(BossSpyDefeatTest, BeatenItBurstsShedsItsCostumeAndOnlyTheHopperTakesTheLastHit) {
    BossSpy& spy = Spy();
    PlaceHeroine(250, kFloorY);
    const std::vector<uint8_t> states = BeatIntoHops(spy);
    EXPECT_EQ(spy.health, 0);
    const std::vector<uint8_t> expected = {BossSpy::kState_FinalTeleport, BossSpy::kState_Reappear,
                                           BossSpy::kState_Burst,         BossSpy::kState_Stand,
                                           BossSpy::kState_ShedCostume,   BossSpy::kState_Hop};
    EXPECT_EQ(states, expected);
    EXPECT_EQ(Gems(), 0);
    EXPECT_EQ(spy.costume, nullptr) << "the hopper took the costume's place";
    EXPECT_EQ(spy.lastPlace, BossSpy::kFinalPlace);

    // Hits in the other states after the defeat do nothing, however open it is.
    for (uint8_t state : {BossSpy::kState_Aim, BossSpy::kState_Stand, BossSpy::kState_Throw}) {
        Hold(spy, state);
        spy.Update();
        // Forced open, so that the hit is accepted and the lack of any effect comes from the state
        // and not from a refused hit.
        spy.vulnerable = 1;
        ASSERT_TRUE(Hit(spy, 5));
        spy.Update();
        EXPECT_EQ(spy.state, state);
        EXPECT_EQ(Gems(), 0);
    }
    // The loop above left it in the throw, so it is put back into the one state whose hit finishes
    // it.
    Hold(spy, BossSpy::kState_Hop);
    spy.Update();
    sounds.Take({});
    ASSERT_TRUE(Hit(spy, 1));
    spy.Update();
    EXPECT_EQ(spy.state, BossSpy::kState_KnockedOut);
    EXPECT_EQ(spy.velocity.x, -BossSpy::kLastHitPushX) << "away from her";
    EXPECT_EQ(Played({BossSpy::kSound_LastHit}), std::vector<int32_t>{BossSpy::kSound_LastHit});
    EXPECT_EQ(Gems(), 1);
    // A further hit while it is being knocked off. Whether it is accepted does not matter; the gem
    // count below must stay at one.
    Hit(spy, 1);
    const int frames = Frames(spy, 400);
    EXPECT_LT(frames, 400);
    EXPECT_TRUE(Gone(spy)) << "knocked off, it goes";
    EXPECT_EQ(Gems(), 1) << "one gem";
    EXPECT_EQ(Played({BossSpy::kSound_KnockedOut}), std::vector<int32_t>{BossSpy::kSound_KnockedOut});
}

TEST_F(BossSpyDefeatTest, AnyKillingHitBeatsItIntoTheDefeatPlanNotTheDeathState) {
    struct Case {
        uint16_t health, damage;
    };
    // Covers an exact kill, one point too many, a huge excess and a single blow from full health.
    // Health has to stop at 0: 10 hit by 11 must not wrap round to a large number.
    const Case cases[] = {{10, 10}, {10, 11}, {1, 200}, {160, 160}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.health << " hit by " << c.damage);
        BossSpy& spy = Spy();
        spy.health = c.health;
        // A hit that leaves health over would make a throwing boss flinch, so starting here shows
        // that the killing hit takes precedence.
        Hold(spy, BossSpy::kState_Throw);
        spy.Update();
        ASSERT_TRUE(Hit(spy, c.damage));
        spy.Update();
        EXPECT_EQ(spy.health, 0);
        EXPECT_EQ(spy.ai->mode, BossSpyAi::kMode_Beaten);
        EXPECT_EQ(spy.state, BossSpy::kState_FinalTeleport) << "the defeat plan: no flinch, no death state";
        EXPECT_EQ(Gems(), 0);
        Enemies().DeleteAll();
        env.deleteQueue.DeleteAll();
    }
}

TEST_F(BossSpyDefeatTest, TheShedCostumeStandsApartUntilTheHopsBeginAndIsOnlyQueued) {
    BossSpy& spy = Spy(100, true);
    PlaceHeroine(20, kFloorY);
    // The steps of BeatIntoHops are repeated here because the costume exists only before the hops,
    // and that helper runs past it.
    spy.health = 10;
    Hold(spy, BossSpy::kState_Aim);
    spy.Update();
    ASSERT_TRUE(Hit(spy, 50));
    for (int i = 0; i < 3000 && spy.state != BossSpy::kState_ShedCostume; ++i) spy.Update();
    ASSERT_EQ(spy.state, BossSpy::kState_ShedCostume);
    spy.Update();
    ASSERT_NE(spy.costume, nullptr);
    // The boss clears its own pointer when the hops begin, so the costume is kept here to be
    // looked at afterwards.
    GameEntity* shed = spy.costume;
    EXPECT_EQ(shed->position, FixedVec2(spy.position.x - FixedFromInt(6), spy.position.y - FixedFromInt(36)));
    EXPECT_TRUE(shed->flags & Entity2D::kFlag_FlipX);
    EXPECT_TRUE(shed->flags & Entity2D::kFlag_Persistent);
    EXPECT_EQ(shed->ownerList, &Enemies());
    const FixedVec2 at = shed->position;
    for (int i = 0; i < 3000 && spy.state != BossSpy::kState_Hop; ++i) spy.Update();
    spy.Update();
    EXPECT_EQ(spy.costume, nullptr);
    // Reading it is still valid because the delete queue has not been emptied yet.
    EXPECT_TRUE(Gone(*shed)) << "queued, not deleted";
    EXPECT_LE(spy.position.y, at.y + FixedFromInt(1)) << "it starts where the costume stood";
}

TEST_F(BossSpyDefeatTest, HopsTwiceStraightUpThenTowardHerTurningOneHopLate) {
    BossSpy& spy = Spy();
    PlaceHeroine(250, kFloorY);
    BeatIntoHops(spy);
    ASSERT_EQ(spy.state, BossSpy::kState_Hop);
    struct Takeoff {
        Fixed vx, vy;
    };
    std::vector<Takeoff> takeoffs;
    Fixed lastVy = spy.velocity.y;
    for (int i = 0; i < 1500 && takeoffs.size() < 3; ++i) {
        spy.Update();
        // A takeoff is the frame on which vertical speed turns from zero or falling to rising, as
        // y grows downward. The later frames of the same rise are not counted.
        if (spy.velocity.y < 0 && lastVy >= 0) takeoffs.push_back({spy.velocity.x, spy.velocity.y});
        lastVy = spy.velocity.y;
    }
    ASSERT_EQ(takeoffs.size(), 3u);
    EXPECT_EQ(takeoffs[0].vy, -2 * kFixedOne);
    EXPECT_EQ(takeoffs[0].vx, 0);
    EXPECT_EQ(takeoffs[1].vy, -kFixedOne);
    EXPECT_EQ(takeoffs[1].vx, 0);
    EXPECT_EQ(takeoffs[2].vy, BossSpy::kHopRise);
    EXPECT_EQ(takeoffs[2].vx, BossSpy::kHopStep) << "facing her: toward her at once";

    // She goes round to its left: one more hop facing right, then it turns.
    PlaceHeroine(FixedToInt(spy.position.x) - 100, kFloorY);
    std::vector<bool> facingLeftAtTakeoff;
    // lastVy carries over from the first loop, so the hop already in the air is not counted as a
    // new takeoff.
    for (int i = 0; i < 1500 && facingLeftAtTakeoff.size() < 3; ++i) {
        spy.Update();
        if (spy.velocity.y < 0 && lastVy >= 0) facingLeftAtTakeoff.push_back(spy.flags & Entity2D::kFlag_FlipX);
        lastVy = spy.velocity.y;
    }
    EXPECT_EQ(facingLeftAtTakeoff, (std::vector<bool>{false, true, true}));
}

TEST_F(BossSpyDefeatTest, TheLastHitAwardsTheTimedAchievementOnlyInsideItsWindow) {
    struct Case {
        int64_t progress;
        bool awarded;
    };
    // The window is closed at both ends: 0 down to -1079 awards, while -1080 and 1 do not. The
    // last case needs more than 32 bits, so the upper half of the stored value matters too.
    const Case cases[] = {{0, true}, {-1, true}, {-1079, true}, {-1080, false}, {1, false}, {-5000000000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        AchievementTable::Init(nullptr, 0);
        AchievementRecord* record = GetAchievementRecord(BossSpy::kAchievement);
        ASSERT_NE(record, nullptr);
        // The signed 64-bit value is stored as two 32-bit halves, low half first. For example, -1
        // fills both with 0xFFFFFFFF, while 1 gives 1 and 0.
        record->progress[0] = uint32_t(uint64_t(c.progress));
        record->progress[1] = uint32_t(uint64_t(c.progress) >> 32);
        BossSpy& spy = Spy();
        PlaceHeroine(250, kFloorY);
        // With health at 0 and the hopping state held, the whole defeat sequence is skipped and
        // the next accepted hit is the last one.
        spy.health = 0;
        Hold(spy, BossSpy::kState_Hop);
        spy.Update();
        spy.vulnerable = 1;
        ASSERT_TRUE(Hit(spy, 1));
        spy.Update();
        ASSERT_EQ(spy.state, BossSpy::kState_KnockedOut);
        EXPECT_EQ((record->flags & AchievementRecord::kFlag_Completed) != 0, c.awarded);
        EXPECT_EQ(record->percent == 100.0f, c.awarded);
        AchievementTable::Shutdown();
        Enemies().DeleteAll();
        Objects().DeleteAll();
    }
}

TEST_F(BossSpyTest, TheScriptStartsTheFight) {
    BossSpy& spy = Spy(100, false, 9);
    // Undoes the mode set by Spy(), since the script's order is meant for a boss that is still
    // waiting.
    spy.ai->mode = BossSpyAi::kMode_Waiting;
    spy.Update();
    EXPECT_EQ(spy.state, BossSpy::kState_Wait);
    ScriptEvent start;
    start.type = kScriptEvent_SetState;
    start.state = BossSpy::kState_StartFight;
    // Posted under 9, the script id given to this boss at its spawn, which is how the order finds
    // it.
    ASSERT_TRUE(start.PostTo(env.flags, 9));
    env.flags.Sweep();
    spy.Update();
    spy.Update();
    EXPECT_EQ(spy.ai->mode, BossSpyAi::kMode_Band1);
    EXPECT_EQ(spy.state, BossSpy::kState_Aim) << "the first plan opens with the aim";
    // The full aim time of the first band, as in the band plans, so the aim has only just begun.
    EXPECT_EQ(spy.ai->stateTimer, 120);
}

TEST_F(BossSpyTest, GoingItHandsItsBurstOverAndQueuesItsCostume) {
    BossSpy& spy = Spy();
    // The costume is given the address of the boss's own pointer, which stops being valid when the
    // boss is deleted below. The boss must therefore cut that link as it goes.
    auto* costume = new HeldBurst<GameEntity>(&spy.costume, &env, room.get(), 0, 0, nullptr);
    Enemies().Append(costume);
    PopcornExplosion* burst = spy.burst;
    ASSERT_NE(burst, nullptr);
    // Taken out of the list before deletion, so that the list does not keep a link to freed
    // memory. Only the burst and costume pointers saved above may be used after that.
    Enemies().Remove(&spy);
    delete &spy;
    // The burst is left to finish alone: with rate 0 and a count of 0 it emits nothing more, and
    // it removes itself because no boss is left to do so.
    EXPECT_EQ(burst->selfDelete, 1);
    EXPECT_EQ(burst->particles->rate, 0);
    EXPECT_EQ(burst->particles->emissionMode, Particles2D::kEmit_Count);
    EXPECT_EQ(burst->particles->emissionCount, 0u);
    EXPECT_TRUE(Gone(*costume));
    env.deleteQueue.DeleteAll(); // the costume goes without touching the spy
}

} // namespace
