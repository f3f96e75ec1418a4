/*
 * Checks that a contact normal becomes a flag, 1 for a ceiling, 2 for ground and 4 for a wall, and
 * that velocity into the surface is stopped. The first two tests call OnContact directly, to cover
 * the choice of flag and then the mask check against the other entity's body. The last one lets a
 * physics step deliver the contact, so bodies, entities and responders must be linked before the
 * step runs.
 */
#include <gtest/gtest.h>

#include "engine/object/qzContactResponder.h"
#include "engine/object/qzEntity.h"
#include "engine/object/qzPhysicsActor.h"
#include "engine/physics/qzPhysicsWorld.h"
#include "tests/engine/object/BodyTestSupport.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

qzContactInfo Normal(float x, float y) {
    qzContactInfo c;
    c.normal[0] = x;
    c.normal[1] = y;
    return c;
}

TEST(qzContactResponderTest, NormalChoosesTheFlagAndStopsOnlyVelocityIntoTheSurface) {
    // Each row gives the normal, the velocity before, the flag and the velocity after. For (0.6,
    // 0.6) with velocity (1, -2), ground wins over the side, so only y is stopped and the result
    // is (1, 0). A velocity that already leads away from the surface is kept.
    struct Case {
        float nx, ny, vx, vy;
        uint32_t flags;
        float vxAfter, vyAfter;
    } cases[] = {
        {0, -1, 1, 2, 1, 1, 0},                                    // ceiling stops rising
        {0, -1, 1, -2, 1, 1, -2},                                  // but not falling
        {0.6f, 0.6f, 1, -2, 2, 1, 0},                              // mostly up is ground, not side
        {0, 0.51f, 0, 3, 2, 0, 3},                                 // ground leaves rising alone
        {-1, 0, 2, 0, 4, 0, 0},                                    // wall on the right stops moving right
        {-1, 0, -2, 0, 4, -2, 0},                                  // not moving away
        {1, 0, -2, 0, 4, 0, 0},       {0.5f, 0.5f, 1, 1, 0, 1, 1}, // nothing beyond 0.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nx << "," << c.ny << " v " << c.vx << "," << c.vy);
        qzContactResponder r;
        r.m_stopOnContact = 1;
        r.m_velocityX = c.vx;
        r.m_velocityY = c.vy;
        const qzContactInfo contact = Normal(c.nx, c.ny);
        // With no other entity there is no body to check against a mask, so the contact counts by
        // its normal alone.
        r.OnContact(nullptr, &contact);
        EXPECT_EQ(r.m_contactFlags, c.flags);
        EXPECT_EQ(r.m_velocityX, c.vxAfter);
        EXPECT_EQ(r.m_velocityY, c.vyAfter);
    }
    // Here m_stopOnContact is left at its default: the ground flag is still set, but the fall at
    // -3 goes on.
    qzContactResponder keep;
    keep.m_velocityY = -3;
    const qzContactInfo ground = Normal(0, 1);
    keep.OnContact(nullptr, &ground);
    EXPECT_EQ(keep.m_contactFlags, 2u);
    EXPECT_EQ(keep.m_velocityY, -3.0f);
}

TEST(qzContactResponderTest, OtherEntityCountsOnlyWithABodyOurMaskNames) {
    BoxBody mine(1, 1ull << 40);
    qzContactResponder r;
    r.m_body = &mine;
    const qzContactInfo ground = Normal(0, 1);

    // An entity without a body is ignored even though the normal is a valid ground normal.
    qzEntity bare;
    r.OnContact(&bare, &ground);
    EXPECT_EQ(r.m_contactFlags, 0u);

    qzEntity other;
    // Its mask names every group, but that does not help: only its group is tested against our
    // mask, and bit 41 is not bit 40. Changing the group below is enough to make the same contact
    // count.
    auto* body = new BoxBody(1ull << 41, ~0ull);
    ASSERT_TRUE(other.AddComponent(body));
    r.OnContact(&other, &ground);
    EXPECT_EQ(r.m_contactFlags, 0u);
    body->group = 1ull << 40;
    r.OnContact(&other, &ground);
    EXPECT_EQ(r.m_contactFlags, 2u);
}

// Two entities whose box bodies overlap in a world: the step's contacts reach the responder of the
// one whose mask names the other, through its body, its entity and the installed handler.
TEST(qzContactResponderTest, AStepsContactsReachTheEntitysResponder) {
    PhysicsTestWorld t;
    // Declared after the world, so the entities and the bodies attached to them are destroyed
    // while it still exists.
    qzEntity lower, upper;
    auto* lowerBody = new qzPhysicsActor();
    auto* upperBody = new qzPhysicsActor();
    lowerBody->SetFilter(1ull << 40, 0);
    upperBody->SetFilter(1ull << 41, 1ull << 40);
    ASSERT_TRUE(lower.AddComponent(lowerBody));
    ASSERT_TRUE(upper.AddComponent(upperBody));
    ASSERT_TRUE(lowerBody->CreateBoxBody(2, 0.5f, 2));
    ASSERT_TRUE(upperBody->CreateBoxBody(0.5f, 0.5f, 0.5f));
    // Kinematic bodies are not moved by gravity or by contact forces, so the two boxes stay
    // overlapped during the step.
    lowerBody->Body()->setCollisionFlags(lowerBody->Body()->getCollisionFlags() |
                                         btCollisionObject::CF_KINEMATIC_OBJECT);
    upperBody->Body()->setCollisionFlags(upperBody->Body()->getCollisionFlags() |
                                         btCollisionObject::CF_KINEMATIC_OBJECT);
    lowerBody->SetPosition({0, 0, 0});
    // The half heights add up to 1.0 and the centres are 0.95 apart, which leaves an overlap of
    // 0.05.
    upperBody->SetPosition({0, 0.95f, 0}); // resting a little into the lower box
    auto* responder = new qzContactResponder();
    responder->m_body = upperBody;
    responder->m_stopOnContact = 1;
    responder->m_velocityY = -2.0f;
    ASSERT_TRUE(upper.AddComponent(responder));
    auto* ignoring = new qzContactResponder();
    ignoring->m_body = lowerBody; // its mask names nobody
    ASSERT_TRUE(lower.AddComponent(ignoring));

    t.set.Step(1.0f / 60.0f);
    // For the upper box the lower one is ground, so its flag is 2 and the fall of -2 is stopped.
    // The lower responder is in the same contact, but its body's mask of 0 filters it out.
    EXPECT_EQ(responder->m_contactFlags, 2u);
    EXPECT_EQ(responder->m_velocityY, 0.0f);
    EXPECT_EQ(ignoring->m_contactFlags, 0u);
}

} // namespace
