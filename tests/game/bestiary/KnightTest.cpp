// The knight on the test level: construction by type, its blade, hits against the shield, the attack's
// timing, drowning and its gems, the shared body attack, and the patrol that turns into a guard when the
// heroine comes near.
#include "game/enemies/Knight.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <tuple>
#include <vector>

#include "game/bestiary/Enemies.h"
#include "game/enemies/KnightAi.h"
#include "game/enemies/Projectile.h"
#include "game/pickups/Gem.h"
#include "tests/game/enemies/EnemyTestSupport.h"

namespace {

using namespace enemy_test;

// The hurt cry is one of two sounds picked by a roll, so tests that only ask whether he cried take
// both ids together.
constexpr int32_t kCries[] = {EnemyBase::kSoundHurtOdd, EnemyBase::kSoundHurtEven};

// Offers two ways to drive a knight: call TakeHit, ThrowShot or ContactAttack on him directly, or
// queue a state with Order and step Update by hand. Results are then read from his fields, the
// entity lists and the recorded sounds.
class KnightTest : public EnemyLayerWorld {
protected:
    // Building a knight alters the attack clip that all knights share, so it is reset here;
    // otherwise the next test would start from the lengthened steps. The registry is emptied
    // likewise, because the factory test fills it through Enemies::Install.
    void TearDown() override {
        Knight::ResetAttackClip();
        EntityFactory::ClearRegistry();
        EnemyLayerWorld::TearDown();
    }
    // The knight goes into the enemy list, and several loops below empty that list with DeleteAll,
    // so the returned reference is good only until then.
    Knight& MakeKnight(uint16_t type, int16_t x, int16_t y, bool facingLeft = false) {
        auto* k = new Knight(&env, &layer, EnemyRecord(type, x, y, facingLeft), nullptr);
        Enemies().Append(k);
        return *k;
    }
    // The next state the knight is made to run, for frames.
    static void Order(Knight& k, uint8_t state, uint16_t frames) {
        // Clearing first makes the ordered state the next one out, and a timer of 0 lets the
        // following Update take it at once instead of finishing the state he is in.
        k.ai->queue.Clear();
        k.ai->queue.Push(AiCommand::kRunState, state, frames);
        k.ai->stateTimer = 0;
    }
    static AttackRecord Whip(uint16_t damage) {
        return AttackRecord(AttackRecord::kKind_HairWhip, damage, 0, 0, 0, 0, 0, 10, 0, 0, 0);
    }
    // Take removes the sounds it returns, which is why loops can expect exactly one cry in each
    // round.
    std::vector<int32_t> Cries() { return sounds.Take({std::begin(kCries), std::end(kCries)}); }
};

TEST_F(KnightTest, ConstructionByType) {
    struct Case {
        uint16_t type;
        uint16_t health;
        // An override of 4 is shown as row 4, while kRowFromSequence lets the row of the clip
        // through, which is 3 for the plain knight.
        uint8_t override, shownRow;
        const char* blade;
    } const cases[] = {
        {Knight::kTypeStrong, 10, 4, 4, "boss_spy_attacks.anm"},
        {Knight::kTypePlain, 7, AnimatedEntity2D::kRowFromSequence, 3, "knight.anm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        for (bool facingLeft : {false, true}) {
            Knight& k = MakeKnight(c.type, 100, 159, facingLeft);
            EXPECT_EQ(k.health, c.health);
            EXPECT_EQ(k.startHealth, c.health);
            EXPECT_EQ(k.paletteRowOverride, c.override);
            EXPECT_EQ(k.depthBias, 9);
            EXPECT_EQ(k.gravity, 8192);
            EXPECT_EQ(k.airWalkGravity, 2048);
            EXPECT_EQ(k.walkSpeed, 2048);
            EXPECT_EQ(k.walkAccel, 768);
            EXPECT_EQ(k.flammable, 0);
            EXPECT_EQ(k.spawnInEffect, nullptr);
            ASSERT_EQ(k.ai, k.knightAi);
            EXPECT_EQ(k.ai->param, 128);
            EXPECT_EQ(k.ai->range1, 0);
            EXPECT_EQ(k.ai->range2, 0);
            EXPECT_EQ(k.contactAttack.kind, AttackRecord::kKind_EnemyContact);
            EXPECT_EQ(k.contactAttack.damage, 1);
            EXPECT_EQ(k.contactAttack.guardFrames, 120);
            // The first frame plans the patrol: walking, in the clip's row unless overridden.
            k.Update();
            EXPECT_EQ(k.state, EnemyBase::kState_Walk);
            EXPECT_EQ(k.ai->mode, KnightAi::kMode_Patrol);
            EXPECT_EQ(k.paletteRow, c.shownRow);

            // The blade, only while attacking.
            EXPECT_EQ(k.ThrowShot(), nullptr);
            // Writing the state field is enough to allow the throw, with no Update in between. The
            // call just before was refused because he was still walking.
            k.state = EnemyBase::kState_Attack;
            Projectile* shot = k.ThrowShot();
            ASSERT_NE(shot, nullptr);
            EXPECT_EQ(shot->ownerList, &Projectiles());
            EXPECT_STREQ(shot->Sequence()->fileName, c.blade);
            EXPECT_EQ(shot->paletteRow, Knight::kShotPaletteRow);
            // The blade starts 16 pixels in front of him, at 100 - 16 = 84 or 100 + 16 = 116, and
            // one pixel above his position. The fixed 100 also means that the single Update above
            // must not have moved him sideways.
            EXPECT_EQ(shot->position, (FixedVec2{FixedFromInt(facingLeft ? 84 : 116), k.position.y - kFixedOne}));
            EXPECT_EQ(shot->velocity, (FixedVec2{facingLeft ? -4096 : 4096, 0}));
            EXPECT_EQ(shot->acceleration.y, 819);
            EXPECT_EQ(shot->depth, k.depth - 1);
            EXPECT_EQ((shot->flags & Entity2D::kFlag_FlipX) != 0, facingLeft);
            EXPECT_EQ(shot->attack->damage, 2);
            EXPECT_EQ(shot->attack->kind, AttackRecord::kKind_EnemyContact);
            EXPECT_EQ(shot->diesOnAnyTile, 0);
            // The count covers the refused throw as well, so a sound played without a blade would
            // make it 2.
            EXPECT_EQ(sounds.Take({Knight::kSoundBladeStab}).size(), 1u);
        }
    }
    // A scripted knight comes in through the red shadow.
    LevelObjectRecord scripted = EnemyRecord(Knight::kTypePlain, 60, 159);
    // A nonzero first parameter marks the scripted knight; the records used above leave
    // spawnInEffect null.
    scripted.params[0] = 9;
    Knight* k = new Knight(&env, &layer, scripted, nullptr);
    EXPECT_NE(k->spawnInEffect, nullptr);
    // This knight never joined a list, so the test has to delete him itself.
    delete k;
}

TEST_F(KnightTest, EveryKnightLengthensTheSharedAttackClip) {
    // A reference to the shared clip, not a copy, so the lambda below sees what construction and
    // reset do to it.
    const AnimSequenceDesc& attack = Knight::ClipOf(EnemyBase::kState_Attack);
    auto ticks = [&] {
        int total = 0;
        // Only steps with a positive code count as time; the others add nothing to the total.
        for (uint32_t i = 0; i < attack.stepCount; ++i)
            if (attack.steps[i].code > 0) total += attack.steps[i].code;
        return total;
    };
    EXPECT_EQ(ticks(), 18 * 4);
    // No Update is called, so the change has to come from the constructor alone.
    MakeKnight(Knight::kTypePlain, 100, 159);
    EXPECT_EQ(attack.steps[7].value, 66);
    EXPECT_EQ(attack.steps[7].code, 10);
    EXPECT_EQ(attack.steps[11].value, 70);
    EXPECT_EQ(attack.steps[11].code, 30);
    // Two steps of 4 ticks became 10 and 30, so the total is 72 - 8 + 40 = 104.
    EXPECT_EQ(ticks(), 104);
    Knight::ResetAttackClip();
    EXPECT_EQ(ticks(), 18 * 4);
}

TEST_F(KnightTest, TheFactoryBuildsBothTypesIntoTheEnemyList) {
    Enemies::Install();
    for (uint16_t type : {Knight::kTypeStrong, Knight::kTypePlain}) {
        GameEntity* made =
            EntityFactory::CreateAtOnce(EnemyRecord(type, 100, 159), &env, &layer, kEntityList_Enemies);
        // The cast yields null both for a missing object and for one of another class, so this
        // single check covers both failures.
        ASSERT_NE(dynamic_cast<Knight*>(made), nullptr) << type;
        EXPECT_EQ(made->ownerList, &Enemies());
        EXPECT_EQ(made->objectType, type);
    }
}

// Box 3 is the shield (x +9..+14 in front); her whip box 2 either meets it or lands elsewhere.
TEST_F(KnightTest, HitsByStateAndShield) {
    // In states 22 and 23 a whip that misses box 3 is blocked: health stays 7 and he is pushed
    // 4096 the way she faces. In state 22 one that meets box 3 costs him the whip's 2, from 7 to
    // 5. State 21 ignores the hit, and a knight already at 0 health neither cries nor dies again.
    struct Case {
        const char* name;
        uint8_t state;
        bool onShield;
        bool herFacingLeft;
        uint16_t healthBefore;
        uint16_t healthAfter;
        Fixed push;
        bool blockSound, cry, dieSound;
        // A pair of {1, 12} is the marker queued below, so those rows say that the hit left his
        // plan alone. An empty list checks nothing.
        std::vector<std::tuple<uint16_t, uint16_t>> queued; // kind, value of the first commands
    } const cases[] = {
        {"guard, off the shield", 22, false, false, 7, 7, 4096, true, false, false, {{3, 0}, {1, 23}}},
        {"block, off the shield, she faces left", 23, false, true, 7, 7, -4096, true, false, false, {{3, 0}, {1, 23}}},
        {"guard, on the shield", 22, true, false, 7, 5, 0, false, true, false, {{1, 12}}},
        {"lowering the shield", 21, false, false, 7, 7, 0, false, false, false, {{1, 12}}},
        {"idle", 2, false, false, 7, 5, 0, false, true, false, {{1, 21}, {2, 0}}},
        {"walking", 3, false, false, 7, 5, 0, false, true, false, {{1, 12}}},
        {"walking, killed", 3, false, false, 2, 0, 0, false, true, true, {}},
        {"already dead", 3, false, false, 0, 0, 0, false, false, false, {{1, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Knight& k = MakeKnight(Knight::kTypePlain, 100, 159);
        Heroine& her = PlaceHeroine(120, 159, c.herFacingLeft);
        // Her whip box, relative to her feet: over the shield (x 110-114) or over his body (x 92-96).
        her.whip = c.onShield ? TileBody{0, 0, 0, 0, -10, -6, -20, -10} : TileBody{0, 0, 0, 0, -28, -24, -20, -10};
        k.ai->SetMode(KnightAi::kMode_Engaged);
        Order(k, EnemyBase::kState_Attack, 300); // a marker: replaced when an event plans anew
        // The state is set directly because an Update would take the marker off the queue before
        // the hit arrives.
        k.state = c.state;
        k.health = c.healthBefore;
        AttackRecord whip = Whip(2);
        k.TakeHit(whip);
        EXPECT_EQ(k.health, c.healthAfter);
        EXPECT_EQ(k.pushVelocity.x, c.push);
        EXPECT_EQ(sounds.Take({Knight::kSoundBlock}).size(), c.blockSound ? 1u : 0u);
        EXPECT_EQ(Cries().size(), c.cry ? 1u : 0u);
        EXPECT_EQ(sounds.Take({Knight::kSoundDie}).size(), c.dieSound ? 1u : 0u);
        // Only the hit that takes the last health must change the state. The row that starts at 0
        // is left out, as it begins in the walking state.
        if (c.healthAfter == 0 && c.healthBefore != 0) {
            EXPECT_EQ(k.state, EnemyBase::kState_Dead);
        }
        // A copy, so popping commands for the check leaves the knight's own queue as it was.
        AiCommandQueue q = k.ai->queue;
        for (const auto& [kind, value] : c.queued) {
            // Only the leading commands are compared, and this stops the test before it pops from
            // an empty queue.
            ASSERT_FALSE(q.Empty());
            const AiCommand command = q.Pop();
            EXPECT_EQ(command.kind, kind);
            EXPECT_EQ(command.value, value);
        }
        layer.lists[kEntityList_Enemies].DeleteAll();
    }
}

// The hurt cry: 213 when the roll is even, 212 when it is odd.
TEST_F(KnightTest, TheHurtCryFollowsTheRollsParity) {
    std::set<int32_t> heard;
    for (uint32_t seed : {1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u}) {
        SCOPED_TRACE(seed);
        Knight& k = MakeKnight(Knight::kTypeStrong, 100, 159);
        // Walking, he takes the whip in full, and 10 health less 1 keeps him alive, so the cry is
        // not mixed with a death.
        k.state = EnemyBase::kState_Walk;
        // The first roll is read ahead and the seed set again, so TakeHit draws the same number.
        // This holds only while the cry uses the first roll made during the hit; an earlier one
        // would shift the parity.
        GameSrand(seed);
        const int roll = GameRand();
        GameSrand(seed);
        AttackRecord whip = Whip(1);
        k.TakeHit(whip);
        const std::vector<int32_t> cry = Cries();
        ASSERT_EQ(cry.size(), 1u);
        EXPECT_EQ(cry[0], roll % 2 == 0 ? 213 : 212);
        heard.insert(cry[0]);
        layer.lists[kEntityList_Enemies].DeleteAll();
    }
    EXPECT_EQ(heard.size(), 2u) << "the seeds give both parities";
}

// Charge-up on frame 1, one blade on frame 44, and the state ends after frame 105 whatever the timer.
TEST_F(KnightTest, TheAttackRunsItsOwnTimeAndThrowsOnce) {
    // Both timers lie far beyond the end frame, so an attack that ended by its timer would give a
    // wrong last frame in either round.
    for (uint16_t timer : {300, 1000}) {
        SCOPED_TRACE(timer);
        Knight& k = MakeKnight(Knight::kTypePlain, 100, 159);
        k.Update();
        Order(k, EnemyBase::kState_Attack, timer);
        // Every matching frame is collected, so a second throw or charge shows up as an extra
        // element.
        std::vector<uint32_t> throwFrames, chargeFrames;
        uint32_t lastFrame = 0;
        // The cap only keeps the test from hanging if the attack never ends; normally the break
        // below leaves the loop.
        for (int i = 0; i < 400; ++i) {
            const uint32_t shots = Projectiles().count;
            k.Update();
            if (k.state != EnemyBase::kState_Attack) break;
            // Update has already advanced framesInState by the time it returns, hence the step
            // back by one.
            const uint32_t seen = k.framesInState - 1; // the frame the state update saw
            lastFrame = seen;
            if (Projectiles().count != shots) throwFrames.push_back(seen);
            if (!sounds.Take({Knight::kSoundChargeUp}).empty()) chargeFrames.push_back(seen);
        }
        EXPECT_NE(k.state, EnemyBase::kState_Attack);
        EXPECT_EQ(lastFrame, Knight::kAttackEndFrame);
        EXPECT_EQ(throwFrames, (std::vector<uint32_t>{Knight::kThrowFrame}));
        EXPECT_EQ(chargeFrames, (std::vector<uint32_t>{Knight::kChargeFrame}));
        // The loop never takes this sound, so the count spans the whole attack.
        EXPECT_EQ(sounds.Take({Knight::kSoundBladeStab}).size(), 1u);
        // A blade left from the first round could vanish during the second, and the changed count
        // would be logged as a throw.
        Projectiles().DeleteAll();
        Enemies().DeleteAll();
    }
}

// In deep water it dies where it stands with its health; eight small gems on frame 77, each of a rolled
// colour and x speed; then the clip runs out and it goes.
TEST_F(KnightTest, DrowningKillsWithHealthLeftAndDropsEightGems) {
    Knight& k = MakeKnight(Knight::kTypePlain, 48, 155);
    k.Update();
    EXPECT_EQ(k.state, EnemyBase::kState_Dead);
    EXPECT_EQ(k.health, 7);
    int guard = 0;
    // The loop stops with the drop frame reached but not yet handled, so the next Update is the
    // one that makes the gems. The guard ends it after 200 tries.
    while (k.framesInState != Knight::kDropFrame && guard++ < 200) {
        k.Update();
        ASSERT_EQ(layer.objects.count, 0u) << "no gems before their frame";
    }
    EXPECT_EQ(sounds.Take({Knight::kSoundFlamePlume}).size(), 1u);
    // Per gem: its colour, the pickup's own upward throw, its x speed.
    GameSrand(99);
    std::vector<int> rolls;
    // Three rolls per gem, read in the order the drop uses them: gem 0 takes rolls 0 to 2, gem 1
    // rolls 3 to 5, and so on up to 24.
    for (uint32_t i = 0; i < 3 * Knight::kGemCount; ++i) rolls.push_back(GameRand());
    // Seeding again makes the drop repeat these rolls. Another GameRand call ahead of the gems in
    // that Update would shift every expected value.
    GameSrand(99);
    const FixedVec2 at = k.position;
    k.Update();
    ASSERT_EQ(layer.objects.count, Knight::kGemCount);
    uint32_t i = 0;
    for (Entity2D* e = layer.objects.head; e; e = e->next, ++i) {
        auto* gem = dynamic_cast<Gem*>(e);
        ASSERT_NE(gem, nullptr);
        EXPECT_EQ(gem->size, Gem::kSize_Small);
        EXPECT_EQ(gem->colour, rolls[3 * i] % 5);
        EXPECT_EQ(gem->velocity.y, -20480 + rolls[3 * i + 1] % 8192);
        // The remainder is taken first, so speeds run from -4096 to 4095. A roll of 10000 leaves
        // 1808 and gives -2288.
        EXPECT_EQ(gem->velocity.x, rolls[3 * i + 2] % 8192 - 4096);
        EXPECT_EQ(gem->depth, 1u);
        EXPECT_EQ(gem->position, at);
    }
    // Zero stands for not seen yet, so a knight who never goes fails the goneAt check.
    uint32_t explodedAt = 0, goneAt = 0;
    for (int f = 0; f < 200 && !goneAt; ++f) {
        k.Update();
        if (!sounds.Take({Knight::kSoundBriefExplosion}).empty()) explodedAt = k.framesInState - 1;
        if (Queued(k)) goneAt = k.framesInState - 1;
    }
    EXPECT_EQ(explodedAt, Knight::kExplodeFrame);
    EXPECT_GE(goneAt, 167u) << "the death clip plays out first";
    EXPECT_EQ(k.health, 7);
    EXPECT_EQ(layer.objects.count, Knight::kGemCount) << "one drop";
}

// The shared body attack: her body against his box 2 on the same layer, whatever his health.
TEST_F(KnightTest, TheBodyAttackNeedsOnlyHerOnTheLayerInsideBoxTwo) {
    struct Case {
        const char* name;
        int32_t herX;
        uint16_t health;
        bool sameLayer;
        bool offered;
    } const cases[] = {
        {"touching", 104, 7, true, true},
        {"touching, no health", 104, 0, true, true},
        {"out of reach", 130, 7, true, false},
        {"another layer", 104, 7, false, false},
    };
    // Declared outside the loop so that it outlives the rounds that point her at it.
    entity_test::TestLayer elsewhere;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Knight& k = MakeKnight(Knight::kTypePlain, 100, 159);
        Heroine& her = PlaceHeroine(c.herX, 159);
        // Only the layer pointer changes; she still stands where the touching case offers the
        // attack.
        if (!c.sameLayer) her.layer = &elsewhere;
        // Offers from an earlier round would otherwise be counted with this one.
        her.offered.clear();
        k.health = c.health;
        k.position.x = FixedFromInt(100);
        // Called directly, without an Update, so his own movement and planning cannot affect the
        // reach.
        k.ContactAttack();
        ASSERT_EQ(her.offered.size(), c.offered ? 1u : 0u);
        if (c.offered) {
            EXPECT_EQ(her.offered[0].attackId, k.contactAttack.attackId);
            EXPECT_EQ(her.offered[0].source, k.position);
        }
        Enemies().DeleteAll();
    }
}

// Patrol until she comes within the guard distance: face her, raise the shield, guard; once she has
// gone, lower it and walk again.
TEST_F(KnightTest, SheComesNearAndGoes) {
    for (bool behind : {false, true}) {
        SCOPED_TRACE(behind);
        Knight& k = MakeKnight(Knight::kTypePlain, 100, 159);
        // An idle order of 1000 frames cannot run out within the 60 below, so leaving it shows
        // that her coming interrupted him.
        Order(k, EnemyBase::kState_Idle, 1000);
        k.Update();
        ASSERT_EQ(k.state, EnemyBase::kState_Idle);
        // She stands 80 pixels to either side of him. This call must also make her present again
        // in the second round, since the first ends with env.present false.
        PlaceHeroine(behind ? 20 : 180, 159, !behind);
        std::vector<uint8_t> visited;
        auto note = [&] {
            // Repeats are dropped, so the list holds the order of the states and not their length.
            if (visited.empty() || visited.back() != k.state) visited.push_back(k.state);
        };
        for (int i = 0; i < 60; ++i) k.Update(), note();
        EXPECT_EQ(k.ai->mode, KnightAi::kMode_Engaged);
        EXPECT_TRUE(k.IsFacingPlayer());
        // Turning adds state 15 when she is behind him; otherwise he goes from idle straight to 20
        // and then to 22.
        const std::vector<uint8_t> engaged = behind ? std::vector<uint8_t>{2, 15, 20, 22}
                                                    : std::vector<uint8_t>{2, 20, 22};
        EXPECT_EQ(visited, engaged);
        env.present = false;
        visited.clear();
        for (int i = 0; i < 80; ++i) k.Update(), note();
        // The list starts with 22 because he is still on guard after the first Update without her.
        EXPECT_EQ(visited, (std::vector<uint8_t>{22, 21, 3}));
        EXPECT_EQ(k.ai->mode, KnightAi::kMode_Patrol);
        EXPECT_EQ(k.slashImpactsEnabled, 1) << "whip sparks again once the shield is down";
        Enemies().DeleteAll();
    }
}

} // namespace
