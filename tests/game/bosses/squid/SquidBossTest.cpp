// The squid fight: the boss's planning never repeats a pick and eats every fifth plan, a call wave posts
// nine mini squids to the spawners it may use, only a kill by lightning alone earns the achievement, the
// chosen room part alone answers the boss, and spawners place mini squids by the value they get.
#include "game/bosses/squid/SquidBoss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "game/core/RoomFlagTable.h"
#include "game/bosses/squid/SquidBossRoom.h"
#include "game/progress/AchievementTable.h"
#include "tests/game/enemies/EnemyTestWorld.h"

namespace {

using namespace enemy_test;

// Gives each test a fresh room, registered sheets and an empty achievement table. Tests then drive
// the actors by hand, through forced states, flag posts and hit records, one frame at a time.
class SquidBossTest : public EnemyWorld {
protected:
    void SetUp() override {
        EnemyWorld::SetUp();
        Register("boss_squid.anm", BoxedSheet(60));
        Register("mini_squid.anm", BoxedSheet(22));
        Register("tastymeal.an4", BoxedSheet(9));
        RegisterScene("master_boss_palette_2.scn");
        // The table is reached through static calls, so it outlives a single test. It is set up
        // here and shut down in TearDown so that no award carries over.
        AchievementTable::Init(nullptr, 0);
        MakeRoom();
        RemoveHeroine();
    }
    void TearDown() override {
        EnemyWorld::TearDown();
        AchievementTable::Shutdown();
    }
    // The boss runs state for frames from now on.
    static void Force(SquidBoss& boss, uint8_t state, uint16_t frames) {
        // The queue is cleared first so the pushed command is next in line. Zeroing the timer lets
        // the boss take it up at its next Update; nothing switches inside this helper.
        boss.ai->queue.Clear();
        boss.ai->queue.Push(AiCommand::kRunState, state, frames);
        boss.ai->stateTimer = 0;
    }
    // One frame of the boss and the room actors, then the room flag sweep.
    void Step(SquidBoss* boss, std::initializer_list<GameEntity*> others = {}) {
        if (boss) boss->Update();
        for (GameEntity* e : others) e->Update();
        // The sweep comes last: a flag posted during the updates becomes visible only after it,
        // and stays so for one frame. A test can therefore read this frame's posts right after
        // Step, while the actors meet them in the next one.
        env.flags.Sweep();
    }
    // Walks the ring from the read index to the write index, wrapping at kSize, and consumes
    // nothing. Equal indices give an empty list. Only the value is kept, whatever the kind of
    // command.
    static std::vector<uint16_t> QueuedStates(const AiBehaviorBase& ai) {
        std::vector<uint16_t> states;
        for (uint16_t i = ai.queue.readIndex; i != ai.queue.writeIndex;
             i = uint16_t((i + 1) % AiCommandQueue::kSize))
            states.push_back(ai.queue.commands[i].value);
        return states;
    }
    // A missing record counts as not awarded, so the pointer is tested before its flags.
    static bool Awarded() {
        const AchievementRecord* record = GetAchievementRecord(SquidBoss::kLightningOnlyAchievement);
        return record && (record->flags & AchievementRecord::kFlag_Completed) != 0;
    }
    // Builds the level record an actor is constructed from, with the id in params[1] and every
    // field not set here zero.
    static LevelObjectRecord ActorRecord(uint16_t type, uint8_t id, int16_t x, int16_t y) {
        LevelObjectRecord r{};
        r.type = type;
        r.params[1] = id;
        r.x = x, r.y = y;
        return r;
    }
};

TEST_F(SquidBossTest, PlansNeverRepeatAPickAndEatAtLeastEveryFifthPlan) {
    SquidBoss& boss = Spawn<SquidBoss>(100, 159);
    SquidBossAi& ai = *boss.squidAi;
    // The starting pick of 4 matches none of the picks 0 to 2, so the first plan may draw any of
    // them.
    EXPECT_EQ(ai.lastPick, 4);
    EXPECT_EQ(QueuedStates(ai), (std::vector<uint16_t>{SquidBoss::kState_Float}));
    ai.mode = SquidBossAi::kMode_Fight;
    std::array<int, 3> picks{};
    int sinceMeal = 0, meals = 0;
    uint8_t previous = ai.lastPick;
    for (int plan = 0; plan < 400; ++plan) {
        SCOPED_TRACE(plan);
        ai.PlanCommands();
        // Stops the test on failure, because lastPick indexes two arrays of three below.
        ASSERT_LT(ai.lastPick, 3);
        EXPECT_NE(ai.lastPick, previous);
        previous = ai.lastPick;
        // Plans that eat are tallied too: they still draw a pick, and it must still differ from
        // the one before.
        ++picks[ai.lastPick];
        const std::vector<uint16_t> states = QueuedStates(ai);
        ASSERT_GE(states.size(), 2u);
        // Each plan starts afresh with the idle moment.
        EXPECT_EQ(states[0], EnemyBase::kState_Idle);
        const bool eats = states[1] == SquidBoss::kState_Eat;
        if (eats) {
            ++meals;
            sinceMeal = 0;
            // The 13 entries include the idle moment and the meal itself, which leaves 11 for the
            // charges and what goes with them.
            EXPECT_EQ(states.size(), 13u) << "the meal and its five charges";
            continue;
        }
        ++sinceMeal;
        // With five plans to a meal the counter may reach 4; a fifth plan in a row without eating
        // would bring it to 5 and fail.
        EXPECT_LT(sinceMeal, int(SquidBossAi::kPlansPerMeal)) << "a fifth plan must eat";
        const uint16_t expected[] = {SquidBoss::kState_CallMiniSquids, SquidBoss::kState_WindUp,
                                     SquidBoss::kState_Warn};
        // Pick 0 calls mini squids, 1 winds up and 2 warns. This holds only for plans without a
        // meal, since a meal takes the same place in the queue.
        EXPECT_EQ(states[1], expected[ai.lastPick]);
    }
    // An even spread of 400 plans would give about 133 each, so 60 is a loose floor that only
    // catches a neglected pick.
    for (int n : picks) EXPECT_GT(n, 60);
    // One meal in five plans makes at least 80. More are allowed, because a meal may come early.
    EXPECT_GE(meals, 400 / 5);
    ai.mode = SquidBossAi::kMode_Beaten;
    ai.PlanCommands();
    // Once beaten, the leap comes first, without the idle moment that starts a fighting plan.
    EXPECT_EQ(QueuedStates(ai).front(), SquidBoss::kState_LeapOff);
}

// Over many waves: nine posts, at most two per spawner, never the excluded one, no value twice per
// spawner; the wave ends on the ninth post and leaves its tables cleared.
TEST_F(SquidBossTest, ACallWavePostsNineMiniSquidsToTheAllowedSpawners) {
    for (unsigned seed : {1u, 2u, 3u, 99u, 4711u, 65535u}) {
        SCOPED_TRACE(seed);
        // Fixed seeds make the random draws repeatable, so a failing wave can be run again from
        // the seed in the trace.
        GameSrand(seed);
        SquidBoss& boss = Spawn<SquidBoss>(100, 159);
        Step(&boss);
        Force(boss, SquidBoss::kState_CallMiniSquids, 1000);
        // Flag ids run from 1 to 8, so entry 0 of both arrays stays unused.
        std::array<int, 9> perSlot{};
        std::array<std::set<uint8_t>, 9> values{};
        int posts = 0, frames = 0;
        // The state is tested after the step because the forced state is entered only during the
        // first one. The limit of 400 ends the loop if the wave never does.
        do {
            Step(&boss);
            ++frames;
            for (uint32_t id = 1; id <= SquidBoss::kSpawners; ++id)
                if (const RoomFlag* call = env.flags.GetVisible(SquidBoss::kBank_Requests, id)) {
                    ++posts;
                    ++perSlot[id];
                    EXPECT_TRUE(values[id].insert(call->Value()).second) << "value sent twice to " << id;
                    EXPECT_LT(call->Value(), 4);
                }
        } while (boss.state == SquidBoss::kState_CallMiniSquids && frames < 400);
        EXPECT_EQ(posts, 9);
        // Frame 0 runs twice (the switch and the entry), the posts from frame 1 on 15 frames apart, the
        // wave ends on the ninth and the next frame moves on.
        const int ninthPost = 2 + 8 * 15 + 1;
        // Steps 1 and 2 both run frame 0, step 3 makes the first post, and eight gaps of 15 put
        // the ninth at step 123. The loop leaves at step 124, when the state has changed.
        EXPECT_EQ(frames, ninthPost + 1);
        // excludedSpawner counts from 0 while flag ids count from 1, hence the added one.
        EXPECT_EQ(perSlot[boss.excludedSpawner + 1u], 0);
        // Seven allowed spawners with two calls each offer 14 places, so nine posts fit however
        // they are drawn.
        for (int n : perSlot) EXPECT_LE(n, 2);
        EXPECT_EQ(boss.callsMade, 0);
        for (uint8_t n : boss.callsPerSpawner) EXPECT_EQ(n, 0);
        for (uint8_t bits : boss.valuesPerSpawner) EXPECT_EQ(bits, 0);
        // Deletes the boss, so the reference must not be used past this point. The next seed
        // spawns its own.
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

// With one spawner and one value left, the call always lands there, however the draws fall.
TEST_F(SquidBossTest, AnUnluckyCallTakesTheFirstFreeSpawnerAndValue) {
    // Tries the first, a middle and the last slot, so a search that misses either end of the range
    // is caught.
    for (uint8_t freeSlot : {uint8_t(0), uint8_t(5), uint8_t(7)}) {
        SCOPED_TRACE(int(freeSlot));
        SquidBoss& boss = Spawn<SquidBoss>(100, 159);
        // The excluded spawner must not be the free one, or no place would be left for the call.
        boss.excludedSpawner = freeSlot == 0 ? 1 : 0;
        for (uint8_t s = 0; s < SquidBoss::kSpawners; ++s) boss.callsPerSpawner[s] = 2;
        // Two calls fill a spawner, so a count of 1 leaves room for exactly one more.
        boss.callsPerSpawner[freeSlot] = 1;
        // Bits 0, 1 and 3 mark values already sent, which leaves value 2 as the only answer.
        boss.valuesPerSpawner[freeSlot] = 0b1011;
        boss.CallMiniSquidSurely();
        env.flags.Sweep();
        const RoomFlag* call = env.flags.GetVisible(SquidBoss::kBank_Requests, freeSlot + 1u);
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->Value(), 2);
        EXPECT_EQ(boss.callsMade, 1);
        EXPECT_EQ(boss.callsPerSpawner[freeSlot], 2);
        // Retires this pass's request so it cannot be taken for the next pass's call.
        env.flags.Sweep();
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

TEST_F(SquidBossTest, OnlyALightningOnlyKillEarnsTheAchievement) {
    constexpr uint8_t kWhip = AttackRecord::kKind_HairWhip, kBolt = AttackRecord::kKind_Lightning;
    struct Hit {
        uint8_t state;
        uint8_t kind;
        uint16_t damage;
    };
    // The hits that count add up to 150, 121, 120 and 120, and each sum is enough to bring health
    // to 0. In the second case lightning strikes the last blow, yet the single point of whip
    // damage forfeits the award; in the last case 600 points of ignored whip damage do not.
    struct Case {
        const char* what;
        std::vector<Hit> hits;
        bool awarded;
    } const cases[] = {
        {"lightning alone", {{2, kBolt, 50}, {22, kBolt, 50}, {2, kBolt, 50}}, true},
        {"one whip first", {{2, kWhip, 1}, {2, kBolt, 60}, {2, kBolt, 60}}, false},
        {"a whip kills", {{2, kBolt, 100}, {27, kWhip, 20}}, false},
        {"whips while leaping, charging, surfacing",
         {{SquidBoss::kState_Leap, kWhip, 200},
          {SquidBoss::kState_Charge, kWhip, 200},
          {SquidBoss::kState_Surface, kWhip, 200},
          {2, kBolt, 120}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The table is renewed for each case, or the award from the first one would still be set
        // in the second.
        AchievementTable::Shutdown();
        AchievementTable::Init(nullptr, 0);
        SquidBoss& boss = Spawn<SquidBoss>(100, 159);
        for (const Hit& h : c.hits) {
            // The state is written directly and no Update runs, so TakeHit alone decides whether
            // this state lets the hit through.
            boss.state = h.state;
            const uint16_t before = boss.health;
            AttackRecord record(h.kind, h.damage, 0, 0, 0, 0, 0, 1, 0, 0, 1);
            boss.TakeHit(record);
            const bool ignored = h.state == SquidBoss::kState_Leap || h.state == SquidBoss::kState_Charge ||
                                 h.state == SquidBoss::kState_Surface;
            // Health stops at 0 instead of wrapping below it: 20 left and a hit of 50 give 0.
            const int expected = ignored ? before : (before > h.damage ? before - h.damage : 0);
            EXPECT_EQ(boss.health, expected);
        }
        EXPECT_EQ(boss.health, 0);
        // The last hit itself switches the mode, before another plan or frame.
        EXPECT_EQ(boss.squidAi->mode, SquidBossAi::kMode_Beaten);
        EXPECT_EQ(Awarded(), c.awarded);
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

// The warning lights the parts in turn by facing; the submerging boss picks one and surfaces where that
// one alone answered.
TEST_F(SquidBossTest, TheWarningLightsPartsInTurnAndOnlyTheChosenOneAnswers) {
    for (bool facingLeft : {false, true}) {
        SCOPED_TRACE(facingLeft);
        SquidBoss& boss = Spawn<SquidBoss>(100, 159, facingLeft);
        std::vector<SquidBossRoomPart*> parts;
        std::vector<GameEntity*> actors;
        // Each part stands at 20 times its id, x 220 to 280, so the x of an answer tells which
        // part sent it.
        for (uint8_t id = 11; id <= 14; ++id) {
            auto* part =
                new SquidBossRoomPart(&env, room.get(), ActorRecord(11, id, int16_t(20 * id), 60), nullptr);
            room->lists[kEntityList_Enemies].Append(part);
            parts.push_back(part);
            actors.push_back(part);
        }
        // Same actor type, but its id lies outside 11 to 14, so neither the warning nor the choice
        // may reach it.
        SquidBossRoomPart& bystander =
            *new SquidBossRoomPart(&env, room.get(), ActorRecord(11, 9, 10, 60), nullptr);
        room->lists[kEntityList_Enemies].Append(&bystander);
        actors.push_back(&bystander);
        auto step = [&] {
            boss.Update();
            for (GameEntity* a : actors) a->Update();
            env.flags.Sweep();
        };
        step();
        Force(boss, SquidBoss::kState_Warn, 80);
        // Notes each part only the first time it is seen lit, so the list holds the order of
        // lighting and not its length.
        std::vector<uint8_t> litOrder;
        for (int f = 0; f < 80 && boss.state != SquidBoss::kState_Submerge; ++f) {
            step();
            for (SquidBossRoomPart* p : parts)
                if (p->display == SquidBossRoomPart::kDisplay_Warning &&
                    std::find(litOrder.begin(), litOrder.end(), p->partId) == litOrder.end())
                    litOrder.push_back(p->partId);
        }
        EXPECT_EQ(litOrder, facingLeft ? (std::vector<uint8_t>{14, 13, 12, 11})
                                       : (std::vector<uint8_t>{11, 12, 13, 14}));
        Force(boss, SquidBoss::kState_Submerge, 60);
        std::vector<int> answers;
        // Request and answer each need a sweep before the other side can see them, so the exchange
        // takes several frames. Six leave room for it and would also show a second answer.
        for (int f = 0; f < 6; ++f) {
            step();
            if (const RoomFlag* answer =
                    env.flags.GetVisible(SquidBoss::kBank_Points, SquidBoss::kEntry_SurfaceHere))
                answers.push_back(FixedToInt(answer->Bank1Point().x));
        }
        // Exactly one answer, visible for one frame. The check also guards the reads of answers[0]
        // below.
        ASSERT_EQ(answers.size(), 1u);
        int chosen = 0;
        for (SquidBossRoomPart* p : parts) chosen += p->display == SquidBossRoomPart::kDisplay_Chosen;
        EXPECT_EQ(chosen, 1);
        // The bystander at x 10 would fail here. An answer at 260 gives id 13, which is parts[2].
        EXPECT_EQ(answers[0] % 20, 0);
        EXPECT_EQ(FixedToInt(boss.surfacePoint.x), answers[0]);
        const uint8_t id = uint8_t(answers[0] / 20);
        EXPECT_EQ(parts[id - 11u]->display, SquidBossRoomPart::kDisplay_Chosen);
        EXPECT_EQ(bystander.display, SquidBossRoomPart::kDisplay_Hidden);
        // Surfacing hides them all.
        Force(boss, SquidBoss::kState_Surface, 1);
        step();
        // The second step is for the parts: what the boss posts while surfacing reaches them a
        // frame later.
        step();
        for (SquidBossRoomPart* p : parts) EXPECT_EQ(p->display, SquidBossRoomPart::kDisplay_Hidden);
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

TEST_F(SquidBossTest, ASpawnerPlacesOneMiniSquidTwentyFivePixelsLowerPerValue) {
    auto& spawner = *new MiniSquidSpawner(&env, room.get(), ActorRecord(124, 3, 80, 40), nullptr);
    // The spawner goes into the effects list, so the enemies list holds nothing but what it
    // places, and it survives the DeleteAll at the end of each pass.
    room->lists[kEntityList_Effects].Append(&spawner);
    EntityList2D& enemies = room->lists[kEntityList_Enemies];
    for (uint8_t v = 0; v < 4; ++v) {
        SCOPED_TRACE(int(v));
        env.flags.PostValue(0, 4, v); // another spawner's entry
        env.flags.PostValue(0, 3, v);
        env.flags.Sweep();
        spawner.Update();
        env.flags.Sweep();
        spawner.Update(); // the post was one frame's: still one
        env.flags.Sweep();
        ASSERT_EQ(enemies.count, 1);
        auto* mini = dynamic_cast<MiniSquid*>(enemies.head);
        ASSERT_NE(mini, nullptr);
        EXPECT_EQ(FixedToInt(mini->position.x), 80);
        // For the values 0 to 3 the heights are 40, 65, 90 and 115.
        EXPECT_EQ(FixedToInt(mini->position.y), 40 + 25 * v);
        EXPECT_EQ(mini->state, MiniSquid::kState_Wait);
        enemies.DeleteAll();
    }
}

// Waiting, a mini squid shrugs off her hits; the boss's landing blows it away, from the side it lands.
TEST_F(SquidBossTest, AWaitingMiniSquidFeelsOnlyTheLanding) {
    auto* mini = new MiniSquid(&env, room.get(), ActorRecord(0, 0, 100, 100));
    room->lists[kEntityList_Enemies].Append(mini);
    Step(nullptr, {mini});
    ASSERT_EQ(mini->state, MiniSquid::kState_Wait);
    Hit(*mini, 5, AttackRecord::kKind_HairWhip);
    Step(nullptr, {mini});
    EXPECT_EQ(mini->state, MiniSquid::kState_Wait);
    EXPECT_EQ(mini->ai->mode, MiniSquidAi::kMode_Patrol);
    EXPECT_EQ(mini->velocity.y, 0);
    // The landing is at x 160 and the mini squid at x 100, so the blow must push it left.
    env.flags.PostBank1(SquidBoss::kEntry_Landed, FixedVec2{FixedFromInt(160), FixedFromInt(159)});
    env.flags.Sweep();
    Step(nullptr, {mini});
    EXPECT_EQ(mini->ai->mode, MiniSquidAi::kMode_Struck);
    EXPECT_LT(mini->velocity.x, 0) << "the boss landed right of it";
    EXPECT_EQ(mini->tileProbe.filter.value, 0u);
    Step(nullptr, {mini});
    // The mode changes in the frame of the landing, the state only in the next.
    EXPECT_EQ(mini->state, EnemyBase::kState_Dead);
}

} // namespace

namespace {

// The script pings the boss through its defeat: no answer while it leaps off or falls back.
TEST_F(SquidBossTest, PingsGoUnansweredWhileItLeapsOffOrFallsBack) {
    constexpr uint8_t kId = 5;
    constexpr uint32_t kMailBank = 2, kReplyBank = 3;
    struct Case {
        uint8_t state;
        bool answered;
    } const cases[] = {{EnemyBase::kState_Idle, true},
                       {SquidBoss::kState_Charge, true},
                       {SquidBoss::kState_LeapOff, false},
                       {SquidBoss::kState_FallBack, false},
                       {SquidBoss::kState_Quake, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        SquidBoss& boss = Spawn<SquidBoss>(100, 159, false, kId);
        Step(&boss);
        // Both fields are set alike so the state does not look newly entered, and the long timer
        // keeps it from running out before the ping is read.
        boss.state = boss.enteredState = c.state;
        boss.ai->stateTimer = 60000;
        env.flags.Post(kMailBank, kId, EnemyBase::kActor_Ping, 0);
        env.flags.Sweep();
        // The boss reads the ping during this step, and the sweep at its end makes a reply visible
        // to the check below.
        Step(&boss);
        EXPECT_EQ(env.flags.GetVisible(kReplyBank, kId) != nullptr, c.answered);
        env.flags.Sweep();
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

// A dive whose room part never answers (it was not built) surfaces where it went down.
TEST_F(SquidBossTest, AnUnansweredDiveSurfacesWhereItWentDown) {
    // Spawned at x 300 so that the last check, x above 200, would notice a fallback to the room's
    // origin.
    SquidBoss& boss = Spawn<SquidBoss>(300, 159, false, 5);
    Step(&boss);
    // A copy taken before the dive, because the boss's own position may change during it.
    const FixedVec2 before = boss.position;
    Force(boss, SquidBoss::kState_Submerge, 6);
    for (int f = 0; f < 6; ++f) Step(&boss);
    Force(boss, SquidBoss::kState_Surface, 1);
    Step(&boss);
    Step(&boss);
    EXPECT_EQ(FixedToInt(boss.surfacePoint.x), FixedToInt(before.x));
    EXPECT_EQ(FixedToInt(boss.surfacePoint.y), FixedToInt(before.y));
    EXPECT_GT(FixedToInt(boss.position.x), 200);
    room->lists[kEntityList_Enemies].DeleteAll();
}

} // namespace
