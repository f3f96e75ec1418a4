// Enemies and their default behaviour on a small test level, the game's generator seeded: the command
// ring, the planner and its conditions, walking into walls, dying, scripted commands and burning.
#include "game/world/EnemyBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/core/GameRandom.h"
#include "game/world/AiBehavior.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/StubSprite.h"

namespace enemy_base_test {

// An enemy with fixed boxes (body and hurt box -4..4 x -16..0, attack box -8..8 x -8..0) and the default
// behaviour.
class TestEnemy : public EnemyBase {
public:
    // The behaviour is a member, so ai can be set only in the body, after the base class is built.
    // The 20 health are what the damage numbers in the tests below count from.
    TestEnemy(EntityEnvironment* env, EntityLayer* layer, const LevelObjectRecord& record)
        : EnemyBase(env, layer, record, 0, 0, nullptr), behavior(this) {
        ai = &behavior;
        SetHealth(20);
    }
    // Boxes 0 and 1 are the same, box 2 is the wider and lower attack box. The bottom is 0, so a
    // box stands on the entity's position.
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        out = CollisionBox{};
        out.x = int16_t(FixedToInt(position.x)), out.y = int16_t(FixedToInt(position.y));
        out.prevX = int16_t(FixedToInt(previousPosition.x)),
        out.prevY = int16_t(FixedToInt(previousPosition.y));
        // Other box numbers keep the position but get the extents of a fresh CollisionBox.
        if (n > 2) return;
        const int16_t w = n == 2 ? 8 : 4, top = n == 2 ? -8 : -16;
        out.left = int16_t(-w), out.right = w, out.top = top, out.bottom = 0;
    }
    AiBehavior behavior;
};

// Parameter 0 is the id that actor events are addressed to, and bit 0x10 of parameter 6 makes the
// enemy face left.
LevelObjectRecord EnemyRecord(int16_t x, int16_t y, uint8_t scriptId = 0, bool flip = false) {
    LevelObjectRecord r{};
    r.params[0] = scriptId;
    r.params[6] = flip ? 0x10 : 0;
    r.type = 21;
    r.x = x, r.y = y;
    return r;
}

class EnemyTest : public ::testing::Test {
protected:
    // A fixed seed makes the random state timers repeat from run to run; the tests still check
    // them as ranges.
    void SetUp() override { GameSrand(1234); }
    // The layer's list takes the enemy over. Tests that loop over cases empty the list after each
    // one, so that no enemy or heroine is left to meet the next case.
    TestEnemy* Spawn(int16_t x, int16_t y, uint8_t scriptId = 0, bool flip = false) {
        auto* e = new TestEnemy(&env, &layer, EnemyRecord(x, y, scriptId, flip));
        layer.objects.Append(e);
        return e;
    }
    // A standing heroine on the test layer, as the player entity.
    entity_test::BoxEntity* Heroine(int32_t px, int32_t py) {
        auto* h = new entity_test::BoxEntity(&env, &layer);
        h->Place(px, py);
        layer.objects.Append(h);
        env.heroine = h;
        // This is the position at placement; setting the heroine's velocity afterwards doesn't
        // change it.
        env.player = h->position;
        env.hasPlayer = true;
        return h;
    }

    // Lets a test swap the player entity or take it away; a null heroine means that there is none.
    class Env : public entity_test::TestEnv {
    public:
        GameEntity* GetPlayerEntity() override { return heroine; }
        GameEntity* heroine = nullptr;
    };
    Env env;
    entity_test::TestLayer layer;
};

// Of 30 pushes the ring keeps 0 to 28. Twenty pops leave 9, and 15 more pushes make 24, so 20 + 24
// = 44 values come out in order, with 100 directly after 28.
TEST(AiCommandQueue, HoldsTwentyNineAndWraps) {
    AiCommandQueue q;
    for (uint16_t i = 0; i < 30; ++i) q.Push(AiCommand::kRunState, i, 0);
    EXPECT_EQ(q.Count(), 29);
    EXPECT_TRUE(q.Full());
    std::vector<uint16_t> values;
    for (int i = 0; i < 20; ++i) values.push_back(q.Pop().value);
    for (uint16_t i = 100; i < 115; ++i) q.Push(AiCommand::kRunState, i, 0); // wraps past slot 29
    EXPECT_EQ(q.Count(), 24);
    while (!q.Empty()) values.push_back(q.Pop().value);
    ASSERT_EQ(values.size(), 44u);
    EXPECT_EQ(values[28], 28);
    EXPECT_EQ(values[29], 100) << "the 30th push was dropped";
    EXPECT_EQ(values.back(), 114);
}

TEST_F(EnemyTest, AModeOnlyRingPlansAndAnswersInTheSameCall) {
    TestEnemy* e = Spawn(100, 159);
    Heroine(200, 159); // ahead, within range2 and beyond range1: no condition holds
    e->behavior.range2 = 200;
    // This command sets the mode but names no state, so NextState has to go on, plan and take the
    // planned idle command in the same call. That is why the ring is empty again afterwards.
    e->behavior.queue.Push(AiCommand::kSetMode, 1, 0);
    EXPECT_EQ(e->behavior.NextState(2), EnemyBase::kState_Idle);
    EXPECT_EQ(e->behavior.mode, 1);
    EXPECT_GE(e->behavior.stateTimer, 30);
    EXPECT_LT(e->behavior.stateTimer, 55);
    EXPECT_TRUE(e->behavior.queue.Empty());
}

TEST_F(EnemyTest, ConditionsAnswerByFacingRangeAndWalls) {
    // The enemies here face right, so a positive heroineDx is ahead and a negative one behind.
    // State 0 means that the condition didn't hold, and then the timer must be untouched as well.
    struct Case {
        const char* name;
        int16_t enemyX;
        int32_t heroineDx; // pixels right of the enemy
        uint32_t condition;
        uint8_t state;
        uint16_t timer; // 0xFFFF: left alone
    };
    const Case cases[] = {
        {"0 turns away from a target behind", 100, -40, 0, 15, 120},
        {"0 keeps facing a target ahead", 100, 40, 0, 0, 0xFFFF},
        {"1 turns from a target ahead", 100, 40, 1, 15, 120},
        {"1 keeps a target behind", 100, -40, 1, 0, 0xFFFF},
        {"2 attacks within range1", 100, 30, 2, 12, 120},
        {"2 not beyond range1", 100, 50, 2, 0, 0xFFFF},
        {"3 moves when beyond range2", 100, 60, 3, 4, 33},
        {"3 not within range2", 100, 30, 3, 0, 0xFFFF},
        {"3 not when facing away", 100, -60, 3, 0, 0xFFFF},
        {"4 walks", 100, 0, 4, 3, 33},
        {"5 moves without a wall", 100, 0, 5, 4, 33},
        {"5 idles at a wall", 187, 0, 5, 2, 33},
        {"6 moves beyond 128 px", 20, 130, 6, 4, 33},
        {"6 not within 128 px", 20, 100, 6, 0, 0xFFFF},
        {"8 idles by a still target in range", 100, 30, 8, 2, 33},
        {"8 not when facing away", 100, -30, 8, 0, 0xFFFF},
        {"9 idles", 100, 0, 9, 2, 33},
        {"7 is nothing", 100, 0, 7, 0, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnemy* e = Spawn(c.enemyX, 159);
        Heroine(c.enemyX + c.heroineDx, 159);
        // With both ranges at 40 pixels, 30 is inside and 50 or 60 outside. Condition 6 ignores
        // them and uses its own 128 pixels: a heroine at 100 is beyond range2 and still gives no
        // answer.
        e->behavior.range1 = 40;
        e->behavior.range2 = 40;
        // A marker that no case sets as its timer, so an unchanged timer can be told from a
        // written one.
        e->behavior.stateTimer = 0xFFFF;
        // The 33 comes back as the timer of the walking, moving and idling answers, while turning
        // and attacking set 120 instead.
        EXPECT_EQ(e->behavior.EvaluateCondition(c.condition, 33), c.state);
        EXPECT_EQ(e->behavior.stateTimer, c.timer);
        layer.objects.DeleteAll();
    }
}

TEST_F(EnemyTest, ChaseSpeedDependsOnWhereTheTargetGoes) {
    // The heroine's side and the sign of her velocity together tell moving away from coming
    // closer. With the argument 11, moving away gives 1100, negative for an enemy facing right and
    // positive for one facing left; coming closer gives 1800, and a still target 0.
    struct Case {
        int32_t heroineDx;
        Fixed heroineVx;
        bool enemyFacesLeft;
        int32_t speed;
    };
    const Case cases[] = {
        {40, 100, false, -1100}, // moving away to the right
        {40, -100, false, 1800}, // coming closer
        {-40, -100, true, 1100}, // moving away to the left
        {40, 0, true, 0},
    };
    for (const Case& c : cases) {
        TestEnemy* e = Spawn(100, 159, 0, c.enemyFacesLeft);
        Heroine(100 + c.heroineDx, 159)->velocity.x = c.heroineVx;
        e->behavior.AcquireTarget();
        EXPECT_EQ(e->behavior.ChaseSpeed(11), c.speed) << c.heroineDx << " " << c.heroineVx;
        layer.objects.DeleteAll();
    }
}

// A form change or respawn gives the player a new entity and frees the old one: an enemy that took its
// target before follows the new entity, and without a player entity it has no target.
TEST_F(EnemyTest, ATargetTakenBeforeTheHeroineIsReplacedFollowsHerNewEntity) {
    struct Case {
        const char* name;
        bool replaced; // false: the player entity is gone
    };
    for (const Case& c : {Case{"replaced", true}, Case{"gone", false}}) {
        SCOPED_TRACE(c.name);
        TestEnemy* e = Spawn(100, 159, 0, false);
        entity_test::BoxEntity* old = Heroine(140, 159);
        e->behavior.AcquireTarget();
        ASSERT_EQ(e->behavior.targetPosition.x, old->position.x);
        // The old entity is taken off the list before it is deleted, so the list never holds a
        // freed pointer, and clearing env.heroine stops GetPlayerEntity from returning it.
        // hasPlayer stays true: the entity pointer alone shows that she is gone.
        layer.objects.Remove(old);
        delete old;
        env.heroine = nullptr;
        if (c.replaced) Heroine(60, 159)->velocity.x = -100;
        e->behavior.RefreshTargetPosition();
        EXPECT_EQ(e->behavior.Target(), env.heroine);
        // Without a new entity the last known position, 140, is kept, although the target is null
        // and the chase speed 0.
        EXPECT_EQ(e->behavior.targetPosition.x, FixedFromInt(c.replaced ? 60 : 140));
        // Moving away to the left of an enemy facing right.
        EXPECT_EQ(e->behavior.ChaseSpeed(11), c.replaced ? -1100 : 0);
        layer.objects.DeleteAll();
    }
}

TEST_F(EnemyTest, WalkingIntoAWallInModeZeroIdlesThenFallsBack) {
    TestEnemy* e = Spawn(170, 159);
    // 500 frames are more than the loop runs, so it is the wall and not the timer that ends the
    // walk.
    e->behavior.queue.Push(AiCommand::kRunState, EnemyBase::kState_Walk, 500);
    struct Stretch {
        uint8_t state;
        uint32_t frames;
        uint16_t timer;
    };
    std::vector<Stretch> stretches;
    // A stretch runs from the frame its state is chosen (entered on the next frame) to the next choice.
    for (int frame = 0; frame < 400; ++frame) {
        e->Update();
        // forceEnter is set on the frame that chooses a state, so each choice opens one stretch,
        // and that frame is counted as its first. The first update must already choose one,
        // because the count below needs a last stretch.
        if (e->forceEnter) stretches.push_back({e->state, 0, e->behavior.stateTimer});
        ++stretches.back().frames;
    }
    ASSERT_GE(stretches.size(), 3u);
    EXPECT_EQ(stretches[0].state, EnemyBase::kState_Walk);
    EXPECT_EQ(FixedToInt(e->position.x) >= 185, true);
    EXPECT_EQ(stretches[1].state, EnemyBase::kState_Idle);
    EXPECT_GE(stretches[1].timer, 60);
    EXPECT_LT(stretches[1].timer, 80);
    // The frame of the choice comes on top of the timer: a timer of 60 makes a stretch of 61
    // frames.
    EXPECT_EQ(stretches[1].frames, stretches[1].timer + 1u);
    EXPECT_EQ(stretches[2].state, EnemyBase::kState_Idle) << "the fallback plan starts with idling";
    // The longer timer, 102 to 131 frames against 60 to 79, tells the planned idling from the
    // idling at the wall.
    EXPECT_GE(stretches[2].timer, 102);
    EXPECT_LT(stretches[2].timer, 132);
    EXPECT_EQ(stretches[3].state, EnemyBase::kState_Turn);
    EXPECT_EQ(stretches[3].timer, 120);
}

TEST_F(EnemyTest, TheDeadGoMoreThanTenFramesInOnceTheirAnimationHolds) {
    // Death needs both more than ten frames and an ended clip. Without a clip, or with one of 4
    // frames, the frame count decides and the enemy goes on update 12; a clip of 30 frames holds
    // it until update 31.
    struct Case {
        int16_t clipFrames; // 0: no clip at all
        uint32_t destroyedAt;
    };
    const Case cases[] = {{0, 12}, {4, 12}, {30, 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipFrames);
        const AnimFrameStep steps[] = {{c.clipFrames, 0}, {kAnimStep_End, 0}};
        const AnimSequenceDesc dying = MakeAnimSequence("dying.anm", 0, steps, 2);
        TestEnemy* e = Spawn(100, 159);
        e->sprite = std::make_unique<entity_test::StubSprite>(8); // the clip can run and end
        // 50 damage against 20 health kills with one hit.
        AttackRecord hit(AttackRecord::kKind_PikeBall, 50, 0, 0, 0, 0, 0, 0, 0, 0, 1);
        e->TakeHit(hit);
        ASSERT_EQ(e->state, EnemyBase::kState_Dead);
        // Set after the hit, so that this clip is the one playing while the enemy is dead.
        if (c.clipFrames) e->SetAnimation(&dying, true);
        uint32_t frames = 0;
        // Destroying moves the enemy to the delete queue, which changes ownerList but doesn't free
        // it yet. The limit of 100 ends the loop if it never goes.
        while (e->ownerList == &layer.objects && frames < 100) {
            e->Update();
            ++frames;
        }
        EXPECT_EQ(e->ownerList, &env.deleteQueue);
        EXPECT_EQ(frames, c.destroyedAt);
        EXPECT_TRUE(e->behavior.queue.Empty()) << "death clears the ring";
        // Frees the enemy, so it has to come after the last check that reads it.
        env.ProcessDeleteQueue();
    }
}

TEST_F(EnemyTest, ScriptedEnemiesFollowActorEvents) {
    struct Case {
        const char* name;
        uint8_t code, reverse, newState;
        uint16_t speed;
        int32_t goalX, goalY; // pixels
        bool replied;
        int32_t x; // pixels afterwards
        Fixed vx;
        uint8_t state;
        bool facesLeft;
    };
    // The enemy starts at 100 in state 1, facing right. A goal at 101 is near enough to arrive at
    // once, which keeps state 1, while 40 is too far and sets a velocity of one pixel a frame to
    // the left. No update runs, so x is still 100 there. When walking, reverse makes the enemy
    // face away from its direction; at speed 0 it makes it face left.
    const Case cases[] = {
        {"194 at speed 0 places at once", 194, 1, 7, 0, 40, 159, true, 40, 0, 7, true},
        {"194 close enough arrives", 194, 0, 7, 4096, 101, 159, true, 101, 0, 1, false},
        {"194 far walks towards the goal", 194, 0, 7, 4096, 40, 159, false, 100, -4096, 7, true},
        {"194 far, reversed", 194, 1, 7, 4096, 40, 159, false, 100, -4096, 7, false},
        {"195 sets the state", 195, 0, 6, 0, 0, 0, false, 100, 0, 6, false},
        {"218 answers", 218, 0, 0, 0, 0, 0, true, 100, 0, 1, false},
        {"other codes do nothing", 100, 0, 6, 0, 0, 0, false, 100, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Script id 9 is the id under which the event is posted and the reply looked up.
        TestEnemy* e = Spawn(100, 159, 9);
        // The code is in bits 0 to 7, reverse from bit 16, the new state from bit 24 and the speed
        // from bit 32.
        const uint64_t wordA = uint64_t(c.code) | uint64_t(c.reverse) << 16 | uint64_t(c.newState) << 24 |
                               uint64_t(c.speed) << 32;
        // The goal is in fixed point, x in the low half and y in the high half. Going through
        // uint32_t keeps a negative x from spreading its sign into y.
        const uint64_t wordB =
            uint64_t(uint32_t(FixedFromInt(c.goalX))) | uint64_t(uint32_t(FixedFromInt(c.goalY))) << 32;
        ASSERT_TRUE(env.flags.Post(2, 9, wordA, wordB));
        // A posted flag can be read only after a sweep, so the event needs one here and the reply
        // another one below.
        env.flags.Sweep();
        e->HandleActorEvents();
        EXPECT_EQ(FixedToInt(e->position.x), c.x);
        EXPECT_EQ(e->velocity.x, c.vx);
        EXPECT_EQ(e->state, c.state);
        EXPECT_EQ((e->flags & Entity2D::kFlag_FlipX) != 0, c.facesLeft);
        env.flags.Sweep();
        const RoomFlag* reply = env.flags.GetVisible(3, 9);
        EXPECT_EQ(reply != nullptr, c.replied);
        if (reply) {
            // The answer goes out under kind 3 and repeats both words unchanged, so the sender can
            // tell which command was finished.
            EXPECT_EQ(reply->GeneralWord(0), wordA);
            EXPECT_EQ(reply->GeneralWord(1), wordB);
        }
        env.flags.Sweep();
        layer.objects.DeleteAll();
    }
}

TEST_F(EnemyTest, ContactHurtsTheHeroineOnlyOnTheSameLayerAfterTheAttackStarts) {
    TestEnemy* e = Spawn(100, 159);
    entity_test::BoxEntity* h = Heroine(104, 159);
    // Fills in the contact attack, its kind and damage, that ContactAttack hands out afterwards.
    e->StartAttack();
    EXPECT_EQ(e->contactAttack.kind, uint32_t(AttackRecord::kKind_EnemyContact));
    EXPECT_EQ(e->contactAttack.damage, 1);
    // The attack box covers x from 92 to 108 around the enemy, and the heroine stands at 104.
    e->ContactAttack();
    EXPECT_EQ(h->receivedCount, 1);
    entity_test::TestLayer other;
    h->layer = &other;
    // With the old hit forgotten and a new attack id, an attack already received can't be what
    // stops the second one; only the layer differs.
    h->ClearReceivedAttacks();
    e->contactAttack.attackId = AttackRecord::NextId();
    e->ContactAttack();
    EXPECT_EQ(h->receivedCount, 0);
}

TEST_F(EnemyTest, BurningHurtsEveryHundredTwentyFramesPuffsEverySixAndStops) {
    // Static because the hook is a plain function pointer: a lambda with captures wouldn't convert
    // to one.
    static int puffs;
    puffs = 0;
    // The hook is shared by every GameEntity, so the old one is put back at the end for the other
    // tests.
    auto* saved = GameEntity::s_createBurnEffect;
    GameEntity::s_createBurnEffect = [](GameEntity&) -> Entity2D* {
        ++puffs;
        return nullptr;
    };
    struct Case {
        uint16_t health;
        uint16_t healthAfter;
        int puffs;
        uint8_t state;
    };
    // A burn takes 1 health every 120 frames and puffs every 6. Over 1000 frames that is 8 hits,
    // 20 to 12, and 166 puffs. With 3 health the third hit comes at frame 360, after 60 puffs.
    const Case cases[] = {
        {20, 12, 166, 1},                        // 8 hits in 1000 frames, then the burn is over
        {3, 0, 360 / 6, EnemyBase::kState_Dead}, // the third hit kills, and the fire goes out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        puffs = 0;
        TestEnemy* e = Spawn(100, 159);
        e->ai = nullptr; // no states, only the burn
        e->SetHealth(c.health);
        e->flammable = 1;
        // The flame itself does 0 damage, so the health lost below comes from the burn alone.
        AttackRecord flame(AttackRecord::kKind_Fire, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
        e->TakeHit(flame);
        EXPECT_EQ(e->burnFrames, EnemyBase::kBurnFrames);
        // Runs 200 frames past the end of the burn, so a hit or puff after it would show in the
        // numbers.
        for (int frame = 0; frame < 1200; ++frame) e->Update();
        EXPECT_EQ(e->health, c.healthAfter);
        EXPECT_EQ(puffs, c.puffs);
        EXPECT_EQ(e->burning, 0);
        EXPECT_EQ(e->targetColour, 0xFFFFFFu);
        EXPECT_EQ(e->state, c.state);
        layer.objects.DeleteAll();
    }
    GameEntity::s_createBurnEffect = saved;
}

} // namespace enemy_base_test
