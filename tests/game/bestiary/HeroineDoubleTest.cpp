// The double: its jumps, its picks in both phases, the phase change, the kill, the award it withholds
// after a drink, its bubbles and its dust.
#include "game/bosses/double/HeroineDouble.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/core/PlayerGlobals.h"
#include "game/core/ScriptEvent.h"
#include "game/effects/PopcornExplosion.h"
#include "game/effects/HeldBurst.h"
#include "game/effects/LandingDust.h"
#include "game/bestiary/Enemies.h"
#include "game/bosses/double/HeroineDoubleAi.h"
#include "game/player/PlayerBubble.h"
#include "game/progress/AchievementTable.h"
#include "tests/game/enemies/EnemyTestWorld.h"

namespace {

using namespace enemy_test;

class HeroineDoubleTest : public EnemyWorld {
protected:
    void SetUp() override {
        EnemyWorld::SetUp();
        Register("tavinka.anm", BoxedSheet(594));
        Register("player_bubble.anm", BoxedSheet(4));
        Register("landing_dust.anm", BoxedSheet(4));
        AchievementTable::Init(nullptr, 0);
        MakeRoom();
    }
    void TearDown() override {
        EnemyWorld::TearDown();
        AchievementTable::Shutdown();
    }
    HeroineDouble& Double() { return Spawn<HeroineDouble>(100, 159); }
    // A hit applied at once.
    static void Strike(HeroineDouble& d, uint16_t damage) {
        AttackRecord record(AttackRecord::kKind_PikeBall, damage, 0, 0, 0, 0, 0, 1, 0, 0, 1);
        d.TakeHit(record);
    }
    static std::vector<uint16_t> QueuedStates(const HeroineDoubleAi& ai) {
        std::vector<uint16_t> states;
        for (uint16_t i = ai.queue.readIndex; i != ai.queue.writeIndex; i = uint16_t((i + 1) % AiCommandQueue::kSize))
            states.push_back(ai.queue.commands[i].value);
        return states;
    }
};

TEST_F(HeroineDoubleTest, JumpsLandOnAnEndOrTheMiddleButNeverWhereItStands) {
    struct Case {
        uint8_t from;
        uint8_t refused;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 4}, {4, 4}};
    HeroineDouble& d = Double();
    for (const Case& c : cases) {
        bool seen[5] = {};
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            SCOPED_TRACE(int(c.from));
            GameSrand(seed);
            d.perchIndex = c.from;
            d.state = HeroineDouble::kState_Jump;
            d.EnterState();
            ASSERT_EQ(d.perchIndex % 2, 0) << "only perches 0, 2 and 4";
            EXPECT_NE(d.perchIndex, c.refused);
            EXPECT_LT(d.velocity.y, 0);
            const double dx = double(HeroineDouble::kPerchX[d.perchIndex]) - HeroineDouble::kPerchX[c.from];
            EXPECT_EQ(d.velocity.x, Fixed(dx / 68.0 * 4096.0));
            seen[d.perchIndex] = true;
        }
        int targets = 0;
        for (bool s : seen) targets += s;
        EXPECT_EQ(targets, 2) << "both allowed targets are reached";
    }
}

TEST_F(HeroineDoubleTest, PicksNeverRepeatWithinThreePlansInPhaseOneAndOnlyNotAtOnceInPhaseTwo) {
    HeroineDouble& d = Double();
    HeroineDoubleAi& ai = *d.doubleAi;
    for (uint8_t mode : {HeroineDoubleAi::kMode_PhaseOne, HeroineDoubleAi::kMode_PhaseTwo}) {
        SCOPED_TRACE(int(mode));
        ai.mode = mode;
        ai.lastPick = ai.pickBefore = 0;
        std::vector<uint8_t> picks;
        for (int i = 0; i < 300; ++i) picks.push_back(ai.Pick());
        bool twoBackRepeated = false;
        for (size_t i = 1; i < picks.size(); ++i) {
            ASSERT_LT(picks[i], HeroineDoubleAi::kPicks);
            EXPECT_NE(picks[i], picks[i - 1]);
            if (i >= 2 && picks[i] == picks[i - 2]) twoBackRepeated = true;
        }
        EXPECT_EQ(twoBackRepeated, mode == HeroineDoubleAi::kMode_PhaseTwo);
    }
}

TEST_F(HeroineDoubleTest, PhaseTwoStartsOnceWhenAHitLeavesTwoHundredOrLess) {
    struct Case {
        uint16_t health;
        uint16_t damage;
        bool phaseTwo;
    };
    const Case cases[] = {{250, 50, true}, {250, 49, false}, {201, 1, true}, {400, 300, true}, {200, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        HeroineDouble& d = Double();
        d.doubleAi->mode = HeroineDoubleAi::kMode_PhaseOne;
        d.health = c.health;
        Strike(d, c.damage);
        EXPECT_EQ(d.health, c.health - c.damage);
        EXPECT_EQ(d.phaseTwo, c.phaseTwo);
        if (!c.phaseTwo) continue;
        EXPECT_EQ(d.doubleAi->mode, HeroineDoubleAi::kMode_PhaseTwo);
        EXPECT_EQ(QueuedStates(*d.doubleAi), (std::vector<uint16_t>{45, 27, 21}));
        d.doubleAi->queue.Clear();
        Strike(d, 1);
        EXPECT_TRUE(d.doubleAi->queue.Empty()) << "a later hit does not start it again";
    }
}

TEST_F(HeroineDoubleTest, TheKillSkipsTheHurtAndQueuesTheDeath) {
    for (bool duringChange : {false, true}) {
        HeroineDouble& d = Double();
        d.state = duringChange ? HeroineDouble::kState_Sparkle : HeroineDouble::kState_Stand;
        d.health = 30;
        sounds.Take({});
        Strike(d, 30);
        EXPECT_EQ(d.health, 0);
        EXPECT_EQ(d.state, duringChange ? HeroineDouble::kState_Sparkle : HeroineDouble::kState_Stand);
        EXPECT_TRUE(Played({EnemyBase::kSoundHurtEven, EnemyBase::kSoundHurtOdd}).empty());
        EXPECT_EQ(d.doubleAi->mode, HeroineDoubleAi::kMode_Dying);
        EXPECT_EQ(d.doubleAi->stateTimer, 0);
        EXPECT_EQ(d.ai->NextState(d.state), HeroineDouble::kState_Death);
        Strike(d, 5);
        EXPECT_EQ(d.health, 0) << "nothing happens at zero";
    }
}

TEST_F(HeroineDoubleTest, TheAwardIsWithheldAfterADrinkAndNeverGivenTwice) {
    BossFightRecoveryItemUsed = 1;
    HeroineDouble& first = Double();
    EXPECT_EQ(BossFightRecoveryItemUsed, 0) << "a new fight forgets the old drink";
    BossFightRecoveryItemUsed = 1;
    Strike(first, HeroineDouble::kHealth);
    EXPECT_FALSE(IsAchievementUnlocked(HeroineDouble::kAchievementNoDrink));

    HeroineDouble& second = Double();
    Strike(second, HeroineDouble::kHealth);
    ASSERT_TRUE(IsAchievementUnlocked(HeroineDouble::kAchievementNoDrink));
    const AchievementRecord* record = GetAchievementRecord(HeroineDouble::kAchievementNoDrink);
    EXPECT_EQ(record->percent, 100.0f);
    EXPECT_NE(record->flags & AchievementRecord::kFlag_Completed, 0u);
}

TEST_F(HeroineDoubleTest, BubblesLeaveAtTwentyDegreeStepsBelowTheHorizontal) {
    struct Case {
        uint32_t frame;
        double degrees;
    };
    const Case cases[] = {{0, 0}, {10, 20}, {20, 40}, {30, 60}, {40, 80}, {50, 10}};
    for (bool left : {false, true}) {
        for (uint16_t health : {uint16_t(300), uint16_t(200)}) {
            HeroineDouble& d = Double();
            d.health = health;
            d.SetFlipX(left);
            for (const Case& c : cases) {
                SCOPED_TRACE(c.frame);
                d.framesInState = c.frame;
                PlayerBubble* bubble = d.FireBubble();
                ASSERT_NE(bubble, nullptr);
                EXPECT_TRUE(bubble->hostile);
                const double vx = bubble->velocity.x, vy = bubble->velocity.y;
                EXPECT_EQ(vx < 0, left && c.degrees < 90);
                EXPECT_NEAR(std::atan2(vy, std::fabs(vx)) * 180.0 / 3.141592, c.degrees, 0.05);
                EXPECT_NEAR(std::hypot(vx, vy) / 4096.0, health > 200 ? 4.0 : 6.0, 0.01);
                EXPECT_EQ(bubble->attack.damage, health > 200 ? 1 : 2);
                EXPECT_EQ(bubble->position.x, d.position.x + FixedFromInt(left ? -5 : 5));
                EXPECT_EQ(bubble->position.y, d.position.y - FixedFromInt(10));
            }
        }
    }
}

TEST_F(HeroineDoubleTest, DustBurstIsTwentyPuffsAboutTheFeet) {
    HeroineDouble& d = Double();
    EntityList2D& effects = room->lists[kEntityList_Effects];
    const uint32_t before = effects.count;
    d.SpawnDustBurst();
    int dust = 0;
    for (Entity2D* e = effects.head; e; e = e->next) {
        auto* puff = dynamic_cast<LandingDust*>(e);
        if (!puff) continue;
        ++dust;
        const int32_t dx = FixedToInt(puff->position.x - d.position.x);
        const int32_t dy = FixedToInt(puff->position.y - d.position.y);
        EXPECT_GE(dx, -15);
        EXPECT_LE(dx, 16);
        EXPECT_GE(dy, -31);
        EXPECT_LE(dy, 0);
    }
    EXPECT_EQ(dust, 20);
    EXPECT_GE(effects.count, before + 20);
}

TEST_F(HeroineDoubleTest, ARunToTheFarEndStepsThroughTheFootstepsAndStopsThere) {
    PlaceHeroine(40, 159);
    HeroineDouble& d = Spawn<HeroineDouble>(700, 100);
    d.perchIndex = 3;
    d.doubleAi->mode = HeroineDoubleAi::kMode_Waiting;
    d.state = HeroineDouble::kState_Run;
    d.doubleAi->stateTimer = 1000;
    sounds.Take({});
    int frames = 0;
    std::vector<int32_t> steps;
    while (d.doubleAi->stateTimer != 0 && frames < 200) {
        d.Update();
        ++frames;
        for (int32_t id : Played({97, 98, 99})) steps.push_back(id);
    }
    EXPECT_EQ(d.perchIndex, 0);
    EXPECT_TRUE(d.flags & Entity2D::kFlag_FlipX);
    EXPECT_LT(std::abs(FixedToInt(d.position.x) - HeroineDouble::kPerchX[0]), 5);
    ASSERT_GE(steps.size(), 3u);
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_EQ(steps[i], 97 + (steps[i - 1] - 97 + 1) % 3);
}

TEST_F(HeroineDoubleTest, ScriptedEventsAreFollowedOnceEach) {
    struct Case {
        const char* name;
        ScriptEvent event;
        bool startFlipped;
        uint8_t state;
        bool flipped;
        bool hidden;
        bool answered;
    };
    auto ev = [](uint8_t type, uint8_t show, uint8_t facing, uint8_t state, uint16_t speed, int32_t x, int32_t y) {
        ScriptEvent e;
        e.type = type, e.show = show, e.facing = facing, e.state = state, e.speed = speed;
        e.point = FixedVec2{FixedFromInt(x), FixedFromInt(y)};
        return e;
    };
    const Case cases[] = {
        {"enter", ev(185, 0, 0, 33, 0, 0, 0), false, 33, false, false, false},
        {"set state facing", ev(195, 0, 1, 20, 0, 0, 0), false, 20, true, false, false},
        {"set state keeps facing", ev(195, 0, 0, 20, 0, 0, 0), true, 20, true, false, false},
        {"hide", ev(196, 0, 0, 5, 0, 0, 0), false, 48, false, true, false},
        {"show", ev(196, 1, 0, 5, 0, 0, 0), false, 48, false, false, false},
        {"ping", ev(218, 0, 0, 5, 0, 0, 0), false, 48, false, false, true},
        {"walk right", ev(194, 0, 0, 21, 4096, 200, 159), false, 21, false, false, false},
        {"walk right, facing set", ev(194, 0, 1, 21, 4096, 200, 159), false, 21, true, false, false},
        {"walk left", ev(194, 0, 0, 21, 4096, 20, 159), false, 21, true, false, false},
        {"arrive", ev(194, 0, 0, 21, 4096, 101, 159), false, 48, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeroineDouble& d = Spawn<HeroineDouble>(100, 159, c.startFlipped, 7);
        d.state = 48;
        if (c.name == std::string("show")) d.flags |= Entity2D::kFlag_Hidden;
        ASSERT_TRUE(c.event.PostTo(env.flags, 7));
        env.flags.Sweep();
        d.HandleActorEvents();
        EXPECT_EQ(d.state, c.state);
        EXPECT_EQ((d.flags & Entity2D::kFlag_FlipX) != 0, c.flipped);
        EXPECT_EQ((d.flags & Entity2D::kFlag_Hidden) != 0, c.hidden);
        if (c.event.type == 194 && !c.answered) {
            EXPECT_EQ(d.velocity.x > 0, FixedToInt(c.event.point.x) > 100);
            EXPECT_NEAR(std::hypot(double(d.velocity.x), double(d.velocity.y)), 4096.0, 8.0);
        }
        if (c.event.type == 194 && c.answered) {
            EXPECT_EQ(d.position.x, c.event.point.x);
        }
        d.state = 48;
        d.flags ^= Entity2D::kFlag_Hidden;
        d.HandleActorEvents();
        EXPECT_EQ(d.state, 48) << "acted on once";
        env.flags.Sweep();
        EXPECT_EQ(env.flags.GetVisible(ScriptEvent::kReplyBank, 7) != nullptr, c.answered);
        env.flags.Sweep();
        env.flags.Sweep();
    }
}

TEST_F(HeroineDoubleTest, DeathGlidesToTheViewMiddleThenGoesLeavingItsBurstToFinish) {
    Register("magic_particle.anm", BoxedSheet(4));
    HeroineDouble& d = Spawn<HeroineDouble>(40, 60);
    ASSERT_NE(d.popcorn, nullptr);
    PopcornExplosion* burst = d.popcorn;
    env.camera.position = FixedVec2{FixedFromInt(10), FixedFromInt(20)};
    d.doubleAi->mode = HeroineDoubleAi::kMode_Dying;
    d.doubleAi->queue.Clear();
    d.doubleAi->stateTimer = 0;
    d.health = 0;
    int frames = 0;
    while (d.state != HeroineDouble::kState_Death && frames < 5) d.Update(), ++frames;
    ASSERT_EQ(d.state, HeroineDouble::kState_Death);
    for (int i = 0; i < 70; ++i) d.Update();
    // 58 steps of a sixtieth of the way to (10 + 128, 20 + 121).
    EXPECT_NEAR(FixedToInt(d.position.x), 40 + (138 - 40) * 58 / 60, 1);
    EXPECT_NEAR(FixedToInt(d.position.y), 60 + (141 - 60) * 58 / 60, 1);
    EXPECT_EQ(burst->particles->rate, 819);
    EXPECT_EQ(burst->position, d.position);
    frames = Frames(d, 600);
    EXPECT_TRUE(Gone(d));
    EXPECT_EQ(d.deathBurstDone, 1);
    env.deleteQueue.DeleteAll();
    EXPECT_EQ(burst->particles->rate, 0) << "handed over: no more puffs";
}

// The death's end holds it where the glide left it, under its burst, until it goes: no gravity drops it
// out of its own popcorn.
TEST_F(HeroineDoubleTest, DeathEndHoldsItUnderItsBurstUntilItGoes) {
    Register("magic_particle.anm", BoxedSheet(4));
    HeroineDouble& d = Spawn<HeroineDouble>(40, 60);
    ASSERT_NE(d.popcorn, nullptr);
    PopcornExplosion* burst = d.popcorn;
    d.doubleAi->mode = HeroineDoubleAi::kMode_Dying;
    d.doubleAi->queue.Clear();
    d.doubleAi->stateTimer = 0;
    d.health = 0;
    int frames = 0;
    while (d.state != HeroineDouble::kState_DeathEnd && frames < 600) d.Update(), ++frames;
    ASSERT_EQ(d.state, HeroineDouble::kState_DeathEnd);
    const FixedVec2 held = d.position;
    int ending = 0;
    for (; ending < 200 && !Gone(d); ++ending) {
        d.Update();
        if (Gone(d)) break;
        EXPECT_EQ(d.position, held) << ending;
        EXPECT_EQ(burst->position, held) << ending;
    }
    EXPECT_GT(ending, 3) << "the end took frames to reach its burst";
    EXPECT_TRUE(Gone(d));
}

TEST_F(HeroineDoubleTest, BodyTouchCarriesTheStateDamageAndNoneWhenScripted) {
    struct Case {
        uint8_t state;
        uint16_t damage; // 0: no touch
    };
    const Case cases[] = {{20, 1}, {29, 2}, {30, 2}, {41, 2}, {44, 2}, {31, 1}, {48, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        HeroineDouble& d = Double();
        d.state = c.state;
        d.EnterState();
        // The elephant's states move it: she stands where it ends up.
        PlaceHeroine(FixedToInt(d.position.x), FixedToInt(d.position.y));
        d.ContactAttack();
        const AttackRecord* held = heroine.receivedHead;
        ASSERT_EQ(held != nullptr, c.damage != 0);
        if (held) {
            EXPECT_EQ(held->damage, c.damage);
            EXPECT_EQ(held->kind, AttackRecord::kKind_EnemyContact);
        }
        heroine.ClearReceivedAttacks();
        RemoveHeroine();
    }
}

TEST_F(HeroineDoubleTest, PatternsQueueTheirStatesInOrder) {
    struct Case {
        uint32_t pattern;
        std::vector<uint16_t> states;
    };
    const Case cases[] = {
        {0, {}},
        {1, {20}},
        {2, {22, 21}},
        {3, {25, 29, 30, 30, 30, 20}},
        {4, {22, 21, 26, 32, 33, 34, 20}},
        {5, {22, 21, 24, 35, 36, 39, 38, 35, 36, 39, 38, 35, 36, 39, 38, 37, 20}},
        {6, {25, 29, 40, 41, 41, 41, 41, 20}},
        {7, {22, 21, 26, 32, 33, 34, 20}},
    };
    HeroineDouble& d = Double();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        d.doubleAi->PlanFallback(c.pattern, true);
        EXPECT_EQ(QueuedStates(*d.doubleAi), c.states);
    }
    // The longest monkey run still fits the ring.
    for (uint32_t seed = 1; seed < 40; ++seed) {
        GameSrand(seed);
        d.doubleAi->PlanFallback(8, true);
        const std::vector<uint16_t> states = QueuedStates(*d.doubleAi);
        ASSERT_GE(states.size(), 3u + 3 * 4 + 2);
        EXPECT_LE(states.size(), 29u);
        EXPECT_EQ((states.size() - 5) % 4, 0u);
        EXPECT_EQ(states.back(), 20);
    }
}

TEST_F(HeroineDoubleTest, ElephantDropsStartAboveThePerchAndMoveItOn) {
    struct Case {
        uint8_t state;
        uint8_t from;
        uint8_t rightward; // before entry
        int32_t x;
        uint8_t to;
        Fixed fall;
    };
    const Case cases[] = {
        {30, 0, 0, 536 + 15, 1, 16384}, {30, 1, 0, 588 + 15, 2, 16384}, {30, 2, 0, 639, 2, 16384},
        {30, 3, 0, 691 - 15, 2, 16384}, {30, 4, 0, 743 - 15, 3, 16384}, {40, 0, 0, 536 + 15, 0, 20480},
        {40, 4, 1, 743 - 15, 4, 20480}, {41, 0, 1, 588 + 15, 1, 20480}, {41, 2, 1, 691 - 15, 3, 20480},
        {41, 3, 0, 639, 2, 20480},      {44, 4, 1, 743 - 15, 4, 20480},
    };
    HeroineDouble& d = Double();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.state) << " from " << int(c.from));
        d.perchIndex = c.from;
        d.dropRightward = c.rightward;
        d.state = c.state;
        d.EnterState();
        EXPECT_EQ(FixedToInt(d.position.x), c.x);
        EXPECT_EQ(FixedToInt(d.position.y), HeroineDouble::kDropStartY);
        EXPECT_EQ(d.perchIndex, c.to);
        EXPECT_EQ(d.velocity.y, c.fall);
        if (c.state == 40 && c.from != 2) {
            EXPECT_EQ(d.dropRightward, c.from <= 1 ? 1 : 0);
        }
    }
}

TEST_F(HeroineDoubleTest, ConstructionStartsTheFightOrTheScriptedAppearance) {
    for (uint8_t byte1 : {uint8_t(0), uint8_t(49)}) {
        SCOPED_TRACE(int(byte1));
        LevelObjectRecord r{};
        r.type = HeroineDouble::kType;
        r.x = 100, r.y = 159;
        r.params[1] = byte1;
        auto* d = new HeroineDouble(&env, room.get(), r, nullptr);
        room->lists[kEntityList_Enemies].Append(d);
        EXPECT_EQ(d->health, HeroineDouble::kHealth);
        EXPECT_NE(d->flags & Entity2D::kFlag_Persistent, 0u);
        if (byte1 != 0) {
            EXPECT_EQ(d->state, byte1);
        }
        EXPECT_EQ(d->spawnInEffect != nullptr, byte1 != 0);
        EXPECT_EQ(d->doubleAi->mode, byte1 ? HeroineDoubleAi::kMode_Waiting : HeroineDoubleAi::kMode_Start);
        env.flags.Sweep();
        EXPECT_NE(env.flags.GetVisible(0, HeroineDouble::kArenaFlag), nullptr);
        env.flags.Sweep();
        if (byte1 != 0) continue;
        d->Update();
        d->Update();
        EXPECT_EQ(d->state, HeroineDouble::kState_Stand);
        EXPECT_EQ(d->doubleAi->stateTimer, 60);
        EXPECT_EQ(d->doubleAi->mode, HeroineDoubleAi::kMode_PhaseOne);
    }
}

TEST_F(HeroineDoubleTest, TheFactoryBuildsItIntoTheEnemyList) {
    Enemies::Install();
    LevelObjectRecord r{};
    r.type = HeroineDouble::kType;
    r.x = 100, r.y = 159;
    GameEntity* made = EntityFactory::CreateAtOnce(r, &env, room.get(), kEntityList_Enemies);
    ASSERT_NE(dynamic_cast<HeroineDouble*>(made), nullptr);
    EXPECT_EQ(made->ownerList, &room->lists[kEntityList_Enemies]);
}

} // namespace
