/*
 * Runs a physics actor without a world, through freezing, through moves and through filter
 * changes. The first test empties qzPhysicsCurrent so that no body can be made, while the others
 * build a PhysicsTestWorld before their actors and so get real Bullet bodies. SetPosition and
 * SetCentreOffset act at once, but a translation waits for the actor's Update. Contacts appear
 * only when the world set is stepped.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/object/qzPhysicsActor.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

void ExpectActorVec(const Vec3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

Vec3 V(float x, float y, float z) {
    Vec3 v;
    v.Set(x, y, z);
    return v;
}

TEST(qzPhysicsActorTest, WithoutABodyEveryOperationIsHarmless) {
    qzPhysicsCurrent = {};
    qzPhysicsActor actor;
    EXPECT_FALSE(actor.CreateBoxBody(1, 1, 1));
    EXPECT_FALSE(actor.HasBody());
    actor.SetCentreOffset(V(1, 2, 3));
    Vec3 p;
    // With no body the reported position is zero less the offset, and the later SetPosition,
    // Translate and Update leave it so.
    ExpectActorVec(*actor.GetPosition(&p), -1, -2, -3);
    actor.SetPosition(V(5, 5, 5));
    actor.Translate(V(1, 0, 0));
    actor.Update(0.5f);
    ExpectActorVec(*actor.GetPosition(&p), -1, -2, -3);
    Quat q;
    actor.SetRotation(Quat{0, 1, 0, 0});
    // The rotation set above has w = 0, so reading 1 shows that it was dropped and the identity is
    // reported.
    EXPECT_EQ(actor.GetRotation(&q)->w, 1.0f);
    actor.Freeze();
    EXPECT_TRUE(actor.IsFrozen());
    actor.Unfreeze();
    EXPECT_FALSE(actor.IsFrozen());
    actor.SaveVelocityAndNotify();
    ExpectActorVec(actor.SavedLinearVelocity(), 0, 0, 0);
    Vec3 centre, half;
    actor.GetBounds(&centre, &half);
    ExpectActorVec(half, 0, 0, 0);
    // The filter is kept by the actor itself, and bit 40 shows that the group must not be cut to
    // 32 bits.
    actor.SetFilter(1ull << 40, 1);
    EXPECT_EQ(actor.GetGroup(), 1ull << 40);
    actor.ResetPairs();
}

TEST(qzPhysicsActorTest, FreezeTwiceThenUnfreezeGivesBackTheFirstVelocities) {
    PhysicsTestWorld t;
    qzPhysicsActor actor;
    ASSERT_TRUE(actor.CreateBoxBody(0.5f, 0.5f, 0.5f));
    btRigidBody* body = actor.Body();
    body->setLinearVelocity(btVector3(1, 2, 3));
    body->setAngularVelocity(btVector3(0, 0, 4));
    actor.Freeze();
    actor.Update(1.0f / 60.0f);
    EXPECT_EQ(body->getLinearVelocity(), btVector3(0, 0, 0));
    // The second Freeze must not save these values over the first ones, or Unfreeze would give
    // back (9, 9, 9).
    body->setLinearVelocity(btVector3(9, 9, 9));
    actor.Freeze();
    actor.Translate(V(10, 0, 0)); // ignored while frozen
    actor.Unfreeze();
    EXPECT_EQ(body->getLinearVelocity(), btVector3(1, 2, 3));
    EXPECT_EQ(body->getAngularVelocity(), btVector3(0, 0, 4));
    actor.Unfreeze();
    EXPECT_EQ(body->getLinearVelocity(), btVector3(1, 2, 3));
    Vec3 p;
    // A translation remembered from the frozen time would show up here as x = 10 * 1 = 10. The
    // world is never stepped in this test, so the restored velocity moves nothing.
    actor.Update(1.0f);
    ExpectActorVec(*actor.GetPosition(&p), 0, 0, 0);
}

TEST(qzPhysicsActorTest, PendingTranslationMovesByItsRateAndOffsetKeepsTheReportedPosition) {
    PhysicsTestWorld t;
    qzPhysicsActor actor;
    ASSERT_TRUE(actor.CreateBoxBody(0.5f, 1.0f, 0.5f));
    actor.SetPosition(V(1, 2, 3));
    actor.Translate(V(4, 0, 0));
    actor.Translate(V(0, -2, 0));
    // The two translations add up to a rate of (4, -2, 0), so half a second adds (2, -1, 0) to (1,
    // 2, 3).
    actor.Update(0.5f);
    Vec3 p;
    ExpectActorVec(*actor.GetPosition(&p), 3, 1, 3);
    actor.Update(0.5f); // cleared once applied
    ExpectActorVec(*actor.GetPosition(&p), 3, 1, 3);

    actor.SetCentreOffset(V(0, 1, 0));
    ExpectActorVec(*actor.GetPosition(&p), 3, 1, 3);
    // The body moves by the offset, from y = 1 to y = 2, so that body less offset still gives the
    // reported position. The bounds below are centred on the body.
    EXPECT_NEAR(actor.Body()->getWorldTransform().getOrigin().y(), 2.0f, 1e-4f);
    Vec3 centre, half;
    actor.GetBounds(&centre, &half);
    ExpectActorVec(centre, 3, 2, 3);
    ExpectActorVec(half, 0.5f, 1.0f, 0.5f);

    actor.SetRotation(Quat{0, 0, 0.7071068f, 0.7071068f});
    Quat q;
    actor.GetRotation(&q);
    EXPECT_NEAR(q.z, 0.7071068f, 1e-4f);
    EXPECT_NEAR(q.w, 0.7071068f, 1e-4f);
    // The offset does not turn with the body. Turned by the quarter turn it would be (-1, 0, 0),
    // and the reported position would become (4, 2, 3).
    ExpectActorVec(*actor.GetPosition(&p), 3, 1, 3);
}

std::vector<const qzContactInfo*> g_seen;
void Seen(void* user, const qzContactInfo* contact) {
    EXPECT_EQ(user, &g_seen);
    g_seen.push_back(contact);
}

TEST(qzPhysicsActorTest, ChangedFilterDecidesTheNextPairs) {
    PhysicsTestWorld t;
    qzPhysicsActor a, b;
    a.SetFilter(1ull << 40, 0);
    b.SetFilter(1ull << 41, 0);
    ASSERT_TRUE(a.CreateBoxBody(0.5f, 0.5f, 0.5f));
    ASSERT_TRUE(b.CreateBoxBody(0.5f, 0.5f, 0.5f));
    // The boxes reach 0.5 up and down from their centres, so at 0.8 apart they overlap by 0.2 and
    // only the filter can keep them from touching.
    b.SetPosition(V(0, 0.8f, 0));
    a.SetContactCallback(Seen, &g_seen);
    g_seen.clear();
    t.set.Step(1.0f / 60.0f);
    EXPECT_TRUE(g_seen.empty());
    // One side is enough: b now names a's group, while a's mask stays 0.
    b.SetFilter(1ull << 41, 1ull << 40);
    t.set.Step(1.0f / 60.0f);
    EXPECT_FALSE(g_seen.empty());
    b.SetFilter(1ull << 41, 0);
    g_seen.clear();
    t.set.Step(1.0f / 60.0f);
    EXPECT_TRUE(g_seen.empty());
}

} // namespace
