// The mergirl: out of reach while diving and submerged, harmless while surfacing, her bubble only near
// the view, her kiss fading out, her gem dropped once when she is removed; and her shared operations,
// as any enemy calls them.
#include "game/enemies/Mergirl.h"

#include <gtest/gtest.h>

#include "game/gfx/Camera2D.h"
#include "game/pickups/Gem.h"
#include "tests/game/enemies/EnemyTestWorld.h"

namespace {

using namespace enemy_test;

// A plain enemy that counts its drops.
class Dropper : public EnemyBase {
public:
    Dropper(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
            LevelObjectSpawn* spawn)
        : EnemyBase(environment, layer, record, 0, 0, spawn) {}
    // Counts the call and places nothing in the room, so a test can tell an enemy's own drop from
    // a gem put directly into the object list.
    void DropItem() override { ++drops; }
    int drops = 0;
};

// Runs Mergirl's static operations on a Dropper, which is not a Mergirl, so what they do here
// rests on what any EnemyBase has.
class MergirlSharedTest : public EnemyWorld {
protected:
    void SetUp() override {
        EnemyWorld::SetUp();
        MakeRoom();
    }
    EntityList2D& Objects() { return *room->GetObjectList(); }
    EntityList2D& Projectiles() { return room->lists[kEntityList_Projectiles]; }
};

TEST_F(MergirlSharedTest, DestroyWithDropDropsThroughTheSlotOncePerLife) {
    Dropper& enemy = Spawn<Dropper>(100, 159);
    Mergirl::DestroyWithDrop(enemy);
    EXPECT_EQ(enemy.drops, 1);
    EXPECT_TRUE(Gone(enemy));
    // She is already in the delete queue but not yet freed, so the reference still holds and the
    // repeated call can be checked against the drop count.
    Mergirl::DestroyWithDrop(enemy);
    EXPECT_EQ(enemy.drops, 1) << "already queued: no second drop";
    EXPECT_TRUE(Gone(enemy));
}

TEST_F(MergirlSharedTest, DropMediumGemPlacesOneRandomColouredGem) {
    // The second place has a negative x, outside the room, so a gem whose position was clamped to
    // the room would fail the comparison below.
    const FixedVec2 places[] = {{FixedFromInt(100), FixedFromInt(159)}, {FixedFromInt(-30), FixedFromInt(7)}};
    for (uint32_t seed : {1u, 2u, 3u, 99u}) {
        for (const FixedVec2& at : places) {
            SCOPED_TRACE(seed);
            Dropper& enemy = Spawn<Dropper>(0, 0);
            enemy.position = at;
            // The first draw after seeding foretells the colour. The same seed is set again before
            // the drop, so DropMediumGem must take its colour from its first draw, modulo 5.
            // Seeding comes after Spawn, so numbers drawn while spawning cannot shift the
            // sequence.
            GameSrand(seed);
            const int colour = GameRand() % 5;
            GameSrand(seed);
            Mergirl::DropMediumGem(enemy);
            ASSERT_EQ(Objects().count, 1u);
            auto* gem = dynamic_cast<Gem*>(Objects().head);
            ASSERT_NE(gem, nullptr);
            EXPECT_EQ(gem->size, Gem::kSize_Medium);
            EXPECT_EQ(gem->colour, colour);
            EXPECT_EQ(gem->position, at);
            EXPECT_EQ(gem->depth, 1u);
            EXPECT_EQ(enemy.drops, 0) << "the gem is not the entity's own drop";
            // Both lists are emptied on each pass, otherwise the next pass would find two gems and
            // fail its count of one.
            Objects().DeleteAll();
            room->lists[kEntityList_Enemies].DeleteAll();
        }
    }
}

TEST_F(MergirlSharedTest, StartAttackDamage2IsTheBaseAttackHittingForTwo) {
    Dropper& enemy = Spawn<Dropper>(100, 159);
    Mergirl::StartAttackDamage2(enemy);
    // A copy, because the second start overwrites the enemy's record in place and the two attack
    // ids are compared afterwards.
    const AttackRecord first = enemy.contactAttack;
    EXPECT_EQ(first.damage, 2);
    EXPECT_EQ(first.kind, AttackRecord::kKind_EnemyContact);
    EXPECT_EQ(first.source, enemy.position);
    EXPECT_EQ(first.guardFrames, 120);
    // Moving her 5 px between the starts shows that the source is read from the current position
    // at each start, not kept from the first one.
    enemy.position.x += FixedFromInt(5);
    Mergirl::StartAttackDamage2(enemy);
    EXPECT_NE(enemy.contactAttack.attackId, first.attackId) << "a fresh attack each start";
    EXPECT_EQ(enemy.contactAttack.source, enemy.position);
    EXPECT_EQ(enemy.contactAttack.damage, 2);
}

class MergirlTest : public MergirlSharedTest {
protected:
    void SetUp() override {
        MergirlSharedTest::SetUp();
        Register("mergirl.anm", BoxedSheet(111));
        Register("player_bubble.anm", BoxedSheet(4));
    }
    // Holds her in a state for good.
    static void Hold(Mergirl& mergirl, uint8_t state) {
        // Writes the state directly, past the AI queue. The timer of 60000 is far above the few
        // hundred frames the longest test runs, so the state does not run out by time.
        mergirl.state = state;
        mergirl.ai->stateTimer = 60000;
    }
    Mergirl& Standing(int16_t x = 100) {
        Mergirl& mergirl = Spawn<Mergirl>(x, 159);
        // Her first frame plans a cycle and sets the state timer. Running it here means that a
        // later Hold is not overwritten by that first plan.
        Frames(mergirl, 1);
        return mergirl;
    }
    // Clears what one case leaves for the next. Entities that are gone sit in the delete queue
    // rather than in a room list, so both are emptied. References obtained from Spawn or Standing
    // are dangling after this call.
    void Reset() {
        for (EntityList2D& list : room->lists) list.DeleteAll();
        env.deleteQueue.DeleteAll();
        heroine.ClearReceivedAttacks();
        RemoveHeroine();
        env.camera.position = FixedVec2{};
    }
};

TEST_F(MergirlTest, StartsRisingAndPlansACycleOnHerFirstFrame) {
    Mergirl& mergirl = Spawn<Mergirl>(100, 159);
    EXPECT_EQ(mergirl.state, Mergirl::kState_Rise);
    EXPECT_EQ(mergirl.ai->mode, MergirlAi::kMode_Cycle);
    EXPECT_TRUE(mergirl.ai->queue.Empty());
    EXPECT_EQ(mergirl.health, Mergirl::kHealth);
    EXPECT_EQ(mergirl.contactAttack.damage, 2);
    Frames(mergirl, 1);
    EXPECT_FALSE(mergirl.ai->queue.Empty());
    EXPECT_NE(mergirl.ai->stateTimer, 0);
}

TEST_F(MergirlTest, PlanIsEitherSpitOrKissThenDiveUnderAndSurface) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        GameSrand(seed);
        // Repeats the plan's draws in their order: the first picks spit or kiss, the second the
        // time under water. That time is 60 to 89 frames; a draw of 95, for example, gives 95 % 30
        // + 60 = 65.
        const bool spit = GameRand() % 2 == 0;
        const uint16_t under = uint16_t(GameRand() % 30 + 60);
        std::vector<AiCommand> want;
        if (spit)
            want = {{1, 23, 120}, {3, 0, 0}, {1, 24, 45}, {3, 0, 0}, {1, 25, 520}};
        else
            want = {{3, 0, 0}, {1, 26, 520}, {1, 2, 40}};
        // Both branches end in the same three commands, so a spit plan has 5 + 3 = 8 commands and
        // a kiss plan 3 + 3 = 6.
        want.push_back({1, 22, 580});
        want.push_back({1, 20, under});
        want.push_back({1, 21, 500});
        Mergirl& mergirl = Spawn<Mergirl>(100, 159);
        // A stale command is queued first. The count and the first pop below match only if
        // planning empties the queue before filling it.
        mergirl.ai->queue.Push(AiCommand::kRunState, 99, 1);
        GameSrand(seed);
        mergirl.ai->PlanCommands();
        ASSERT_EQ(mergirl.ai->queue.Count(), want.size());
        for (const AiCommand& w : want) {
            const AiCommand got = mergirl.ai->queue.Pop();
            EXPECT_EQ(got.kind, w.kind);
            EXPECT_EQ(got.value, w.value);
            EXPECT_EQ(got.frames, w.frames);
        }
        // The loop above has popped every command, so the queue starts empty here and must stay
        // so.
        mergirl.ai->SetMode(0);
        mergirl.ai->PlanCommands();
        EXPECT_TRUE(mergirl.ai->queue.Empty()) << "mode 0 plans nothing";
        Reset();
    }
}

TEST_F(MergirlTest, UnderwaterSheIsOutOfReachAndSurfacingHarmless) {
    struct Case {
        // Surfacing is the one row where the two answers differ: she can be hit but does not hurt.
        // Submerged and diving rule out both.
        uint8_t state;
        bool hittable;
        bool hurtsByContact;
    } const cases[] = {
        {Mergirl::kState_Submerged, false, false}, {Mergirl::kState_Surface, true, false},
        {Mergirl::kState_Dive, false, false},      {Mergirl::kState_Hover, true, true},
        {Mergirl::kState_Rise, true, true},        {EnemyBase::kState_Idle, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        Mergirl& mergirl = Standing();
        // The heroine stands on the very same spot in every case, so when she receives no attack
        // the state is the reason, not the distance.
        PlaceHeroine(100, 159);
        Hold(mergirl, c.state);
        Frames(mergirl, 1);
        EXPECT_EQ(heroine.receivedCount != 0, c.hurtsByContact);
        // EXPECT does not stop the test on failure, so the head is checked for null before it is
        // read.
        if (c.hurtsByContact && heroine.receivedHead) {
            EXPECT_EQ(heroine.receivedHead->damage, 2);
        }
        AttackRecord whip(AttackRecord::kKind_PikeBall, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1);
        EXPECT_EQ(mergirl.CanBeHit(whip), c.hittable);
        // A hit handed to her directly is refused the same way.
        mergirl.TakeHit(whip);
        EXPECT_EQ(mergirl.health, c.hittable ? Mergirl::kHealth - 1 : Mergirl::kHealth);
        Reset();
    }
}

TEST_F(MergirlTest, BubbleOnlyWhileSheIsInTheViewWidenedBy40) {
    const int32_t width = g_screenWidth;
    struct Case {
        const char* name;
        // Her place on the screen is 100 - cameraX. A camera at 140 puts her at -40, which still
        // shoots, and 141 puts her at -41, which does not. On the right, 100 - width - 40 puts her
        // at width + 40, the last place that shoots.
        int32_t cameraX; // she stands at x 100
        bool shot;
    } const cases[] = {
        {"in view", 0, true},
        {"39 px left of it", 139, true},
        {"40 px left of it", 140, true},
        {"41 px left of it", 141, false},
        {"40 px right of it", 100 - width - 40, true},
        {"41 px right of it", 100 - width - 41, false},
    };
    for (bool facingLeft : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(facingLeft);
            Mergirl& mergirl = Standing();
            RemoveHeroine();
            mergirl.SetFlipX(facingLeft);
            env.camera.position = FixedVec2{FixedFromInt(c.cameraX), 0};
            Hold(mergirl, Mergirl::kState_Spit);
            // Frames of a state count from 0, so nine updates cover frames 0 to 8 and the tenth is
            // frame 9, where the bubble leaves.
            Frames(mergirl, 9);
            EXPECT_EQ(Projectiles().count, 0u) << "not before frame 9";
            Frames(mergirl, 1);
            ASSERT_EQ(Projectiles().count, c.shot ? 1u : 0u);
            EXPECT_EQ(Played({Mergirl::kSound_Bubble}).size(), c.shot ? 1u : 0u);
            // The held state goes on well past the shot, so a bubble repeated within the same spit
            // would raise the count.
            Frames(mergirl, 20);
            EXPECT_EQ(Projectiles().count, c.shot ? 1u : 0u) << "one bubble per spit";
            Reset();
        }
    }
}

// Each shot leaves from her front by her facing; other states shoot nothing.
TEST_F(MergirlTest, ShotsOfTheStateLeaveFromHerFront) {
    struct Case {
        uint8_t state;
        bool kiss;
        // Offsets from her position, with ahead measured along her facing. A bubble shot to the
        // left from (100, 150) starts at x 100 - 40 = 60 and y 150 - 15 = 135.
        int32_t ahead, above; // px
        Fixed vx, vy, ay;
        uint16_t damage;
    } const cases[] = {
        {Mergirl::kState_Spit, false, 40, 15, Mergirl::kBubbleSpeed, 0, 0, 1},
        {Mergirl::kState_Kiss, true, 2, 26, Mergirl::kKissSpeedX, Mergirl::kKissSpeedY, Mergirl::kKissRise,
         2},
    };
    for (bool facingLeft : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(int(c.state));
            SCOPED_TRACE(facingLeft);
            Mergirl& mergirl = Spawn<Mergirl>(100, 150, facingLeft);
            mergirl.state = c.state;
            // Called without running a frame, so the choice of shot is checked by state alone,
            // apart from the frame and view conditions tested elsewhere.
            Projectile* shot = mergirl.Shoot();
            ASSERT_NE(shot, nullptr);
            EXPECT_EQ(shot->ownerList, &Projectiles());
            EXPECT_EQ(dynamic_cast<MergirlKiss*>(shot) != nullptr, c.kiss);
            const int32_t side = facingLeft ? -1 : 1;
            EXPECT_EQ(shot->position,
                      (FixedVec2{FixedFromInt(100 + side * c.ahead), FixedFromInt(150 - c.above)}));
            // Facing mirrors the horizontal speed only; the vertical speed and the rise are the
            // same on both sides.
            EXPECT_EQ(shot->velocity, (FixedVec2{side * c.vx, c.vy}));
            EXPECT_EQ(shot->acceleration.y, c.ay);
            EXPECT_EQ(shot->attack->damage, c.damage);
            EXPECT_EQ(shot->depth, mergirl.depth - 1);
            EXPECT_EQ((shot->flags & Entity2D::kFlag_FlipX) != 0, facingLeft);
            Reset();
        }
    }
    // 20 and 24 also appear as values in her plan, so being in the middle of a cycle is not enough
    // to make a shot.
    for (uint8_t state : {uint8_t(2), uint8_t(20), uint8_t(24)}) {
        Mergirl& mergirl = Spawn<Mergirl>(100, 150);
        mergirl.state = state;
        EXPECT_EQ(mergirl.Shoot(), nullptr);
        EXPECT_EQ(Projectiles().count, 0u);
        Reset();
    }
}

TEST_F(MergirlTest, KissLeavesOnFrame51DriftingUpward) {
    Mergirl& mergirl = Standing();
    RemoveHeroine();
    mergirl.SetFlipX(true);
    Hold(mergirl, Mergirl::kState_Kiss);
    // 51 updates cover frames 0 to 50 of the state, and the one after them is frame 51.
    Frames(mergirl, 51);
    EXPECT_EQ(Projectiles().count, 0u);
    Frames(mergirl, 1);
    ASSERT_EQ(Projectiles().count, 1u);
    auto* kiss = dynamic_cast<MergirlKiss*>(Projectiles().head);
    ASSERT_NE(kiss, nullptr);
    // Age 0 shows that her frame creates the kiss without also advancing it.
    EXPECT_EQ(kiss->age, 0);
    EXPECT_EQ(Played({Mergirl::kSound_Kiss}).size(), 1u);
}

TEST_F(MergirlTest, KissFadesFromAge601AndGoesAt632) {
    struct Step {
        int age;
        uint8_t alpha;
    } const steps[] = {{600, 31}, {601, 30}, {602, 29}, {620, 11}, {631, 0}};
    // Alpha is full at 31 through age 600 and then falls by one a frame, as 631 - age: 30 at 601,
    // 11 at 620, 0 at 631. The kiss still exists at alpha 0 and goes one frame later.
    RemoveHeroine();
    auto* kiss = new MergirlKiss(&env, room.get());
    kiss->position = kiss->previousPosition = FixedVec2{FixedFromInt(100), FixedFromInt(80)};
    Projectiles().Append(kiss);
    int age = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.age);
        // The ages are totals, so each step runs only the difference. Frames returns how many
        // frames it really ran, so a kiss that ended early fails the assertion on age.
        age += Frames(*kiss, s.age - age);
        ASSERT_EQ(age, s.age);
        EXPECT_EQ(kiss->age, s.age);
        EXPECT_EQ(kiss->alpha, s.alpha);
    }
    EXPECT_FALSE(Gone(*kiss));
    Frames(*kiss, 1);
    EXPECT_TRUE(Gone(*kiss)) << "gone at 632";
}

TEST_F(MergirlTest, AnyHitEndsAKissAtOnce) {
    RemoveHeroine();
    auto* kiss = new MergirlKiss(&env, room.get());
    kiss->position = kiss->previousPosition = FixedVec2{FixedFromInt(100), FixedFromInt(80)};
    Projectiles().Append(kiss);
    Frames(*kiss, 3);
    ASSERT_FALSE(Gone(*kiss));
    // A hit of zero damage is enough, so the end does not come from lost health. The kiss is
    // removed on its next update, not inside the hit.
    EXPECT_TRUE(Hit(*kiss, 0));
    Frames(*kiss, 1);
    EXPECT_TRUE(Gone(*kiss));
}

TEST_F(MergirlTest, KilledSheDropsOneGemWhenRemovedAndNoneWhenDespawned) {
    Mergirl& mergirl = Standing();
    RemoveHeroine();
    Hold(mergirl, Mergirl::kState_Hover);
    Frames(mergirl, 1);
    ASSERT_TRUE(Hit(mergirl, Mergirl::kHealth));
    Frames(mergirl, 1);
    ASSERT_EQ(mergirl.state, EnemyBase::kState_Dead);
    // Frames stops once she is gone, so the result is the length of her death, and 400 is merely
    // an upper limit.
    const int dying = Frames(mergirl, 400);
    EXPECT_TRUE(Gone(mergirl));
    EXPECT_GE(dying, 105) << "the whole death clip first";
    EXPECT_EQ(Played({Mergirl::kSound_LobbedOut, Mergirl::kSound_Explode}),
              (std::vector<int32_t>{Mergirl::kSound_LobbedOut, Mergirl::kSound_Explode}));
    ASSERT_EQ(Objects().count, 1u);
    auto* gem = dynamic_cast<Gem*>(Objects().head);
    ASSERT_NE(gem, nullptr);
    EXPECT_EQ(gem->size, Gem::kSize_Medium);
    // She is still in the delete queue, so the call is valid; it repeats her removal and must not
    // add a second gem.
    mergirl.Destroy();
    EXPECT_EQ(Objects().count, 1u) << "once per life";
    Reset();

    Mergirl& far = Standing();
    // Despawning takes her out without passing through the death that drops the gem. The Reset
    // before it emptied the object list, so the count of 0 speaks for her alone.
    env.DespawnEntity(&far);
    EXPECT_TRUE(Gone(far));
    EXPECT_EQ(Objects().count, 0u);
}

} // namespace
