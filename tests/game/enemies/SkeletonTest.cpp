// The skeleton: ordinary hits only collapse it into a heap the heroine stands on, the elephant alone
// breaks a heap, it gets up after ten seconds (the sixth time completes an achievement), it lobs bones
// only from the playfield she is on or one in front of it, and the lying kind waits for her.
#include "game/enemies/Skeleton.h"

#include <gtest/gtest.h>

#include <set>

#include "game/effects/DebrisBurst.h"
#include "game/enemies/Projectile.h"
#include "game/pickups/Gem.h"
#include "game/progress/AchievementTable.h"
#include "tests/game/enemies/EnemyTestWorld.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace enemy_test;

// Typed as uint8_t to match the state field and to share one type with the cast value in the
// conditional expression further down.
constexpr uint8_t kCollapsed = Skeleton::kState_Collapsed;

// An environment whose playfields are the layers given, in order.
class PlayfieldEnv : public Env {
public:
    // The last layer and a layer that is not listed both give null, which ends a walk through the
    // playfields. With order {a, b, c}, b gives c and c gives null. Writing i + 1 < size, not i <
    // size - 1, keeps an empty order from wrapping round.
    EntityLayer* GetNextPlayfield(EntityLayer* layer) override {
        for (size_t i = 0; i + 1 < order.size(); ++i)
            if (order[i] == layer) return order[i + 1];
        return nullptr;
    }
    std::vector<EntityLayer*> order;
};

class SkeletonTest : public EnemyWorld {
protected:
    // The sheets are registered before any skeleton is spawned. The walk clip and the achievement
    // table are shared by the whole program, so both start afresh here; otherwise a pace or an
    // achievement from one test would show up in the next.
    void SetUp() override {
        EnemyWorld::SetUp();
        Register("skeleton.anm", BoxedSheet(73));
        Register("bashblock_pieces.anm", BoxedSheet(4));
        Skeleton::ResetWalkClip();
        AchievementTable::Init(nullptr, 0);
        solidRoom = MakeRoomOf<SolidRoom>();
        RemoveHeroine();
    }
    // The base world is taken down first, and the shared clip and table are put back after it,
    // while no test is using them.
    void TearDown() override {
        EnemyWorld::TearDown();
        Skeleton::ResetWalkClip();
        AchievementTable::Shutdown();
    }
    // Runs frames until the skeleton is in state, at most limit; the frames run.
    int Until(Skeleton& s, uint8_t wanted, int limit) {
        // Returns 0 when the skeleton is already in the wanted state. A result equal to limit
        // means that time ran out, which is why callers assert that it is smaller. A skeleton that
        // is gone ends the wait too.
        int n = 0;
        while (s.state != wanted && n < limit && !Gone(s)) n += Frames(s, 1);
        return n;
    }
    // Knocked down with one big hit and left a frame to lie down.
    void Collapse(Skeleton& s) {
        // A hit of 20 is far more than its health of 6, so it goes down at once and also drops a
        // gem, which callers counting gems must allow for. The first frame switches the state and
        // the second runs the heap's own entry. A failed assertion here leaves this helper but not
        // the calling test.
        ASSERT_TRUE(Hit(s, 20));
        Frames(s, 1);
        ASSERT_EQ(s.state, kCollapsed);
        Frames(s, 1);
    }
    std::vector<Gem*> Gems() {
        std::vector<Gem*> gems;
        // Gems are returned in list order, so a caller can take the last one as the newest.
        for (Entity2D* e = room->lists[kEntityList_Pickups].head; e; e = e->next)
            if (auto* gem = dynamic_cast<Gem*>(e)) gems.push_back(gem);
        return gems;
    }
    int Count(EntityList2D& list) {
        int n = 0;
        for (Entity2D* e = list.head; e; e = e->next) ++n;
        return n;
    }

    SolidRoom* solidRoom = nullptr;
};

TEST_F(SkeletonTest, NoHitButTheElephantsEverDestroysIt) {
    const uint8_t kinds[] = {AttackRecord::kKind_HairWhip,     AttackRecord::kKind_PikeBall,
                             AttackRecord::kKind_Fire,         AttackRecord::kKind_Lightning,
                             AttackRecord::kKind_PlayerBubble, AttackRecord::kKind_Ramming};
    for (uint8_t kind : kinds) {
        SCOPED_TRACE(int(kind));
        Skeleton& s = Spawn<Skeleton>(100, 159);
        Frames(s, 2);
        // However hard and however often, it only collapses and keeps one point of health.
        for (int i = 0; i < 6; ++i) {
            // The result is ignored on purpose: the first hit lands, and those that follow meet a
            // heap that refuses them.
            Hit(s, 20, kind);
            Frames(s, 10);
            EXPECT_EQ(s.health, 1);
            EXPECT_EQ(s.state, kCollapsed);
        }
        // Even one point of damage is turned away by the heap, so these kinds are stopped by the
        // state and not by the amount.
        EXPECT_EQ(s.CanBeHit(AttackRecord(kind, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1)), false);
        EXPECT_FALSE(Gone(s));
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

TEST_F(SkeletonTest, SmallHitsWearItDownToOnePointThenItCollapsesWithoutADrop) {
    Skeleton& s = Spawn<Skeleton>(100, 159);
    Frames(s, 2);
    // Health starts at 6. Four hits of 1 take it through 5, 4, 3 and 2 with the skeleton still up,
    // and the fifth leaves 1 and brings it down.
    for (uint16_t expected = 5; expected >= 2; --expected) {
        Hit(s, 1);
        Frames(s, 1);
        EXPECT_EQ(s.health, expected);
        EXPECT_NE(s.state, kCollapsed);
    }
    Hit(s, 1);
    Frames(s, 1);
    EXPECT_EQ(s.health, 1);
    EXPECT_EQ(s.state, kCollapsed);
    EXPECT_EQ(Played({Skeleton::kSound_Collapse}).size(), 1u);
    // The last hit leaves exactly one point, so it never counts as a kill. A hit that empties the
    // health, as in the next test, does drop a gem.
    EXPECT_TRUE(Gems().empty());
}

// At one point of health after getting up, every hit that brings it down again counts as a kill first:
// a medium gem each time, and still only a collapse.
TEST_F(SkeletonTest, EachCollapseAfterAGetUpDropsAMediumGem) {
    Skeleton& s = Spawn<Skeleton>(100, 159);
    Frames(s, 2);
    Collapse(s);
    const size_t firstDrop = Gems().size();
    EXPECT_EQ(firstDrop, 1u); // the big hit emptied its health
    for (size_t round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        // The heap lasts about 600 frames, so 700 leaves some slack. The hit comes in the get-up
        // state, where the skeleton can be struck again.
        ASSERT_LT(Until(s, Skeleton::kState_GetUp, 700), 700);
        Hit(s, 1);
        Frames(s, 1);
        EXPECT_EQ(s.state, kCollapsed);
        EXPECT_EQ(s.health, 1);
        const std::vector<Gem*> gems = Gems();
        // One gem comes from the first collapse and one from each round, so the total goes 2, 3,
        // 4.
        ASSERT_EQ(gems.size(), firstDrop + round);
        EXPECT_EQ(gems.back()->size, Gem::kSize_Medium);
        EXPECT_FALSE(Gone(s));
    }
}

TEST_F(SkeletonTest, TheHeapIsASolidUntilItGetsUpShattersOrIsDeleted) {
    enum End { kGetUp, kShatter, kDelete };
    for (End end : {kGetUp, kShatter, kDelete}) {
        SCOPED_TRACE(int(end));
        Skeleton& s = Spawn<Skeleton>(100, 159);
        Frames(s, 2);
        // A standing skeleton is no platform; the solid appears with the collapse.
        EXPECT_EQ(solidRoom->solids, 0);
        ASSERT_TRUE(Hit(s, 20));
        Frames(s, 1);
        EXPECT_EQ(solidRoom->solids, 1);
        // The behaviour enters the heap afresh on the next frame: still one solid.
        Frames(s, 1);
        EXPECT_EQ(solidRoom->solids, 1);
        EXPECT_EQ(s.solidMode, Skeleton::kSolidMode);
        // Opened before the switch so that it catches the line logged while the skeleton is being
        // deleted.
        LogCapture log;
        switch (end) {
        case kGetUp:
            // Frame 0 of the heap has run; it is up on frame 601.
            Frames(s, 600);
            EXPECT_EQ(s.state, kCollapsed);
            EXPECT_EQ(solidRoom->solids, 1);
            Frames(s, 1);
            EXPECT_EQ(s.state, Skeleton::kState_GetUp);
            EXPECT_EQ(solidRoom->solids, 0);
            EXPECT_EQ(s.collapses, 1);
            break;
        case kShatter:
            ASSERT_TRUE(Hit(s, 1, AttackRecord::kKind_Elephant));
            // The first frame acts on the hit and the second runs the shattered state, by which
            // time the solid has to be gone.
            Frames(s, 2);
            EXPECT_EQ(s.state, Skeleton::kState_Shattered);
            EXPECT_EQ(solidRoom->solids, 0);
            break;
        case kDelete:
            // Deleting a skeleton that still lies in a heap must take its solid along, or she
            // could stand on something that no longer exists.
            room->lists[kEntityList_Enemies].DeleteAll();
            EXPECT_EQ(solidRoom->solids, 0);
            EXPECT_TRUE(log.Contains("Removing skeleton platform"));
            break;
        }
        room->lists[kEntityList_Enemies].DeleteAll();
        env.deleteQueue.DeleteAll();
        // Checked again after everything is destroyed: a solid already removed by getting up or
        // shattering must not be removed a second time, which would push the count below 0.
        EXPECT_EQ(solidRoom->solids, 0);
    }
}

TEST_F(SkeletonTest, OnlyTheElephantShattersAHeap) {
    const uint8_t kinds[] = {AttackRecord::kKind_HairWhip, AttackRecord::kKind_PikeBall,
                             AttackRecord::kKind_Fire,     AttackRecord::kKind_Lightning,
                             AttackRecord::kKind_Ramming,  AttackRecord::kKind_Elephant};
    for (uint8_t kind : kinds) {
        SCOPED_TRACE(int(kind));
        const bool elephant = kind == AttackRecord::kKind_Elephant;
        Skeleton& s = Spawn<Skeleton>(100, 159);
        Frames(s, 2);
        Collapse(s);
        const size_t gems = Gems().size();
        // Throws away the sound of the collapse, so the counts below belong to the hit under test.
        sounds.Take({Skeleton::kSound_Throw, Skeleton::kSound_Shatter, Skeleton::kSound_Collapse});
        // Hit returns whether the blow was accepted, and a heap accepts the elephant's alone among
        // these kinds.
        EXPECT_EQ(Hit(s, 1, kind), elephant);
        Frames(s, 1);
        EXPECT_EQ(s.state, elephant ? uint8_t(Skeleton::kState_Shattered) : kCollapsed);
        // Shattered: the rubble and sound at once, a gem, gone on the second frame.
        EXPECT_EQ(Gems().size(), gems + (elephant ? 1 : 0));
        Frames(s, 1);
        EXPECT_EQ(Played({Skeleton::kSound_Shatter}).size(), elephant ? 1u : 0u);
        int bursts = 0;
        for (Entity2D* e = room->lists[kEntityList_Effects].head; e; e = e->next)
            if (auto* burst = dynamic_cast<DebrisBurst*>(e)) {
                ++bursts;
                EXPECT_EQ(burst->pieceCount, Skeleton::kRubblePieces);
            }
        EXPECT_EQ(bursts, elephant ? 1 : 0);
        Frames(s, 1);
        EXPECT_EQ(Gone(s), elephant);
        room->lists[kEntityList_Enemies].DeleteAll();
        room->lists[kEntityList_Effects].DeleteAll();
        // A shattered skeleton has left the enemy list, so the delete queue is emptied as well to
        // keep one case's entities out of the next.
        env.deleteQueue.DeleteAll();
    }
}

TEST_F(SkeletonTest, TheSixthGetUpCompletesTheAchievementOnce) {
    Skeleton& s = Spawn<Skeleton>(100, 159);
    Frames(s, 2);
    // The capture spans the whole loop, so the award lines add up across rounds. The total has to
    // stay at 1 after the seventh and eighth get-ups, which shows that the award is given once.
    LogCapture log;
    for (int getUp = 1; getUp <= 8; ++getUp) {
        SCOPED_TRACE(getUp);
        Hit(s, 20);
        Frames(s, 1);
        ASSERT_EQ(s.state, kCollapsed);
        ASSERT_LT(Until(s, Skeleton::kState_GetUp, 700), 700);
        // The counter goes up on getting up, not on falling, so it equals the round number here.
        EXPECT_EQ(s.collapses, getUp);
        const AchievementRecord* record = GetAchievementRecord(Skeleton::kAchievementAndStayDown);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ((record->flags & AchievementRecord::kFlag_Completed) != 0, getUp >= 6);
        int awards = 0;
        for (const std::string& line : log.Lines())
            awards += line.find("Acquired Achievement") != std::string::npos;
        EXPECT_EQ(awards, getUp >= 6 ? 1 : 0);
    }
}

// Where the skeleton's layer stands among the playfields (-1: not one) against the current one, and
// how far outside the view it stands.
TEST_F(SkeletonTest, BonesFlyOnlyFromTheCurrentPlayfieldOrOneInFrontNearTheView) {
    struct Case {
        const char* what;
        int index;   // of its layer among three playfields, -1 none
        int current; // the current playfield
        int outside; // px left of the view
        bool throws;
    } const cases[] = {
        {"on the current playfield", 1, 1, 0, true}, {"one in front of it", 2, 1, 0, true},
        {"two in front of it", 2, 0, 0, true},       {"behind it", 0, 1, 0, false},
        {"not a playfield", -1, 1, 0, false},        {"15 px outside the view", 1, 1, 15, true},
        {"16 px outside the view", 1, 1, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Room other0(FloorRow()), other1(FloorRow()), other2(FloorRow());
        std::vector<EntityLayer*> fields = {&other0, &other1, &other2};
        if (c.index >= 0) fields[size_t(c.index)] = room.get();
        PlayfieldEnv fieldEnv;
        fieldEnv.order = fields;
        fieldEnv.current = fields[size_t(c.current)];
        // The view's left edge is put at the skeleton's x plus the wanted distance. With 15 the
        // view starts at 115 and the bone flies; with 16 it starts at 116 and it does not.
        fieldEnv.camera.position = FixedVec2{FixedFromInt(100 + c.outside), 0};
        LevelObjectRecord r{};
        r.type = Skeleton::kTypePatrol;
        r.x = 100, r.y = 159;
        // Built by hand because it needs this case's environment, not the fixture's.
        auto* s = new Skeleton(&fieldEnv, room.get(), r, nullptr);
        room->lists[kEntityList_Enemies].Append(s);
        s->state = Skeleton::kState_Throw;
        // Forces the throw state's entry code to run although the state was set from outside. The
        // long AI timer then keeps the plan from moving on during the four updates.
        s->forceEnter = 1;
        s->ai->stateTimer = 1000;
        sounds.Take({Skeleton::kSound_Throw, Skeleton::kSound_Shatter, Skeleton::kSound_Collapse});
        for (int i = 0; i < 4; ++i) s->Update();
        EXPECT_EQ(Count(room->lists[kEntityList_Projectiles]), c.throws ? 1 : 0);
        EXPECT_EQ(s->bonesThrown, c.throws ? 1 : 0);
        EXPECT_EQ(Played({Skeleton::kSound_Throw}).size(), c.throws ? 1u : 0u);
        if (auto* bone = dynamic_cast<Projectile*>(room->lists[kEntityList_Projectiles].head)) {
            EXPECT_TRUE(bone->isBone);
            EXPECT_EQ(bone->attack->damage, Skeleton::kBoneDamage);
            EXPECT_EQ(bone->velocity.x, Skeleton::kBoneSpeedX);
            EXPECT_EQ(bone->diesOnAnyTile, 1);
        }
        // The entities point at fieldEnv, which ends with this pass of the loop, so the lists and
        // its delete queue are emptied while it still exists.
        for (EntityList2D& list : room->lists) list.DeleteAll();
        fieldEnv.deleteQueue.DeleteAll();
    }
}

TEST_F(SkeletonTest, AfterThreeBonesEachAttackEndsAfterOneThrow) {
    PlaceHeroine(60, 159);
    // Bones need the skeleton's layer to be the current playfield or one in front of it, so the
    // room is made current.
    env.current = room.get();
    Skeleton& s = Spawn<Skeleton>(100, 159, true);
    s.ai->mode = SkeletonAi::kMode_Attack;
    // Throws counted per attack: the state 23 entries between returns to patrol.
    std::vector<int> throwsPerAttack;
    int throws = 0;
    uint8_t last = 0;
    for (int frame = 0; frame < 4000 && throwsPerAttack.size() < 3; ++frame) {
        Frames(s, 1);
        // A throw is counted on the change into the state, since the state itself lasts many
        // frames.
        if (s.state != last && s.state == Skeleton::kState_Throw) ++throws;
        // The return to walking closes an attack. Asking for at least one throw keeps walks before
        // the first bone from adding zeros to the list.
        if (s.state != last && s.state == EnemyBase::kState_Walk && throws > 0) {
            throwsPerAttack.push_back(throws);
            throws = 0;
            // Replaces whatever the patrol had planned with a direct return to the attack, and
            // clearing the timer makes it start without waiting. The bone count is left alone,
            // because its carrying over from attack to attack is what is tested.
            s.ai->queue.Clear();
            s.ai->queue.Push(AiCommand::kTestCondition, 0, 0);
            s.ai->queue.Push(AiCommand::kSetMode, SkeletonAi::kMode_Attack, 0);
            s.ai->stateTimer = 0;
        }
        last = s.state;
    }
    // The first attack uses up the three bones; from then on each attack stops after one.
    EXPECT_EQ(throwsPerAttack, (std::vector<int>{3, 1, 1}));
}

TEST_F(SkeletonTest, TheLyingKindGetsUpWhenSheComesWithinEightyPixels) {
    for (int distance : {81, 80}) {
        SCOPED_TRACE(distance);
        PlaceHeroine(100 + distance, 159);
        Skeleton& s = Spawn<Skeleton>(100, 159);
        // Spawned as the ordinary kind and then turned into the lying one, which takes both the
        // type and the AI mode.
        s.objectType = Skeleton::kTypeLying;
        s.ai->mode = SkeletonAi::kMode_Lying;
        Frames(s, 30);
        const bool near = distance <= Skeleton::kLyingWakeRange;
        // The range includes its limit: at 80 px it gets up, at 81 px it is still lying after 30
        // frames.
        EXPECT_EQ(s.state, near ? Skeleton::kState_GetUp : Skeleton::kState_Lying);
        if (near) {
            // Up: it attacks.
            ASSERT_LT(Until(s, Skeleton::kState_WindUp, 200), 200);
            EXPECT_EQ(s.ai->mode, SkeletonAi::kMode_Attack);
        }
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

TEST_F(SkeletonTest, EveryWalkPicksAPaceForTheSharedWalkClip) {
    Skeleton& a = Spawn<Skeleton>(60, 159);
    Skeleton& b = Spawn<Skeleton>(140, 159);
    std::set<uint16_t> seen;
    for (int walk = 0; walk < 30; ++walk) {
        Skeleton& s = walk % 2 ? a : b;
        s.state = EnemyBase::kState_Walk;
        // Picking a pace belongs to entering the walk, so the entry is forced even when the
        // skeleton is already walking.
        s.forceEnter = 1;
        Frames(s, 1);
        bool known = false;
        // Speed and ticks must come from the same pace. The speed belongs to the skeleton but the
        // ticks belong to the shared clip, so they are compared right after this walk begins,
        // before the other skeleton's next walk can change the clip.
        for (const Skeleton::Pace& pace : Skeleton::kPaces)
            known |= pace.speed == s.walkSpeed && pace.ticks == Skeleton::WalkTicks();
        EXPECT_TRUE(known) << s.walkSpeed << " " << Skeleton::WalkTicks();
        seen.insert(s.walkSpeed);
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(SkeletonTest, AHeapDealsNoContactDamage) {
    PlaceHeroine(100, 159);
    Skeleton& s = Spawn<Skeleton>(100, 159);
    Frames(s, 1);
    // Standing, it hurts her on touch.
    ASSERT_EQ(heroine.receivedCount, 1);
    EXPECT_EQ(heroine.receivedHead->damage, Skeleton::kContactDamage);
    Collapse(s);
    // Cleared after the collapse, so hits taken while it was still standing are not counted
    // against the heap.
    heroine.ClearReceivedAttacks();
    Frames(s, 30);
    EXPECT_EQ(s.state, kCollapsed);
    EXPECT_EQ(heroine.receivedCount, 0);
}

} // namespace
