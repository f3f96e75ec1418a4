/*
 * Moves box-shaped characters through small Bullet scenes and checks where they stop, which
 * contact flags they report and what their listeners hear. The fixture owns the world and the
 * characters; a test places static boxes, adds a mover, runs one step at a time with Walk and then
 * reads position and flags. Two tests go further: one steps the whole set so that a platform and
 * its rider act on each other, and one calls the probe directly. The link tests at the end need no
 * world: they join bare movers by hand and check how a carry travels along the links, how the link
 * pool runs out, and the arithmetic of sliding.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/object/qzContactDirection.h"
#include "engine/object/qzGameObject.h"
#include "engine/object/qzPhysicsActor.h"
#include "engine/object/qzKinematicMover.h"
#include "engine/object/qzPhysicsCharacter.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

// Groups are single bits, because a mask is an OR of the groups a body reacts to.
constexpr uint64_t kGround = 1;
constexpr uint64_t kMovers = 2;
constexpr uint64_t kPlatform = 4;

// The world is declared before the characters, so even without TearDown the characters, and the
// bodies they own, are destroyed while the world still exists.
struct qzKinematicMoverTest : ::testing::Test {
    PhysicsTestWorld t;
    std::vector<std::unique_ptr<qzPhysicsCharacter>> characters;
    // Shared by the movers that Add gets no listener for, so a test with two movers that must tell
    // their contacts apart passes a listener of its own.
    qzContactDirection listener;

    // The two group sets are globals that outlive a test. Without this reset, a platform made
    // one-way in one test would be one-way in the next as well.
    void TearDown() override {
        oneWayGroups = 0;
        passThroughGroups = 0;
        characters.clear();
    }

    // Returns a pointer owned by the character just added, so characters.clear() ends its life. It
    // returns null if the mover cannot be created, which is why the callers assert on it before
    // the first use.
    qzKinematicMover* Add(const Vec3& at, const Vec3& half, float stepHeight = 0.0f, int bucket = 0,
                          uint64_t mask = kGround | kMovers | kPlatform,
                          qzContactDirection* heard = nullptr) {
        // Each character sits on the heap, so the mover pointers handed out earlier stay valid
        // when the vector grows. The reference itself only lasts until the next Add.
        auto& character = characters.emplace_back(std::make_unique<qzPhysicsCharacter>());
        character->SetFilter(kMovers, mask);
        qzMoverParams params;
        params.stepHeight = stepHeight;
        params.bucket = bucket;
        params.listener = heard ? heard : &listener;
        params.halfExtents = half;
        if (!character->CreateMover(params)) return nullptr;
        character->SetPosition(at);
        // The broadphase learns of a placed body at the next dynamics step; these scenes need it now.
        t.world->DynamicsWorld()->updateSingleAabb(character->Mover()->Body());
        return character->Mover();
    }

    // One step of one mover by its own displacement, as the kinematic passes run it.
    static void Walk(qzKinematicMover* mover, const Vec3& d) {
        // The order matters: BeginStep drops the links of the last step, Move does the sweeps, and
        // PostStep closes the step before the tests read the owner's flags. Group and mask come
        // from the owner, so a filter given to Add takes effect here.
        mover->BeginStep();
        mover->Move(d, false, mover->Owner()->GetGroup(), mover->Owner()->GetMask());
        mover->Owner()->PostStep();
    }

    // A static box turned about an axis (y unless named).
    void AddTurnedBox(const btVector3& centre, const btVector3& half, float angle, uint64_t group,
                      const btVector3& axis = btVector3(0, 1, 0)) {
        // The box is first added unturned and then rotated in place. Its origin is kept, so it
        // turns about its own centre, but its broadphase bounds are those of the unturned box
        // until updateSingleAabb refreshes them.
        TestActor* actor = t.AddStaticBox(centre, half, group, 0);
        btTransform at = actor->parts.body->getWorldTransform();
        at.setRotation(btQuaternion(axis, angle));
        actor->parts.body->setWorldTransform(at);
        t.world->DynamicsWorld()->updateSingleAabb(actor->parts.body);
    }
};

// The straight wall has its near face at x 2.5 - 1 = 1.5, so a cube of half extent 0.5 stops near
// x 1.0. The wall turned by 45 degrees meets the corner of the cube already near x 0.09, so ending
// beyond 0.5 with a changed z shows that the rest of the move went along the wall.
TEST_F(qzKinematicMoverTest, AWallStopsTheSideMoveAndATurnedWallIsSlidAlong) {
    struct Case {
        float angle;
        float maxX;
        bool slides;
    };
    const float quarter = static_cast<float>(M_PI) / 4.0f;
    for (const Case& c : {Case{0.0f, 1.01f, false}, Case{quarter, 2.0f, true}}) {
        SCOPED_TRACE(c.angle);
        // Both lists are emptied for each case; otherwise the wall and the mover of the last case
        // would still stand in the way of the new ones.
        t.actors.clear();
        characters.clear();
        AddTurnedBox(btVector3(2.5f, 0, 0), btVector3(1.0f, 5, 5), c.angle, kGround);
        qzKinematicMover* mover = Add({0, 0, 0}, {0.5f, 0.5f, 0.5f});
        ASSERT_NE(mover, nullptr);
        Walk(mover, {3, 0, 0});
        EXPECT_TRUE(mover->Owner()->ContactFlags() & qzKinematicMover::kSide);
        EXPECT_LE(mover->Position().x, c.maxX);
        EXPECT_GT(mover->Position().x, 0.5f);
        EXPECT_EQ(std::fabs(mover->Position().z) > 0.3f, c.slides) << mover->Position().z;
        EXPECT_NEAR(mover->Position().y, 0.0f, 1e-5f);
        EXPECT_LE(mover->SideSweepIterations(), 9);
    }
}

// The ledge is 0.2 high and the step height 0.5, so the mover's centre should go from 0.5 up to
// 0.7 and back. 24 steps of 0.5 take it to x 12, well past the end of the ledge at 8, with no step
// lost to a side contact.
TEST_F(qzKinematicMoverTest, AGroundedWalkStepsOntoALowLedgeAndStaysGroundedOffIt) {
    t.AddStaticBox(btVector3(0, -1, 0), btVector3(20, 1, 5), kGround, 0); // ground, top at 0
    t.AddStaticBox(btVector3(5, -0.4f, 0), btVector3(3, 0.6f, 5), kGround,
                   0); // ledge from x 2 to 8, top at 0.2
    qzKinematicMover* mover = Add({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, 0.5f);
    ASSERT_NE(mover, nullptr);
    // A short move down first, so that the walk starts from a mover that already touches ground;
    // the assertion keeps a bad start from looking like a stepping error.
    Walk(mover, {0, -0.1f, 0});
    ASSERT_TRUE(mover->Owner()->ContactFlags() & qzKinematicMover::kBelow);
    float highest = 0.0f;
    for (int i = 0; i < 24; ++i) {
        // Only 0.01 downwards is asked for, yet ground is expected on each step. When the mover
        // leaves the ledge it has to drop 0.2 within that one step, so the down sweep must reach
        // further than the displacement alone.
        Walk(mover, {0.5f, -0.01f, 0});
        SCOPED_TRACE(mover->Position().x);
        EXPECT_TRUE(mover->Owner()->ContactFlags() & qzKinematicMover::kBelow);
        EXPECT_FALSE(mover->Owner()->ContactFlags() & qzKinematicMover::kSide);
        highest = std::max(highest, mover->Position().y);
    }
    EXPECT_NEAR(highest, 0.7f, 0.03f);
    EXPECT_NEAR(mover->Position().x, 12.0f, 1e-3f);
    EXPECT_NEAR(mover->Position().y, 0.5f, 0.03f);
}

// A ceiling 0.2 above the mover's top, lower than its step height of 0.5: the step-up rises only as far
// as the ceiling lets it, touches it, and the walk still finds the ground below. A ledge too high to
// clear in that gap stops the walk on the ground against its side, never inside the ceiling.
TEST_F(qzKinematicMoverTest, AStepUpUnderALowCeilingRisesOnlyToTheCeiling) {
    struct Case {
        const char* name;
        float ledgeTop; // below 0: no ledge; else a ledge from x 2 on
        float x, y;
        bool side;
    };
    // The mover's top is at 1.0 and the ceiling at 1.2, which leaves a gap of 0.2. A ledge of 0.1
    // fits and ends at centre height 0.1 + 0.5 = 0.6; a ledge of 0.3 does not, so the mover stops
    // with its front at x 2, its centre at 1.5. Free walks cover 8 steps of 0.5, to x 4.
    const Case cases[] = {
        {"flat ground", -1.0f, 4.0f, 0.5f, false},
        {"ledge lower than the gap", 0.1f, 4.0f, 0.6f, false},
        {"ledge higher than the gap", 0.3f, 1.5f, 0.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.actors.clear();
        characters.clear();
        t.AddStaticBox(btVector3(0, -1, 0), btVector3(20, 1, 5), kGround, 0);      // top at 0
        t.AddStaticBox(btVector3(0, 1.7f, 0), btVector3(20, 0.5f, 5), kGround, 0); // bottom at 1.2
        // The ledge reaches from x 2 to 20 and from y -1 up to ledgeTop. For 0.1 the centre is at
        // -0.45 and the half height 0.55, which gives -1 to 0.1.
        if (c.ledgeTop > 0.0f)
            t.AddStaticBox(btVector3(11, (c.ledgeTop - 1.0f) / 2, 0),
                           btVector3(9, (c.ledgeTop + 1.0f) / 2, 5), kGround, 0);
        qzKinematicMover* mover = Add({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, 0.5f);
        ASSERT_NE(mover, nullptr);
        Walk(mover, {0, -0.1f, 0});
        ASSERT_TRUE(mover->Owner()->ContactFlags() & qzKinematicMover::kBelow);
        for (int i = 0; i < 8; ++i) {
            Walk(mover, {0.5f, -0.01f, 0});
            SCOPED_TRACE(i);
            const uint32_t flags = mover->Owner()->ContactFlags();
            // The step height of 0.5 is more than the gap on the floor (0.2) or on the low ledge
            // (0.1), so each step-up must touch the ceiling, even on flat ground.
            EXPECT_TRUE(flags & qzKinematicMover::kAbove);
            EXPECT_TRUE(flags & qzKinematicMover::kBelow);
            EXPECT_LT(mover->Position().y + 0.5f, 1.2f) << "never into the ceiling";
        }
        // The side contact is checked only after the last step, because the mover needs a few
        // steps before it reaches the ledge.
        EXPECT_EQ((mover->Owner()->ContactFlags() & qzKinematicMover::kSide) != 0, c.side);
        EXPECT_NEAR(mover->Position().x, c.x, 0.03f);
        EXPECT_NEAR(mover->Position().y, c.y, 0.03f);
    }
}

// The slope limit of 0.7 lies between the two slopes: 20 degrees still counts as ground, 60
// degrees does not. The mover drops from y 3 onto a slab turned about z, and only on the steep one
// may it drift sideways.
TEST_F(qzKinematicMoverTest, GroundSteeperThanTheSlopeLimitIsSlidDownAndIsNotGround) {
    struct Case {
        float degrees;
        uint8_t slopeTest;
        bool grounded;
    };
    // With the slope test on, the down sweep does not see steep ground at all; off, it slides on it.
    for (const Case& c : {Case{20, 1, true}, Case{20, 0, true}, Case{60, 0, false}}) {
        SCOPED_TRACE(testing::Message() << c.degrees << " " << int(c.slopeTest));
        t.actors.clear();
        characters.clear();
        AddTurnedBox(btVector3(0, -0.5f, 0), btVector3(8, 0.5f, 3),
                     c.degrees * static_cast<float>(M_PI) / 180.0f, kGround, btVector3(0, 0, 1));
        qzKinematicMover* mover = Add({0, 3, 0}, {0.5f, 0.5f, 0.5f});
        ASSERT_NE(mover, nullptr);
        // Add offers no slope limit, so the mover is initialised a second time with fresh
        // parameters. What Add had passed has to be given again, such as the listener and the half
        // extents; the rest takes its default.
        qzMoverParams params;
        params.slopeLimit = 0.7f;
        params.listener = &listener;
        params.halfExtents = {0.5f, 0.5f, 0.5f};
        mover->Init(params); // rebuilt with a slope limit
        // Position and broadphase bounds are set again after Init, since the drop has to start
        // above the slab.
        mover->SetPosition({0, 3, 0});
        t.world->DynamicsWorld()->updateSingleAabb(mover->Body());
        // One slab and one mover. A third object would mean that the second Init had left the
        // earlier body in the world.
        EXPECT_EQ(t.world->DynamicsWorld()->getNumCollisionObjects(), 2);
        mover->m_slopeTest = c.slopeTest;
        Walk(mover, {0, -4, 0});
        EXPECT_EQ((mover->Owner()->ContactFlags() & qzKinematicMover::kBelow) != 0, c.grounded);
        // On the gentle slope a move straight down must end where it lands, without creeping
        // downhill; on the steep one the rest of the move turns along the surface and changes x.
        EXPECT_EQ(std::fabs(mover->Position().x) > 0.1f, !c.grounded) << mover->Position().x;
        // With nothing in the way the mover would end at 3 - 4 = -1, so staying above that shows
        // that the slab was hit at all.
        EXPECT_GT(mover->Position().y, -1.0f);
    }
}

TEST_F(qzKinematicMoverTest, AGroundedWalkDoesNotClimbASteepRampDiagonally) {
    t.AddStaticBox(btVector3(0, -1, 0), btVector3(20, 1, 20), kGround, 0); // floor, top at 0
    AddTurnedBox(btVector3(4, 0, 0), btVector3(3, 0.5f, 10), static_cast<float>(M_PI) / 3.0f, kGround,
                 btVector3(0, 0, 1)); // a 60 degree ramp rising towards +x
    qzKinematicMover* mover = Add({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
    ASSERT_NE(mover, nullptr);
    qzMoverParams params;
    params.stepHeight = 0.5f;
    params.slopeLimit = 0.7f;
    params.listener = &listener;
    params.halfExtents = {0.5f, 0.5f, 0.5f};
    mover->Init(params);
    mover->SetPosition({0, 0.5f, 0});
    t.world->DynamicsWorld()->updateSingleAabb(mover->Body());
    // With the slope test off the down sweep does meet the steep ramp, so it is the handling of
    // that contact which has to keep the mover down.
    mover->m_slopeTest = 0;
    Walk(mover, {0, -0.1f, 0});
    ASSERT_TRUE(mover->Owner()->ContactFlags() & qzKinematicMover::kBelow);
    float highest = 0.0f;
    for (int i = 0; i < 20; ++i) {
        Walk(mover, {0.3f, -0.01f, 0.3f});
        highest = std::max(highest, mover->Position().y);
    }
    // The centre rests at 0.5 on the floor, so this allows a rise of less than 0.1 over the whole
    // walk.
    EXPECT_LT(highest, 0.6f);
    EXPECT_GT(mover->Position().z, 5.0f); // it slid along the ramp as along a wall
}

TEST_F(qzKinematicMoverTest, RisingDropsGroundAtOnceAndTakesNoStepHeight) {
    t.AddStaticBox(btVector3(0, -1, 0), btVector3(5, 1, 5), kGround, 0);      // top at 0
    t.AddStaticBox(btVector3(0, 2.3f, 0), btVector3(5, 0.5f, 5), kGround, 0); // ceiling 0.8 above the top
    qzKinematicMover* mover = Add({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, 0.5f);
    ASSERT_NE(mover, nullptr);
    Walk(mover, {0, -0.1f, 0});
    ASSERT_EQ(mover->m_previousContactFlags, static_cast<uint32_t>(qzKinematicMover::kBelow));
    // The step is run by hand instead of through Walk, because the ground flag has to be planted
    // between BeginStep and Move. Move itself must then clear it as soon as the displacement
    // points up.
    mover->BeginStep();
    mover->m_contactFlags = qzKinematicMover::kBelow;
    const float start = mover->Position().y;
    mover->Move({0, 0.5f, 0}, false, kMovers, kGround);
    EXPECT_EQ(mover->m_contactFlags, 0u); // no ground, and the ceiling was not reached
    EXPECT_NEAR(mover->Position().y, start + 0.5f, 1e-5f);
}

// The scene is empty, so the move ends exactly at the displacement except on the locked axis,
// which stays at 0.
TEST_F(qzKinematicMoverTest, LockedAxesKeepTheirCoordinate) {
    struct Case {
        uint32_t locked;
        Vec3 expected;
    };
    const Case cases[] = {{qzKinematicMover::kLockX, {0, -0.5f, 2}},
                          {qzKinematicMover::kLockY, {1, 0, 2}},
                          {qzKinematicMover::kLockZ, {1, -0.5f, 0}},
                          {0, {1, -0.5f, 2}}};
    qzKinematicMover* mover = Add({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    ASSERT_NE(mover, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locked);
        mover->SetPosition({0, 0, 0});
        // The last case sets 0, which checks on the same mover that a lock leaves nothing behind
        // once it is lifted.
        mover->m_lockedAxes = c.locked;
        Walk(mover, {1, -0.5f, 2});
        EXPECT_NEAR(mover->Position().x, c.expected.x, 1e-5f);
        EXPECT_NEAR(mover->Position().y, c.expected.y, 1e-5f);
        EXPECT_NEAR(mover->Position().z, c.expected.z, 1e-5f);
        // The body's transform has to follow the position, or later sweeps and contacts would see
        // the mover at its old place.
        EXPECT_EQ(mover->Body()->getWorldTransform().getOrigin().x(), mover->Position().x);
    }
}

// The wall fills x 1.5 to 2.5 across the path and names the movers in its own filter, so it is the
// mover's empty mask alone that lets it pass. Nothing is swept against, hence the exact 4.0.
TEST_F(qzKinematicMoverTest, AMaskOfZeroMovesThroughEverything) {
    t.AddStaticBox(btVector3(2, 0, 0), btVector3(0.5f, 5, 5), kGround, kMovers);
    qzKinematicMover* mover = Add({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 0.0f, 0, 0);
    ASSERT_NE(mover, nullptr);
    Walk(mover, {4, 0, 0});
    EXPECT_EQ(mover->Position().x, 4.0f);
    EXPECT_EQ(mover->Owner()->ContactFlags(), 0u);
}

TEST_F(qzKinematicMoverTest, AOneWayPlatformIsPassedFromBelowAndStoodOnFromAbove) {
    t.AddStaticBox(btVector3(0, -0.25f, 0), btVector3(3, 0.25f, 3), kPlatform, 0); // top at 0
    // First with the platform solid, then one-way. The slab spans y -0.5 to 0 and the mover rises
    // from -1.5: if solid, it stops with its top at -0.5, its centre near -1.0; if one-way, it
    // completes the 2.5 and ends at 1.0.
    for (const uint64_t oneWay : {uint64_t{0}, kPlatform}) {
        SCOPED_TRACE(oneWay);
        oneWayGroups = oneWay;
        characters.clear();
        qzKinematicMover* mover = Add({0, -1.5f, 0}, {0.5f, 0.5f, 0.5f});
        ASSERT_NE(mover, nullptr);
        Walk(mover, {0, 2.5f, 0});
        if (!oneWay) {
            EXPECT_TRUE(mover->Owner()->ContactFlags() & qzKinematicMover::kAbove);
            EXPECT_LT(mover->Position().y, -0.9f);
            // Stopped underneath the slab, the mover cannot be tested for landing on it, so the
            // solid case ends here.
            continue;
        }
        EXPECT_EQ(mover->Owner()->ContactFlags(), 0u);
        EXPECT_NEAR(mover->Position().y, 1.0f, 1e-5f);
        // The same slab now has to hold: 2.0 down from 1.0 would end at -1.0, but the mover stops
        // with its centre 0.5 above the top at 0.
        Walk(mover, {0, -2.0f, 0});
        EXPECT_TRUE(mover->Owner()->ContactFlags() & qzKinematicMover::kBelow);
        EXPECT_NEAR(mover->Position().y, 0.5f, 0.03f);
    }
}

// Each case is a platform of half size 2 by 0.5 by 2 at the origin and a second mover that just
// touches it, on top or at its +x side. Moving at speed 1 for 0.5 seconds the platform should
// cover 0.5 and take the other along if that one is carryable; if not, both stay where they are.
TEST_F(qzKinematicMoverTest, AMovingPlatformCarriesARiderAndPushesWhatItWalksInto) {
    struct Case {
        // at is where the rider starts; rider and platform are the expected end positions, and
        // kind is the link the platform should hold to the rider, 0 for none.
        Vec3 at;
        Vec3 velocity;
        uint8_t carryable;
        Vec3 rider;
        Vec3 platform;
        uint32_t kind;
    };
    const Case cases[] = {
        // A lift under a rider: carried up, or in the lift's way.
        {{0, 1.0f, 0}, {0, 1, 0}, 1, {0, 1.5f, 0}, {0, 0.5f, 0}, qzMoverLink::kOtherRestsOnThis},
        {{0, 1.0f, 0}, {0, 1, 0}, 0, {0, 1.0f, 0}, {0, 0, 0}, 0},
        // A mover walking into another: pushed ahead of it.
        {{2.5f, 0, 0}, {1, 0, 0}, 1, {3.0f, 0, 0}, {0.5f, 0, 0}, qzMoverLink::kPositiveX},
        {{2.5f, 0, 0}, {1, 0, 0}, 0, {2.5f, 0, 0}, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.velocity.y << " " << int(c.carryable));
        characters.clear();
        qzKinematicMover* platform = Add({0, 0, 0}, {2, 0.5f, 2}, 0.0f, 0);
        qzKinematicMover* rider = Add(c.at, {0.5f, 0.5f, 0.5f}, 0.0f, 1);
        ASSERT_TRUE(platform && rider);
        rider->m_carryable = c.carryable;
        platform->Owner()->SetVelocity(c.velocity);
        // Both owners are updated before the set is stepped, so the platform's velocity is already
        // a pending displacement when the movers are run together.
        platform->Owner()->Update(0.5f);
        rider->Owner()->Update(0.5f);
        t.set.Step(0.5f);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(platform->Position()[k], c.platform[k], 0.03f) << k;
            EXPECT_NEAR(rider->Position()[k], c.rider[k], 0.03f) << k;
        }
        EXPECT_EQ(platform->LinkKinds(rider), c.kind);
    }
}

TEST_F(qzKinematicMoverTest, ALandingTellsTheGroundsComponentAndTheListenerFromEitherSide) {
    qzGameObject owner;
    qzPhysicsActor ground(&owner);
    ground.SetFilter(kGround, 0);
    ASSERT_TRUE(ground.CreateBoxBody(5, 1, 5)); // top at 1
    // Static because the callback is a lambda without captures, passed as a plain function, and so
    // cannot reach a local. It outlives the test body, hence the clear.
    static std::vector<qzContactInfo> heard;
    heard.clear();
    ground.SetContactCallback([](void*, const qzContactInfo* c) { heard.push_back(*c); }, nullptr);
    qzKinematicMover* mover = Add({0, 3, 0}, {0.5f, 0.5f, 0.5f});
    ASSERT_NE(mover, nullptr);
    Walk(mover, {0, -2, 0});
    ASSERT_EQ(heard.size(), 1u);
    // The record is written from the receiver's side. The ground gets a normal that points down,
    // and the distance is what the mover fell before touching: from 3 to 1.5, which is the top at
    // 1 plus its half height.
    EXPECT_NEAR(heard[0].normal[1], -1.0f, 1e-4f);
    EXPECT_NEAR(heard[0].distance, 1.5f, 0.03f);
    EXPECT_EQ(heard[0].lifetime, -1.0f);
    EXPECT_EQ(heard[0].receiver, static_cast<qzBodyOwner*>(&ground));
    EXPECT_EQ(heard[0].other, static_cast<qzBodyOwner*>(mover->Owner()));
    listener.Update(0.0f);
    EXPECT_EQ(listener.GetSide(qzContactDirection::kBelow).groups, kGround);

    // Another mover it walks into hears of it through its own listener, facing the other way.
    qzContactDirection otherListener;
    // Its left face is at x 1.5 and the walking mover's right face at 0.5, so the walk of 2 ends
    // after 1.0. Its mask holds only kGround, yet it still hears of the contact: the mask of the
    // one that moves decides.
    qzKinematicMover* other = Add({2, 1.5f, 0}, {0.5f, 0.5f, 0.5f}, 0.0f, 0, kGround, &otherListener);
    ASSERT_NE(other, nullptr);
    Walk(mover, {2, 0, 0});
    otherListener.Update(0.0f);
    EXPECT_EQ(otherListener.GetSide(qzContactDirection::kNegativeX).groups, kMovers);
    listener.Update(0.0f);
    EXPECT_EQ(listener.GetSide(qzContactDirection::kPositiveX).groups, kMovers);
    EXPECT_NEAR(mover->Position().x, 1.0f, 0.03f);
}

// The wall spans x 1.5 to 2.5, fully across the path. The move has to complete and leave no
// contact flag, while the listener still hears the wall's group on the side it was entered from.
TEST_F(qzKinematicMoverTest, PassThroughGroupsAreHeardButNotInTheWay) {
    qzPhysicsActor wall(nullptr);
    wall.SetFilter(kPlatform, 0);
    ASSERT_TRUE(wall.CreateBoxBody(0.5f, 5, 5));
    wall.SetPosition({2, 0, 0});
    t.world->DynamicsWorld()->updateSingleAabb(wall.Body());
    passThroughGroups = kPlatform;
    qzKinematicMover* mover = Add({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    ASSERT_NE(mover, nullptr);
    Walk(mover, {4, 0, 0});
    EXPECT_NEAR(mover->Position().x, 4.0f, 1e-5f);
    EXPECT_EQ(mover->Owner()->ContactFlags(), 0u);
    listener.Update(0.0f);
    EXPECT_EQ(listener.GetSide(qzContactDirection::kPositiveX).groups, kPlatform);
}

TEST_F(qzKinematicMoverTest, AProbeLinkCanBeVetoedByEitherListener) {
    struct Case {
        bool platformVetoes, riderVetoes;
        uint32_t kind;
    };
    // Counters for the callbacks below, which are plain functions and cannot capture. Being static
    // they keep their values between cases, so each case sets them back to 0.
    static int asked, heardByRider;
    for (const Case& c :
         {Case{false, false, qzMoverLink::kOtherRestsOnThis}, Case{true, false, 0}, Case{false, true, 0}}) {
        SCOPED_TRACE(testing::Message() << c.platformVetoes << c.riderVetoes);
        characters.clear();
        asked = 0;
        qzContactDirection platformListener, riderListener;
        // Counts the question and then accepts only records whose flag is 1, the flag the user
        // callback below looks for as well.
        auto allow = [](const qzContactRecord* r) { return ++asked, r->flag == 1; };
        auto refuse = [](const qzContactRecord*) { return ++asked, false; };
        // The two lambdas have different types; the plus sign turns each into a function pointer
        // so that the conditional has one common type.
        platformListener.SetFilterCallback(c.platformVetoes ? +refuse : +allow);
        heardByRider = 0;
        riderListener.SetFilterCallback(c.riderVetoes ? +refuse : +allow);
        qzKinematicMover* platform = Add({0, 0, 0}, {2, 0.5f, 2}, 0.0f, 0, kMovers, &platformListener);
        qzKinematicMover* rider = Add({0, 1.0f, 0}, {0.5f, 0.5f, 0.5f}, 0.0f, 1, kMovers, &riderListener);
        ASSERT_TRUE(platform && rider);
        // The record a rider hears carries the prober's normal: from the rider towards the platform.
        riderListener.SetUserCallback(
            [](void* self, const qzContactRecord* r) {
                // Three things must hold: the record is flagged 1, it is addressed to the rider,
                // and its normal points down to the platform below it. The self pointer is passed
                // as a qzPhysicsComponent pointer, since a void pointer can only be compared
                // reliably if it was made from the matching base.
                if (r->flag == 1 && r->receiver == self && r->normal.y < -0.5f) ++heardByRider;
            },
            static_cast<qzPhysicsComponent*>(rider->Owner()));
        rider->m_carryable = 1;
        platform->BeginStep();
        rider->BeginStep();
        // The probe is called without a preceding update, so the pending displacement has to be
        // filled in by hand.
        platform->m_displacement = {0, 0.5f, 0};
        platform->Probe(platform->m_displacement, kMovers, kMovers);
        EXPECT_EQ(platform->LinkKinds(rider), c.kind);
        EXPECT_GE(asked, 1);
        // Only a link that was made reaches the rider's listener, as a probe's record.
        EXPECT_EQ(heardByRider > 0, c.kind != 0);
        // A link that was made also counts as ground for the rider, although the rider has not
        // moved itself; a refused link must not leave that flag behind.
        EXPECT_EQ((rider->m_contactFlags & qzKinematicMover::kBelow) != 0, c.kind != 0);
    }
}

// ---- links without a world -----------------------------------------------------------------------

struct MoverChain {
    // The movers have neither owner nor world, which is enough for the link functions. All are
    // made carryable so that a carry can pass through them; tests that need another setting change
    // it afterwards.
    explicit MoverChain(int n) {
        qzMoverParams params;
        params.halfExtents = {0.5f, 0.5f, 0.5f};
        for (int i = 0; i < n; ++i) {
            movers.push_back(std::make_unique<qzKinematicMover>(nullptr, nullptr, params));
            movers.back()->m_carryable = 1;
        }
    }
    // Links hold plain pointers to movers, so each mover lives on the heap and keeps its address
    // while the vector grows.
    std::vector<std::unique_ptr<qzKinematicMover>> movers;
};

// Carry enters at most 64 movers, the first one included. Movers 0 to 63 are entered and pass the
// push on, so mover 64 still receives it from mover 63 but does not hand it to 65. The mover that
// starts the carry is not pushed itself.
TEST(qzKinematicMoverLinkTest, CarryFollowsRidersOfRidersUpTo64Movers) {
    MoverChain chain(70);
    for (size_t i = 0; i + 1 < chain.movers.size(); ++i)
        chain.movers[i]->Link(chain.movers[i + 1].get(), qzMoverLink::kOtherRestsOnThis);
    chain.movers[0]->Carry({1, 2, 0});
    EXPECT_EQ(chain.movers[0]->m_push.x, 0.0f);
    EXPECT_EQ(chain.movers[1]->m_push.y, 2.0f);
    EXPECT_EQ(chain.movers[63]->m_push.x, 1.0f);
    EXPECT_EQ(chain.movers[64]->m_push.x, 1.0f); // reached from the 64th, but not entered
    EXPECT_EQ(chain.movers[65]->m_push.x, 0.0f);
    // Links come from one pool shared by all movers, and BeginStep gives a mover's links back.
    // After all 70 have begun a step, the pool must be empty again.
    for (auto& mover : chain.movers) mover->BeginStep();
    EXPECT_EQ(qzMoverLinks.UseCount(), 0u);
}

// A rider on top takes the whole displacement. The link to what a mover rests on loses x and
// passes y only downwards: 2 becomes 0, -2 stays. A side link loses y and passes nothing if the
// displacement along its own axis is 0; the sign is not looked at here, as z 3 goes through a
// kNegativeZ link.
TEST(qzKinematicMoverLinkTest, CarryDropsWhatEachLinkKindCannotPass) {
    struct Case {
        uint32_t kind;
        Vec3 d;
        Vec3 expected;
    };
    const Case cases[] = {
        {qzMoverLink::kOtherRestsOnThis, {1, 2, 3}, {1, 2, 3}},
        {qzMoverLink::kThisRestsOnOther, {1, 2, 3}, {0, 0, 3}},
        {qzMoverLink::kThisRestsOnOther, {1, -2, 3}, {0, -2, 3}},
        {qzMoverLink::kPositiveX, {1, 2, 3}, {1, 0, 3}},
        {qzMoverLink::kPositiveX, {0, 2, 3}, {0, 0, 0}},
        {qzMoverLink::kNegativeZ, {1, 2, 0}, {0, 0, 0}},
        {qzMoverLink::kNegativeZ, {1, 2, 3}, {1, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        MoverChain chain(2);
        chain.movers[0]->Link(chain.movers[1].get(), c.kind);
        chain.movers[0]->Carry(c.d);
        const Vec3& push = chain.movers[1]->m_push;
        EXPECT_EQ(push.x, c.expected.x);
        EXPECT_EQ(push.y, c.expected.y);
        EXPECT_EQ(push.z, c.expected.z);
    }
}

// UndoCarry changes positions at once instead of adding to the push. The vertical part selects the
// links: upwards those resting on this mover, downwards those it rests on, and with none the side
// links. The second link in the chain is a side link, so the third mover follows only when ey is
// 0.
TEST(qzKinematicMoverLinkTest, UndoCarryMovesOnlyRidersOfTheRightKind) {
    struct Case {
        uint32_t kind;
        float ey;
        uint8_t carryable, pusher;
        bool moved;
    };
    const Case cases[] = {
        {qzMoverLink::kOtherRestsOnThis, 1, 1, 0, true},  {qzMoverLink::kThisRestsOnOther, 1, 1, 0, false},
        {qzMoverLink::kThisRestsOnOther, -1, 1, 0, true}, {qzMoverLink::kOtherRestsOnThis, -1, 1, 0, false},
        {qzMoverLink::kPositiveX, 0, 1, 0, true},         {qzMoverLink::kOtherRestsOnThis, 1, 0, 0, false},
        {qzMoverLink::kOtherRestsOnThis, 1, 0, 1, true},
    };
    for (const Case& c : cases) {
        // Packs the case into one number for the failure message: the last digit is 2 for
        // carryable, 1 for pusher only and 0 for neither.
        SCOPED_TRACE(c.kind * 10 + c.carryable * 2 + c.pusher);
        MoverChain chain(3);
        chain.movers[1]->m_carryable = c.carryable;
        chain.movers[1]->m_pusher = c.pusher;
        chain.movers[0]->Link(chain.movers[1].get(), c.kind);
        chain.movers[1]->Link(chain.movers[2].get(), qzMoverLink::kPositiveX);
        chain.movers[0]->UndoCarry({0.5f, c.ey, 0});
        EXPECT_EQ(chain.movers[1]->Position().x, c.moved ? 0.5f : 0.0f);
        EXPECT_EQ(chain.movers[2]->Position().x, c.moved && c.ey == 0 ? 0.5f : 0.0f);
    }
}

TEST(qzKinematicMoverLinkTest, ThePoolGivesOut1024LinksThenDropsThem) {
    auto pool = std::make_unique<qzMoverLinkPool>();
    std::vector<qzMoverLink*> taken;
    for (uint32_t i = 0; i < qzMoverLinkPool::kCapacity; ++i) taken.push_back(pool->Allocate());
    EXPECT_EQ(pool->UseCount(), qzMoverLinkPool::kCapacity);
    EXPECT_EQ(std::count(taken.begin(), taken.end(), nullptr), 0);
    // A full pool answers with null instead of growing, so whoever asks for a link has to cope
    // with getting none.
    EXPECT_EQ(pool->Allocate(), nullptr);
    pool->Free(taken[7]);
    // With a single entry free, the next request can only return that one, which shows that Free
    // really gave it back.
    EXPECT_EQ(pool->Allocate(), taken[7]);
}

// A second Link to the same mover adds its kind to the existing link, so one pair uses one entry
// of the pool. The later part shows that a mover which is not carryable hands on its own side-push
// kinds and also the kind of the link.
TEST(qzKinematicMoverLinkTest, LinkingTwiceMergesKindsAndSidesSpreadSidePushKinds) {
    MoverChain chain(3);
    qzKinematicMover& a = *chain.movers[0];
    qzKinematicMover& b = *chain.movers[1];
    a.Link(&b, qzMoverLink::kOtherRestsOnThis);
    a.Link(&b, qzMoverLink::kPositiveX);
    EXPECT_EQ(a.LinkCount(), 1u);
    EXPECT_EQ(a.LinkKinds(&b), qzMoverLink::kOtherRestsOnThis | qzMoverLink::kPositiveX);
    // a is carryable: b gains a's side-push kinds but not the link's own.
    EXPECT_EQ(b.m_sidePushKinds, 0u);
    a.m_carryable = 0;
    a.m_sidePushKinds = qzMoverLink::kNegativeZ;
    a.Link(chain.movers[2].get(), qzMoverLink::kPositiveX);
    EXPECT_EQ(chain.movers[2]->m_sidePushKinds, qzMoverLink::kNegativeZ | qzMoverLink::kPositiveX);
}

// The move goes from 0 to 2 along x, so the length left is 2. At the 45 degree wall the
// direction's part along the surface is (0.5, 0, 0.5), which times 2 gives (1, 0, 1). With a
// tangent factor of 1 the reflected part along the normal, (-0.5, 0, 0.5), is added before
// scaling, giving (0, 0, 2). The normal factor scales the part along the surface, so two zeros
// leave nothing.
TEST(qzSlideTargetTest, TheRemainingLengthTurnsAlongTheSurface) {
    const float h = std::sqrt(0.5f);
    struct Case {
        btVector3 normal;
        float tangent, normalFactor;
        btVector3 expected;
    };
    const Case cases[] = {
        {{-1, 0, 0}, 0, 1, {0, 0, 0}}, // straight into a wall: nothing left
        {{-h, 0, h}, 0, 1, {1, 0, 1}}, // a wall at 45 degrees: along it
        {{-h, 0, h}, 1, 1, {0, 0, 2}}, // the tangent factor adds the part along the normal
        {{-h, 0, h}, 0, 0, {0, 0, 0}},
        {{0, 1, 0}, 0, 1, {2, 0, 0}}, // a floor under a level move changes nothing
    };
    for (const Case& c : cases) {
        const btVector3 target = qzSlideTarget(btVector3(2, 0, 0), btVector3(0, 0, 0), btVector3(1, 0, 0),
                                               c.normal, c.tangent, c.normalFactor);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(target[k], c.expected[k], 1e-5f) << k;
    }
}

} // namespace
