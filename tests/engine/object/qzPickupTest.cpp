// Pickups (the delay before a touch counts, collection, the lifetime, the fade) and the shape
// component that pins an object to a point.
#include <gtest/gtest.h>

#include "engine/object/qzCollisionQuerySet.h"
#include "engine/object/qzPhysicsActor.h"
#include "engine/object/qzPickup.h"
#include "engine/object/qzShapeComponent.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

const uint64_t kPickupBody = 1ull << 45;
constexpr float kPickupStep = 0.125f; // exact in binary, so the fade ends on a whole frame

class qzPickupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(body.CreateBoxBody(0.5f, 0.5f, 0.5f));
        body.SetFilter(kPickupBody, 0);
        pickup.mask = kPickupBody;
        pickup.Start();
        ASSERT_NE(pickup.QuerySet(), nullptr);
    }
    void TearDown() override { qzPhysicsCurrent = {}; }
    // One frame: the pickup's box (over the body when touching), its update, the physics step.
    void Frame(bool touching) {
        const float centre[3] = {touching ? 0.0f : 10.0f, 0, 0};
        const float half[3] = {0.5f, 0.5f, 0.5f};
        pickup.QuerySet()->AddBox(centre, half, pickup.group, pickup.mask);
        pickup.Update(kPickupStep);
        physics.set.Step(kPickupStep);
    }

    PhysicsTestWorld physics;
    qzEntity collector;
    qzPhysicsActor body{&collector};
    qzPickup pickup;
};

TEST_F(qzPickupTest, TouchCountsOnlyAfterTheDelayThenTheFadeTakesHalfASecond) {
    pickup.delay = 0.5f;
    for (int frame = 1; frame <= 3; ++frame) {
        Frame(true);
        EXPECT_EQ(pickup.collected, 0) << frame;
    }
    Frame(true); // 0.5 s: the delay is over and last frame's touch counts
    EXPECT_EQ(pickup.collected, 1);
    EXPECT_EQ(pickup.GetStateMachine().GetCurrentState(), qzPickup::kState_Collected);
    for (int frame = 1; frame <= 3; ++frame) {
        Frame(false);
        EXPECT_FALSE(pickup.IsDestroyRequested()) << frame;
    }
    Frame(false);
    EXPECT_TRUE(pickup.IsDestroyRequested());
    EXPECT_EQ(pickup.LocalScale().x, 0.0f);
    EXPECT_FALSE(pickup.QuerySet()->IsEnabled());
}

TEST_F(qzPickupTest, OwnBodyAndMissesDoNotCollectAndTheLifetimeExpires) {
    qzPhysicsActor own{&pickup};
    ASSERT_TRUE(own.CreateBoxBody(0.5f, 0.5f, 0.5f));
    own.SetFilter(kPickupBody, 0);
    own.SetPosition({20, 0, 0});
    pickup.lifetime = 0.25f;
    const float onItself[3] = {20, 0, 0}, half[3] = {0.5f, 0.5f, 0.5f};
    pickup.QuerySet()->AddBox(onItself, half, 0, kPickupBody);
    pickup.Update(kPickupStep);
    physics.set.Step(kPickupStep);
    Frame(false);
    EXPECT_EQ(pickup.collected, 0);
    EXPECT_EQ(pickup.GetStateMachine().GetCurrentState(), qzPickup::kState_Expired);
    for (int frame = 0; frame < 4; ++frame) Frame(true); // expired: touches no longer count
    EXPECT_EQ(pickup.collected, 0);
    EXPECT_TRUE(pickup.IsDestroyRequested());
}

TEST(qzShapeComponentTest, OwnerIsPutThereOrDrivenThereInOneStep) {
    qzPhysicsCurrent = {};
    {
        qzEntity owner;
        auto* shape = new qzShapeComponent;
        shape->offset = {1, 2, 0};
        owner.AddComponent(shape);
        shape->Update(0.5f); // an owner that inherits nothing is left alone
        Vec3 p;
        owner.GetPosition(&p);
        EXPECT_EQ(p, (Vec3{0, 0, 0}));
        owner.SetInheritFlags(7);
        shape->Update(0.5f);
        owner.GetPosition(&p);
        EXPECT_EQ(p, (Vec3{1, 2, 0}));
    }
    PhysicsTestWorld physics;
    qzEntity owner;
    auto* body = new qzPhysicsActor;
    ASSERT_TRUE(body->CreateBoxBody(0.5f, 0.5f, 0.5f));
    ASSERT_TRUE(owner.AttachBody(body));
    owner.SetInheritFlags(7);
    auto* shape = new qzShapeComponent;
    shape->offset = {1, 2, 0};
    owner.AddComponent(shape);
    shape->Update(0.0f); // no step: no velocity at all
    body->Update(0.5f);
    Vec3 p;
    body->GetPosition(&p);
    EXPECT_EQ(p, (Vec3{0, 0, 0}));
    shape->lastPosition = kZeroVector;
    shape->Update(0.5f);
    body->Update(0.5f);
    body->GetPosition(&p);
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);
    owner.DetachBody(body);
    delete body;
}

} // namespace
