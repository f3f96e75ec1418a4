/*
 * Checks how a character drives its kinematic mover: freezing, integration, landing, the centre
 * offset, the mover's lifetime and placement under a parent. Velocities and accelerations live in
 * the character and work without a mover, while positions need one. A frame is the character's
 * Update followed by a step of the world set, and results are read after both. Creating a mover
 * depends on the shared qzPhysicsCurrent, so a test world has to exist first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/object/qzEntity.h"
#include "engine/object/qzKinematicMover.h"
#include "engine/object/qzPhysicsCharacter.h"
#include "engine/render/qzTransformStack.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

void ExpectCharacterVec(const Vec3& v, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// The step height is zero, so no stepping up takes part in the positions the tests expect.
qzMoverParams Params(float hx, float hy, float hz, int bucket = 0) {
    qzMoverParams params;
    params.stepHeight = 0.0f;
    params.bucket = bucket;
    params.halfExtents = {hx, hy, hz};
    return params;
}

// A character with a mover in the test world, colliding with group 1.
struct qzPhysicsCharacterWorldTest : ::testing::Test {
    // Declared before the character so that it is destroyed after it, and the mover can still
    // leave a living world.
    PhysicsTestWorld t;
    qzPhysicsCharacter character;
    void SetUp() override {
        character.SetFilter(2, 1);
        ASSERT_TRUE(character.CreateMover(Params(0.5f, 0.5f, 0.5f)));
    }
    // One frame in the order these tests count on, with the same dt for both calls.
    void Step(float dt) {
        character.Update(dt);
        t.set.Step(dt);
    }
};

TEST(qzPhysicsCharacterTest, WithoutAMoverEveryOperationIsHarmless) {
    qzPhysicsCurrent = {};
    qzPhysicsCharacter character;
    EXPECT_FALSE(character.CreateMover(Params(1, 1, 1)));
    EXPECT_FALSE(character.HasBody());
    character.SetCentreOffset({1, 2, 3});
    Vec3 p, centre, half;
    ExpectCharacterVec(*character.GetPosition(&p), -1, -2, -3);
    character.SetPosition({5, 5, 5});
    ExpectCharacterVec(*character.GetPosition(&p), -1, -2, -3);
    character.SetVelocity({1, 0, 0});
    character.Translate({0, 4, 0});
    character.Update(0.5f);
    character.Integrate();
    // The impulse from Translate is used up even though there is no mover to move.
    ExpectCharacterVec(character.StepImpulse(), 0, 0, 0);
    character.PreStepPhase(6);
    character.PostStep();
    character.SetFilter(1ull << 50, 3);
    EXPECT_EQ(character.GetGroup(), 1ull << 50);
    EXPECT_EQ(character.GetMask(), 3u);
    character.GetBounds(&centre, &half);
    ExpectCharacterVec(half, 0, 0, 0);
    Quat q;
    character.SetRotation(Quat{0, 1, 0, 0});
    EXPECT_EQ(character.GetRotation(&q)->w, 1.0f);
    character.DestroyMover();
    // The velocity is stored without a mover as well, and the update and integration above passed
    // it on as the previous velocity.
    EXPECT_EQ(character.PreviousVelocity().x, 1.0f);
}

TEST(qzPhysicsCharacterTest, FreezeTwiceThenUnfreezeOnceGivesBackWhatTheFirstFreezeSaved) {
    // No world is needed here, because what Freeze saves and restores belongs to the character and
    // not to a body.
    qzPhysicsCharacter character(nullptr);
    character.SetVelocity({1, 2, 3});
    character.SetAccelerationB({0, -4, 0});
    character.Freeze();
    character.Update(0.1f); // a frozen update clears velocity and acceleration B
    ExpectCharacterVec(character.Velocity(), 0, 0, 0);
    ExpectCharacterVec(character.AccelerationB(), 0, 0, 0);
    // Set while frozen, so neither the second Freeze nor Unfreeze may bring it back.
    character.SetVelocity({9, 9, 9});
    character.Freeze();
    character.Unfreeze();
    EXPECT_FALSE(character.IsFrozen());
    ExpectCharacterVec(character.Velocity(), 1, 2, 3);
    ExpectCharacterVec(character.AccelerationB(), 0, -4, 0);
    character.SetVelocity({7, 7, 7});
    // Unfreeze restores only when the character is frozen. Otherwise this call would put (1, 2, 3)
    // back over the new velocity.
    character.Unfreeze();
    ExpectCharacterVec(character.Velocity(), 7, 7, 7);
}

TEST_F(qzPhysicsCharacterWorldTest, ConstantAccelerationMovesByHalfATSquared) {
    character.SetAccelerationA({0, -10, 0});
    Step(0.1f);
    Vec3 p;
    // The distance is 0.5 * -10 * 0.1 * 0.1 = -0.05. Moving by the new velocity alone would give
    // -0.1, and by the old one 0.
    ExpectCharacterVec(*character.GetPosition(&p), 0, -0.05f, 0);
    ExpectCharacterVec(character.Velocity(), 0, -1, 0);
    ExpectCharacterVec(character.PreviousVelocity(), 0, 0, 0);
    ExpectCharacterVec(character.Mover()->PreviousPosition(), 0, 0, 0);
}

TEST_F(qzPhysicsCharacterWorldTest, TranslateLastsOneStepAndAFrozenCharacterStaysPut) {
    character.Translate({2, 0, 0});
    Step(0.5f);
    Vec3 p;
    // The impulse acts as a velocity for one step: 2 * 0.5 = 1.
    ExpectCharacterVec(*character.GetPosition(&p), 1, 0, 0);
    Step(0.5f); // the impulse was used up
    ExpectCharacterVec(*character.GetPosition(&p), 1, 0, 0);

    character.SetVelocity({4, 0, 0});
    character.Freeze();
    character.Translate({2, 0, 0});
    // Unlike the actor, a frozen character still stores the translation, and the frozen step then
    // throws it away.
    ExpectCharacterVec(character.StepImpulse(), 2, 0, 0);
    Step(0.5f);
    ExpectCharacterVec(*character.GetPosition(&p), 1, 0, 0);
    ExpectCharacterVec(character.StepImpulse(), 0, 0, 0);
    character.Unfreeze();
    Step(0.5f);
    // The restored velocity gives 1 + 4 * 0.5 = 3. An impulse left over from the frozen step would
    // make it 4.
    ExpectCharacterVec(*character.GetPosition(&p), 3, 0, 0);
}

TEST_F(qzPhysicsCharacterWorldTest, LandingPublishesBelowAndStopsTheFall) {
    t.AddStaticBox(btVector3(0, -2, 0), btVector3(5, 1, 5), 1, 0); // top at y = -1
    character.SetAccelerationA({0, -10, 0});
    // The limit is two seconds, well above the fall of 0.5 units, which takes about 0.32 s at this
    // acceleration. The loop ends in the frame that lands, before another step can change the
    // flags.
    for (int i = 0; i < 60 && !(character.ContactFlags() & qzKinematicMover::kBelow); ++i) Step(1.0f / 30.0f);
    ASSERT_TRUE(character.ContactFlags() & qzKinematicMover::kBelow);
    EXPECT_EQ(character.Velocity().y, 0.0f);
    Vec3 p;
    // The top of the box is at -1 and the character's half height is 0.5, so its centre rests near
    // -0.5.
    EXPECT_NEAR(character.GetPosition(&p)->y, -0.5f, 0.05f);
    // At the end of a frame the mover's flags have moved to the previous set and the current set
    // is empty for the next one. ContactFlags agrees with the previous set.
    EXPECT_EQ(character.Mover()->m_previousContactFlags, character.ContactFlags());
    EXPECT_EQ(character.Mover()->m_contactFlags, 0u);

    // With stop on ground off the velocity is kept; always grounded reports ground in the air.
    character.m_stopOnGround = 0;
    character.SetVelocity({0, -1, 0});
    Step(1.0f / 30.0f);
    // One step adds -10 / 30 to -1, about -1.33 in all, and touching the ground no longer clears
    // it.
    EXPECT_LT(character.Velocity().y, -1.0f);
    // Far above the box and at rest, so that the ground flag can come only from m_alwaysGrounded.
    character.SetPosition({0, 10, 0});
    character.SetAccelerationA({});
    character.SetVelocity({});
    character.m_alwaysGrounded = 1;
    Step(1.0f / 30.0f);
    EXPECT_EQ(character.ContactFlags(), static_cast<uint32_t>(qzKinematicMover::kBelow));
}

TEST_F(qzPhysicsCharacterWorldTest, OffsetKeepsTheReportedPositionAndBoundsFollowTheMover) {
    character.SetPosition({1, 2, 3});
    character.SetCentreOffset({0, 1, 0});
    Vec3 p, centre, half;
    ExpectCharacterVec(*character.GetPosition(&p), 1, 2, 3);
    // The mover sits at the reported position plus the offset, y = 2 + 1.
    ExpectCharacterVec(character.Mover()->Position(), 1, 3, 3);
    character.GetBounds(&centre, &half);
    ExpectCharacterVec(centre, 1, 2, 3);
    ExpectCharacterVec(half, 0.5f, 0.5f, 0.5f);
    // The Bullet body follows at once, with no step in between.
    const btVector3 origin = character.Mover()->Body()->getWorldTransform().getOrigin();
    EXPECT_EQ(origin, btVector3(1, 3, 3));
}

TEST_F(qzPhysicsCharacterWorldTest, DestroyingTheMoverLeavesItsBucketAndTheWorld) {
    const int bodies = t.world->DynamicsWorld()->getNumCollisionObjects();
    EXPECT_EQ(t.world->KinematicBodies().GetBucket(0).count, 1u);
    // The cast matters: the user pointer is untyped, and the address of a base can differ from
    // that of the whole object.
    EXPECT_EQ(character.Mover()->Body()->getUserPointer(), static_cast<qzBodyOwner*>(&character));
    EXPECT_FALSE(character.CreateMover(Params(1, 1, 1))); // one mover at a time
    character.DestroyMover();
    EXPECT_FALSE(character.HasBody());
    EXPECT_EQ(t.world->KinematicBodies().GetBucket(0).count, 0u);
    // One less than at the start also shows that the refused second CreateMover added nothing to
    // the world.
    EXPECT_EQ(t.world->DynamicsWorld()->getNumCollisionObjects(), bodies - 1);
    // A second mover goes into the bucket its parameters name.
    ASSERT_TRUE(character.CreateMover(Params(0.5f, 0.5f, 0.5f, 3)));
    EXPECT_EQ(t.world->KinematicBodies().GetBucket(3).count, 1u);
}

TEST(qzPhysicsCharacterTest, ABodyInParentSpaceIsPlacedThroughItsParent) {
    // Comes first so that it outlives the entities and the mover made in it.
    PhysicsTestWorld t;
    qzEntity parent;
    parent.SetPosition({10, 0, 0});
    const float half = std::sqrt(0.5f);
    parent.SetLocalRotation(Quat{0, 0, half, half}); // a quarter turn about z
    auto* child = new qzEntity;
    child->SetInheritFlags(qzEntity::kInheritBodyInParentSpace | qzTransformStack::kInheritTranslate |
                           qzTransformStack::kInheritRotate);
    parent.AddChildEntity(child);
    auto* character = new qzPhysicsCharacter();
    ASSERT_TRUE(child->AddComponent(character));
    ASSERT_EQ(character->GetOwner(), child);
    ASSERT_TRUE(character->CreateMover(Params(0.5f, 0.5f, 0.5f)));
    character->SetPosition({1, 0, 0});
    // The parent's quarter turn takes (1, 0, 0) to (0, 1, 0), and its position then adds 10 in x.
    ExpectCharacterVec(character->Mover()->Position(), 10, 1, 0);
    Vec3 p;
    ExpectCharacterVec(*character->GetPosition(&p), 1, 0, 0);
    Quat q;
    character->GetRotation(&q);
    // Nothing turned the child or the character, so this is the parent's rotation. GetRotation
    // leaves the parent in, while GetPosition takes it out again.
    EXPECT_NEAR(q.z, half, 1e-6f);
    EXPECT_NEAR(q.w, half, 1e-6f);
}

} // namespace
