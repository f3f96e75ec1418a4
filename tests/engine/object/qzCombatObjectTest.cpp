// Combat objects: the damage rules, hits taken once within their guard time, guards, hit stun with
// the body frozen, ray hits sorted, pierced and blocked, and two objects fighting on a test world.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/object/qzCollisionQuerySet.h"
#include "engine/object/qzCombatObject.h"
#include "engine/object/qzDefenseComponent.h"
#include "engine/object/qzPhysicsActor.h"
#include "engine/render/qzTransformStack.h"
#include "tests/engine/object/CombatTestSupport.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tools/qzAnimBankWriter.h"

namespace {

const uint32_t kDefenseGroup = 0x100;
// The bit lies above the low 32, so a mask that names the wall must stay 64 bits wide all the way
// to the query.
const uint64_t kWall = 1ull << 50;

// Records which reaction ran.
class Fighter : public qzCombatObject {
public:
    // The qualified call goes round the override below, so a lethal hit logs "lethal " alone and
    // not "lethal reaction ".
    void OnLethalHit(const qzHitRecord& hit) override {
        calls += "lethal ";
        qzCombatObject::OnHitReaction(hit); // what the base's lethal reaction does, unrecorded
    }
    void OnHitReaction(const qzHitRecord& hit) override {
        calls += "reaction ";
        qzCombatObject::OnHitReaction(hit);
    }
    // Each call appends a word and a space, so the order and the number of reactions are both
    // checked by one string comparison.
    std::string calls;
};

// A fighter with a defense volume of one 64 x 64 box at its position.
struct Armed {
    explicit Armed(const Vec3& at) {
        fighter.SetPosition(at);
        fighter.SetInheritFlags(7);
        fighter.health = fighter.maxHealth = 10;
        defense = new qzDefenseComponent;
        defense->group = kDefenseGroup;
        defense->frameEntryOverride = box.data();
        fighter.AddComponent(defense);
        defense->Start();
        fighter.Start();
    }
    // In these entries 64 units make one world unit, so the box reaches 0.5 to each side of the
    // fighter. It is declared before the fighter, so it is filled before the constructor takes its
    // address and is destroyed only after the fighter and its defense component.
    std::vector<uint8_t> box = EntryData(AnimNamedBox("defense_collision", 0, 0, 64, 64));
    Fighter fighter;
    // Borrowed: the component is attached to the fighter, and this pointer only gives the tests
    // direct access to it.
    qzDefenseComponent* defense;
};

TEST(qzCombatObjectTest, DamageRulesByHitAndState) {
    struct Case {
        const char* name;
        float health;
        float damage;
        uint32_t flags;
        uint8_t protection, guarding, carrying;
        int result;
        float after;
        const char* calls;
    };
    // Health stops at 0: 5 less 10 does not become -5. The leave-one flag stops it at 1 instead,
    // and the hit then counts as an ordinary reaction, not a lethal one. A refusable hit on an
    // unguarded target takes health without the ordinary reaction, 5 - 2 = 3, but still reports a
    // lethal one. A carrying target loses its health with no reaction at all, even at 0.
    const Case cases[] = {
        {"plain", 5, 2, 0, 0, 0, 0, qzCombatObject::kHit, 3, "reaction "},
        {"lethal", 5, 10, 0, 0, 0, 0, qzCombatObject::kHit, 0, "lethal "},
        {"leave one", 5, 10, qzHitRecord::kFlag_LeaveOne, 0, 0, 0, qzCombatObject::kHit, 1, "reaction "},
        {"protected", 5, 2, 0, 1, 0, 0, qzCombatObject::kProtected, 5, ""},
        {"guard refuses", 5, 2, qzHitRecord::kFlag_Refusable, 0, 1, 0, qzCombatObject::kRefused, 5, ""},
        {"unguarded", 5, 2, qzHitRecord::kFlag_Refusable, 0, 0, 0, qzCombatObject::kUnguarded, 3, ""},
        {"unguarded lethal", 5, 9, qzHitRecord::kFlag_Refusable, 0, 0, 0, qzCombatObject::kUnguarded, 0,
         "lethal "},
        {"guard takes others", 5, 2, 0, 0, 1, 0, qzCombatObject::kHit, 3, "reaction "},
        {"while carrying", 5, 9, 0, 0, 0, 1, qzCombatObject::kWhileCarrying, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rules are checked without a current physics world, so nothing here depends on bodies
        // or queries.
        qzPhysicsCurrent = {};
        Fighter target, carried;
        target.maxHealth = 10;
        target.health = c.health;
        target.protection[0] = c.protection;
        target.guarding = c.guarding;
        if (c.carrying) target.Carry(&carried);
        qzHitRecord hit(c.damage, 1.0f, 0.0f);
        hit.flags = c.flags;
        EXPECT_EQ(target.ReceiveHit(hit), c.result);
        EXPECT_FLOAT_EQ(target.health, c.after);
        EXPECT_EQ(target.calls, c.calls);
        EXPECT_FLOAT_EQ(hit.damage, c.damage); // the attacker's record is never lowered
        // The carried fighter is declared last and so destroyed first; releasing it here keeps the
        // target from holding a link to a dead object.
        if (c.carrying) target.ReleaseCarried();
    }
}

TEST(qzCombatObjectTest, RepeatedHitIsTakenOnceUntilItsGuardTimeRunsOut) {
    qzPhysicsCurrent = {};
    Armed target({0, 0, 0});
    // The second argument, 0.5, is the guard time during which a hit with the same id is refused.
    qzHitRecord hit(1.0f, 0.5f, 0.0f);
    EXPECT_EQ(target.fighter.ReceiveHit(hit), qzCombatObject::kHit);
    EXPECT_EQ(target.fighter.ReceiveHit(hit), qzCombatObject::kRefused);
    EXPECT_EQ(target.fighter.ReceiveHit(qzHitRecord(1.0f, 0.5f, 0.0f)), qzCombatObject::kHit); // a new id
    // Two of the three hits counted, so 10 - 1 - 1 = 8.
    EXPECT_FLOAT_EQ(target.fighter.health, 8.0f);
    // No Update runs in this test, so the history kept by the defense component is advanced by
    // hand. Exactly the guard time is enough to forget the hit.
    target.defense->TickHistory(0.5f);
    EXPECT_EQ(target.fighter.ReceiveHit(hit), qzCombatObject::kHit);
}

TEST(qzCombatObjectTest, OneSecondStunFreezesTheBodyThenLetsGo) {
    PhysicsTestWorld physics;
    Fighter fighter;
    auto* body = new qzPhysicsActor;
    ASSERT_TRUE(body->CreateBoxBody(0.5f, 0.5f, 0.5f));
    ASSERT_TRUE(fighter.AttachBody(body));
    fighter.health = fighter.maxHealth = 10;
    fighter.stunScale = 0.5f;
    fighter.Start();
    qzHitRecord hit(1.0f, 0.0f, 0.0f);
    // A stunFactor of 2 against the fighter's stunScale of 0.5 makes a stunTime of 1 second.
    hit.stunFactor = 2.0f;
    ASSERT_EQ(fighter.ReceiveHit(hit), qzCombatObject::kHit);
    EXPECT_FLOAT_EQ(fighter.stunTime, 1.0f);
    EXPECT_TRUE(fighter.stunned);
    int frozenFrames = 0;
    // The loop runs well past the end of the stun, so the release is covered as well as the
    // freeze. The attack has to be disabled on exactly the frames the fighter is stunned,
    // including the one where it changes.
    for (int frame = 0; frame < 90; ++frame) {
        fighter.Update(kStep);
        if (body->IsFrozen()) ++frozenFrames;
        EXPECT_EQ(fighter.Attack().disabled, fighter.stunned);
    }
    // One update marks the pause, the next applies it; the last frame of the second lets go.
    EXPECT_GE(frozenFrames, 57);
    EXPECT_LE(frozenFrames, 59);
    EXPECT_FALSE(body->IsFrozen());
    EXPECT_FALSE(fighter.stunned);
    // The body is detached before it is deleted, so the fighter, which is destroyed later, holds
    // no pointer to freed memory.
    fighter.DetachBody(body);
    delete body;
}

TEST(qzCombatObjectTest, CarriedObjectBecomesAChildFollowsItsTargetAndIsDroppedWhenTheCarrierIsHit) {
    PhysicsTestWorld physics;
    qzEntity scene;
    auto* carrier = new Fighter;
    auto* carried = new Fighter;
    scene.AddChild(carrier);
    scene.AddChild(carried);
    carrier->health = carrier->maxHealth = 10;
    auto* body = new qzPhysicsActor;
    ASSERT_TRUE(body->CreateBoxBody(0.5f, 0.5f, 0.5f));
    ASSERT_TRUE(carried->AttachBody(body));

    // Both fighters start as children of the scene; carrying moves the second one under the
    // carrier, and the two sides of the link must agree.
    carrier->Carry(carried);
    EXPECT_EQ(carried->GetParent(), carrier);
    EXPECT_EQ(carrier->Carried(), carried);
    EXPECT_EQ(carrier->CarriedCount(), 1);
    EXPECT_EQ(carried->CarriedBy(), carrier);
    EXPECT_FALSE(carrier->SphereTest());

    carried->SetMoveTarget(0, {4, 0, 0});
    // Covering 4 units in 0.5 seconds takes a velocity of 8. The test steps no world here, so the
    // two updates alone must bring the body to x = 4.
    carried->Update(0.5f); // asks for the velocity that arrives in one step
    carried->Update(0.5f);
    Vec3 p;
    body->GetPosition(&p);
    EXPECT_NEAR(p.x, 4.0f, 1e-4f);
    // With keepStill set, a new target back at 0 must not move the body, which stays at x = 4.
    carried->keepStill = 1;
    carried->SetMoveTarget(0, {0, 0, 0});
    carried->Update(0.5f);
    carried->Update(0.5f);
    body->GetPosition(&p);
    EXPECT_NEAR(p.x, 4.0f, 1e-4f);

    // ReceiveHit on a carrying fighter answers kWhileCarrying, but TakeHitFrom must give a plain
    // kHit because the carried object is dropped first. The damage still counts: 10 - 2 = 8.
    EXPECT_EQ(carrier->TakeHitFrom(qzHitRecord(2.0f, 1.0f, 0.0f)), qzCombatObject::kHit); // carries no more
    EXPECT_EQ(carrier->Carried(), nullptr);
    EXPECT_EQ(carrier->CarriedCount(), 0);
    EXPECT_EQ(carried->CarriedBy(), nullptr);
    EXPECT_EQ(carried->GetParent(), nullptr);
    EXPECT_FLOAT_EQ(carrier->health, 8.0f);
    carried->DetachBody(body);
    delete body;
    // Once dropped it has no parent, so the test has to delete it; the carrier is still a child of
    // the scene.
    delete carried;
}

class qzCombatSceneTest : public ::testing::Test {
protected:
    // The transform stack is static state shared between tests, so each one starts by resetting
    // it.
    void SetUp() override { qzTransformStack::Reset(); }
    // TearDown runs before the fixture's members are destroyed, so the current world is cleared
    // while the world object still exists.
    void TearDown() override { qzPhysicsCurrent = {}; }
    void Place(Armed& armed) { armed.fighter.Update(kStep); }

    PhysicsTestWorld physics;
};

TEST_F(qzCombatSceneTest, RayHitsAreSortedPiercedAndBlocked) {
    struct Case {
        const char* name;
        uint32_t pierce;
        bool wall;
        float health[3]; // of the targets at x = 2, 4 and 6 afterwards
    };
    // A limit of 5 exceeds the three targets, so all are hit. The wall spans x = 2.9 to 3.1,
    // between the first two targets, so it saves the ones at 4 and 6 although the limit would
    // allow them.
    const Case cases[] = {
        {"nearest only", 1, false, {9, 10, 10}},
        {"two pierced", 2, false, {9, 9, 10}},
        {"all three", 5, false, {9, 9, 9}},
        {"wall at 3 blocks", 5, true, {9, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Listed far to near, so the hits arrive out of order.
        std::unique_ptr<Armed> targets[3] = {std::make_unique<Armed>(Vec3{6, 0, 0}),
                                             std::make_unique<Armed>(Vec3{4, 0, 0}),
                                             std::make_unique<Armed>(Vec3{2, 0, 0})};
        if (c.wall) physics.AddStaticBox(btVector3(3, 0, 0), btVector3(0.1f, 1, 1), kWall, 0);
        Armed attacker({0, 0, 0});
        attacker.fighter.rayPierceLimit = c.pierce;
        attacker.fighter.blockingGroup = kWall;
        attacker.fighter.OutgoingHit().damage = 1;
        for (auto& t : targets) Place(*t);
        // This step comes before the ray is added, so that the placed volumes are in the world.
        // The ray is answered by the next step, and only then can ResolveRayHits find results.
        physics.set.Step(kStep);
        // The attacker's own defense box ends at x = 0.5 and is in the group the ray looks for, so
        // the ray starts just outside it.
        const float origin[3] = {0.6f, 0, 0}, right[3] = {1, 0, 0};
        attacker.fighter.SetB()->AddRay(20, origin, right, 0, kDefenseGroup | kWall);
        physics.set.Step(kStep);
        attacker.fighter.ResolveRayHits();
        // The targets are stored far to near but the expected healths are listed near to far, so
        // the indices run in opposite directions.
        EXPECT_FLOAT_EQ(targets[2]->fighter.health, c.health[0]);
        EXPECT_FLOAT_EQ(targets[1]->fighter.health, c.health[1]);
        EXPECT_FLOAT_EQ(targets[0]->fighter.health, c.health[2]);
        EXPECT_EQ(attacker.fighter.rayHitBits != 0, true);
        // The world is shared by all the cases, so its actors list is emptied before the next one
        // begins.
        physics.actors.clear();
    }
}

TEST_F(qzCombatSceneTest, AttackBoxOverTheDefenderHurtsItNextFrameStunsItAndIsNotTakenAgain) {
    Armed defender({2, 0, 0});
    auto* body = new qzPhysicsActor;
    ASSERT_TRUE(body->CreateBoxBody(0.5f, 0.5f, 0.5f));
    ASSERT_TRUE(defender.fighter.AttachBody(body));
    Armed attacker({0, 0, 0});
    // The attacker's volume reaches from x = 1 to 3, over the defender's.
    const std::vector<uint8_t> swing = EntryData(AnimNamedBox("attack_collision", 128, 0, 128, 64));
    attacker.fighter.Attack().frameEntryOverride = swing.data();
    attacker.fighter.Attack().mask = kDefenseGroup;
    attacker.fighter.Attack().group = 1;
    qzHitRecord hit(3.0f, 0.5f, 0.0f);
    hit.stunFactor = 0.25f;
    attacker.fighter.SetOutgoingHit(hit);

    // The attacker's update queues its query, the step at the end answers it, and the attacker's
    // next update reads the answer. That is why a hit lands one frame after the swing first
    // overlaps.
    auto frame = [&] {
        attacker.fighter.Update(kStep);
        defender.fighter.Update(kStep);
        physics.set.Step(kStep);
    };
    frame(); // the swing is queried
    EXPECT_FLOAT_EQ(defender.fighter.health, 10.0f);
    frame(); // and resolved from last frame's results
    EXPECT_FLOAT_EQ(defender.fighter.health, 7.0f);
    EXPECT_TRUE(defender.fighter.stunned);
    EXPECT_NE(attacker.fighter.contactHitBits & kDefenseGroup, 0u);
    // No outgoing hit was ever set on the defender, yet its record must name the defender itself
    // as source, not the attacker that hit it.
    EXPECT_EQ(defender.fighter.OutgoingHit().source, &defender.fighter);
    // Freezing lags behind the stun, as one update marks the pause and the next applies it, so two
    // more frames pass before the body is checked.
    frame();
    frame();
    EXPECT_TRUE(body->IsFrozen());
    // The same swing touches every frame, but its id is remembered for its guard time.
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_FLOAT_EQ(defender.fighter.health, 7.0f);
    EXPECT_FALSE(body->IsFrozen());
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_FLOAT_EQ(defender.fighter.health, 4.0f); // taken again once its guard time ran out
    defender.fighter.DetachBody(body);
    delete body;
}

TEST_F(qzCombatSceneTest, GrabModeCarriesOneTargetAndGrabOnlyVolumesAreRememberedNotHurt) {
    struct Case {
        const char* name;
        uint8_t mode;
        uint8_t targetCarryLimit;
        bool grabOnly; // the targets' bodies carry the grab-only group bit
        int hurt;      // how many of the two targets lose 3 health
        bool carries;  // the attacker ends carrying the one it hurt
    };
    // The carry limit belongs to the target, not the attacker: at 0 a grab neither carries nor
    // hurts it. Grab mode stops after its first success, so one target of the two stays at 10.
    const Case cases[] = {
        {"normal hits both", qzCombatObject::kMode_Normal, 1, false, 2, false},
        {"grab carries one and stops", qzCombatObject::kMode_Grab, 1, false, 1, true},
        {"grab past the targets' limit", qzCombatObject::kMode_Grab, 0, false, 0, false},
        {"grab-only volumes in normal mode", qzCombatObject::kMode_Normal, 1, true, 0, false},
        {"grab-only volumes in grab mode", qzCombatObject::kMode_Grab, 1, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the attacker, so the carrier lets go of its target before the target goes.
        Armed first({1.5f, 0, 0}), second({2.5f, 0, 0});
        Armed* targets[2] = {&first, &second};
        for (Armed* t : targets) t->fighter.carryLimit = c.targetCarryLimit;
        Armed attacker({0, 0, 0});
        const std::vector<uint8_t> swing = EntryData(AnimNamedBox("attack_collision", 128, 0, 128, 64));
        attacker.fighter.Attack().frameEntryOverride = swing.data();
        attacker.fighter.Attack().mask = kDefenseGroup;
        attacker.fighter.Attack().group = 1;
        attacker.fighter.mode = c.mode;
        attacker.fighter.SetOutgoingHit(qzHitRecord(3.0f, 0.5f, 0.0f));
        // Read after SetOutgoingHit, so it is the id that the targets' histories are searched for
        // below.
        const uint32_t id = attacker.fighter.OutgoingHit().id;

        auto frame = [&] {
            attacker.fighter.Update(kStep);
            for (Armed* t : targets) {
                t->fighter.Update(kStep);
                // A defense volume's own filter has 32 bits; the bit is put on its body directly.
                if (c.grabOnly)
                    t->defense->Actor().SetFilter(kDefenseGroup | qzCombatObject::kGrabOnlyGroup, 0);
            }
            physics.set.Step(kStep);
        };
        frame(); // the swing is queried
        frame(); // and resolved
        int hurt = 0;
        // Which target a grab takes is not fixed by the test; it finds the hurt one by its health
        // and then requires that the same one is carried.
        qzCombatObject* hurtOne = nullptr;
        for (Armed* t : targets) {
            const float health = t->fighter.health;
            // Any other value would mean that a target was hit twice or by a different amount.
            EXPECT_TRUE(health == 7.0f || health == 10.0f) << health;
            if (health == 7.0f) {
                ++hurt;
                hurtOne = &t->fighter;
            }
            // A grab-only volume in normal mode remembers the hit instead, so it is not offered again.
            if (c.grabOnly && c.mode == qzCombatObject::kMode_Normal) {
                EXPECT_TRUE(t->defense->FindHit(id));
            }
        }
        EXPECT_EQ(hurt, c.hurt);
        EXPECT_EQ(attacker.fighter.Carried(), c.carries ? hurtOne : nullptr);
        EXPECT_EQ(attacker.fighter.CarriedCount(), c.carries ? 1 : 0);
        if (c.carries && hurtOne) {
            EXPECT_EQ(hurtOne->GetParent(), &attacker.fighter);
            EXPECT_EQ(hurtOne->CarriedBy(), &attacker.fighter);
        }
        physics.actors.clear();
    }
}

} // namespace
