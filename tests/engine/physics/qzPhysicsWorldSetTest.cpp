/*
 * Steps and releases sets of physics worlds and checks what reaches the bodies, contact owners and
 * query contexts inside them. RecordingBody writes its callbacks to a shared list, which shows the
 * order of phases and buckets, while TestActor gathers contacts so that both sides of a touching
 * pair can be compared. Further tests cover the 64-bit group and mask filter, the global current
 * slots, box creation, owned objects and the allocator. Where a PhysicsTestWorld is used, its
 * destructor releases the set, so a test that releases by hand causes a second Release.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/qzLog.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

using Calls = std::vector<std::pair<int, int>>; // (phase, body id); phase 7 is the post-step

class RecordingBody : public qzKinematicBody {
public:
    // The list is borrowed and must outlive any step that reaches this body.
    RecordingBody(int i, Calls* c) : id(i), calls(c) {}
    void PreStepPhase(int phase) override { calls->push_back({phase, id}); }
    void PostStep() override { calls->push_back({7, id}); }
    int id;
    Calls* calls;
};

// The slots are filled and enabled while count stays 0, so count alone must keep Step and Release
// away from them.
TEST(qzPhysicsWorldSetTest, EntriesBeyondCountAreNeitherSteppedNorReleased) {
    Calls calls;
    RecordingBody body(1, &calls);
    qzPhysicsWorldSet set;
    auto* world = new qzPhysicsWorld(0.04f);
    // Lives on the stack, so a Release that took this entry for its own would delete memory that
    // never came from new.
    qzCollisionQueryContext context(world);
    world->KinematicBodies().Add(&body, 0);
    set.world[0] = world;
    set.queries[0] = &context;
    set.present[0] = set.enabled[0] = 1; // count stays 0
    context.MarkQueried();
    set.Step(1.0f / 60.0f);
    set.Release();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(context.m_queried, 1);
    EXPECT_EQ(set.world[0], world);
    // The set never took this world over, so the test has to delete it.
    delete world;
}

// An enabled step clears the queried mark and sets the stepped one even if the world is inactive;
// only the body callbacks need an active world. A disabled entry keeps its mark, since no step
// answered it. The 7 calls are six phases and the post-step.
TEST(qzPhysicsWorldSetTest, QueriedContextIsAnsweredByEveryEnabledStepEvenInactive) {
    struct Case {
        bool active, enabled;
        uint8_t queried, stepped;
        int bodyCalls;
    } cases[] = {
        {true, true, 0, 1, 7}, {false, true, 0, 1, 0}, {false, false, 1, 0, 0}, {true, false, 1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "active " << c.active << " enabled " << c.enabled);
        PhysicsTestWorld t;
        Calls calls;
        RecordingBody body(1, &calls);
        t.world->KinematicBodies().Add(&body, 0);
        t.world->SetActive(c.active);
        t.set.enabled[0] = c.enabled;
        t.context->MarkQueried();
        t.set.Step(1.0f / 60.0f);
        EXPECT_EQ(t.context->m_queried, c.queried);
        EXPECT_EQ(t.context->m_steppedAfterQuery, c.stepped);
        EXPECT_EQ(static_cast<int>(calls.size()), c.bodyCalls);
    }
}

TEST(qzPhysicsWorldSetTest, EveryPhaseWalksBucketsInOrderAndRemoveTakesOnlyAMatch) {
    PhysicsTestWorld t;
    Calls calls;
    RecordingBody a(10, &calls), b(11, &calls), c(12, &calls), d(13, &calls);
    qzKinematicBodySet& set = t.world->KinematicBodies();
    // Added out of bucket order, so the expected 10, 11, 12, 13 must come from the buckets and,
    // for c and d in bucket 3, from the order of adding.
    ASSERT_TRUE(set.Add(&c, 3));
    ASSERT_TRUE(set.Add(&a, 0));
    ASSERT_TRUE(set.Add(&d, 3));
    ASSERT_TRUE(set.Add(&b, 1));
    // Must fail and leave b in bucket 1 alone, or b would show up twice in a phase below.
    EXPECT_FALSE(set.Add(&b, 16));
    // Remove needs the bucket the body was added with; a wrong one changes nothing, as the counts
    // show.
    set.Remove(&a, 1); // not in that bucket
    set.Remove(&d, 5);
    EXPECT_EQ(set.GetBucket(0).count, 1u);
    EXPECT_EQ(set.GetBucket(3).count, 2u);
    t.set.Step(1.0f / 60.0f);
    Calls expected;
    // Phase is the outer loop: all bodies finish one phase before any begins the next.
    for (int phase = 1; phase <= 7; ++phase)
        for (int id : {10, 11, 12, 13}) expected.push_back({phase, id});
    EXPECT_EQ(calls, expected);

    set.Remove(&c, 3);
    calls.clear();
    t.set.Step(1.0f / 60.0f);
    // Seven phases for the three bodies that are left.
    ASSERT_EQ(calls.size(), 21u);
    // Third call of phase 1: with c gone, d follows a and b directly.
    EXPECT_EQ(calls[2], std::make_pair(1, 13));
    // Taking out the head leaves a single node, which must be both head and tail.
    EXPECT_EQ(set.GetBucket(3).head->body, &d);
    EXPECT_EQ(set.GetBucket(3).tail->body, &d);
}

TEST(qzPhysicsWorldSetTest, OverlappingBoxesReachBothOwnersOncePerPointFacingEachOther) {
    PhysicsTestWorld t;
    TestActor* ground = t.AddStaticBox(btVector3(0, 0, 0), btVector3(2, 1, 2), 1, 2);
    // The box's bottom is at 1.4 - 0.5 = 0.9 and the ground's top at 1, an overlap of 0.1 that
    // needs no gravity.
    TestActor* box = t.AddBoxBody(btVector3(0, 1.4f, 0), btVector3(0.5f, 0.5f, 0.5f), 2, 1);
    ASSERT_NE(box, nullptr);
    t.set.Step(1.0f / 60.0f);
    ASSERT_FALSE(ground->contacts.empty());
    // Equal counts let index i stand for the same point on both sides.
    ASSERT_EQ(ground->contacts.size(), box->contacts.size());
    for (size_t i = 0; i < ground->contacts.size(); ++i) {
        const qzContactInfo& g = ground->contacts[i];
        const qzContactInfo& b = box->contacts[i];
        EXPECT_EQ(g.receiver, ground);
        EXPECT_EQ(g.other, box);
        EXPECT_EQ(b.receiver, box);
        EXPECT_EQ(b.other, ground);
        EXPECT_LT(g.distance, 0.0f);
        EXPECT_EQ(g.distance, b.distance);
        EXPECT_EQ(g.lifetime, b.lifetime);
        for (int k = 0; k < 3; ++k) {
            // Both owners get the same contact seen from their own side: the normal is negated and
            // the two points trade places, with no rounding allowed.
            EXPECT_EQ(g.normal[k], -b.normal[k]);
            EXPECT_EQ(g.receiverPoint[k], b.otherPoint[k]);
            EXPECT_EQ(g.otherPoint[k], b.receiverPoint[k]);
        }
    }
    // Each receiver's normal points from the other body toward itself: the box sits above.
    EXPECT_GT(box->contacts[0].normal[1], 0.5f);
    EXPECT_LT(ground->contacts[0].normal[1], -0.5f);
}

// One matching side is enough for contacts to reach both owners. All the bits lie above 31, so
// masks cut to 32 bits would lose the pairs that should touch.
TEST(qzPhysicsWorldSetTest, PairsMeetOnEitherSidesMatchOnAll64Bits) {
    struct Case {
        uint64_t groupA, maskA, groupB, maskB;
        bool touch;
    } cases[] = {
        {1ull << 40, 0, 1ull << 41, 1ull << 40, true},           // B's mask names A's group alone
        {1ull << 40, 1ull << 41, 1ull << 41, 0, true},           // A's mask names B's group alone
        {1ull << 40, 1ull << 42, 1ull << 41, 1ull << 43, false}, // only high bits, none shared
        {1ull << 63, 0, 0, 1ull << 63, true},                    // the top bit alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.groupA << " " << c.maskA << " " << c.groupB << " " << c.maskB);
        PhysicsTestWorld t;
        TestActor* a = t.AddStaticBox(btVector3(0, 0, 0), btVector3(2, 1, 2), c.groupA, c.maskA);
        TestActor* b = t.AddBoxBody(btVector3(0, 1.4f, 0), btVector3(0.5f, 0.5f, 0.5f), c.groupB, c.maskB);
        ASSERT_NE(b, nullptr);
        t.set.Step(1.0f / 60.0f);
        EXPECT_EQ(!a->contacts.empty(), c.touch);
        EXPECT_EQ(!b->contacts.empty(), c.touch);
    }
}

// Flag 4 ignores the body's mask against the query's group, and flag 8 the query's mask against
// the body's group. With 12 both are ignored, so even a pair that matches both ways is refused.
TEST(qzPhysicsWorldSetTest, FilterFlagsDropOneSideEach) {
    const uint64_t high = 1ull << 50;
    struct Case {
        uint64_t group, mask, bodyGroup, bodyMask;
        uint32_t flags;
        bool accepted;
    } cases[] = {
        {1, high, high, 0, 0, true},
        {1, high, high, 0, 4, true},
        {1, high, high, 0, 8, false},
        {1, high, high, 0, 12, false},
        {high, 0, 0, high, 0, true},
        {high, 0, 0, high, 4, false},
        {high, 0, 0, high, 8, true},
        {high, high, high, high, 12, false},
        {high, high, high >> 1, high >> 1, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qzFilterAccepts(c.group, c.mask, c.bodyGroup, c.bodyMask, c.flags), c.accepted)
            << std::hex << c.group << " " << c.mask << " " << c.bodyGroup << " " << c.bodyMask << " flags "
            << c.flags;
}

TEST(qzPhysicsWorldSetTest, ReleaseEmptiesOnlyTheCurrentSlotsOfItsOwnWorlds) {
    PhysicsTestWorld other;
    {
        PhysicsTestWorld t;
        // Building t pointed all the slots at its own world; this one is handed back to other, so
        // t's Release must leave it alone.
        qzPhysicsCurrent.bodyWorld = other.world;
        t.set.Release();
        EXPECT_EQ(qzPhysicsCurrent.combatWorld, nullptr);
        EXPECT_EQ(qzPhysicsCurrent.combatQueries, nullptr);
        EXPECT_EQ(qzPhysicsCurrent.bodyWorld, other.world);
        EXPECT_EQ(t.set.world[0], nullptr);
    }
    other.set.Release();
    EXPECT_EQ(qzPhysicsCurrent.bodyWorld, nullptr);
}

TEST(qzPhysicsWorldSetTest, NoCombatWorldBuildsNoBox) {
    // Clears what earlier tests may have left in the slots.
    qzPhysicsCurrent = {};
    TestActor actor(1, 1);
    EXPECT_FALSE(qzCreateBoxBody(&actor, 1, 1, 1, &actor.parts));
    EXPECT_EQ(actor.parts.body, nullptr);

    PhysicsTestWorld t;
    TestActor* box = t.AddBoxBody(btVector3(0, 0, 0), btVector3(1, 2, 3), 1, 1);
    ASSERT_NE(box, nullptr);
    // Contacts find their owner through the user pointer.
    EXPECT_EQ(box->parts.body->getUserPointer(), box);
    // Bullet calls its contact-added callback only for pairs in which a body carries this flag.
    EXPECT_TRUE(box->parts.body->getCollisionFlags() & btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    EXPECT_FLOAT_EQ(box->parts.shape->getMargin(), 0.04f);
    // -1 sets all of Bullet's own mask bits, leaving the choice to the 64-bit filter.
    EXPECT_EQ(box->parts.body->getBroadphaseHandle()->m_collisionFilterMask, -1);
    // AddBoxBody does not add the body to the world itself, so qzCreateBoxBody must have done so.
    EXPECT_EQ(t.world->DynamicsWorld()->getNumCollisionObjects(), 1);
}

// Must point at a live list whenever an Owned is deleted, since the destructor does not check it.
std::vector<int>* g_deleted = nullptr;
class Owned : public qzOwnedObject {
public:
    explicit Owned(int i) : id(i) {}
    ~Owned() override { g_deleted->push_back(id); }
    int id;
};

TEST(qzPhysicsWorldSetTest, OwnedObjectsGoLastFirstWithTheWorld) {
    std::vector<int> deleted;
    g_deleted = &deleted;
    {
        PhysicsTestWorld t;
        // The world takes the object over and deletes it in its own destructor, at the end of this
        // block.
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(t.world->AddOwnedObject(new Owned(i)));
        EXPECT_EQ(t.world->OwnedObjectCount(), 10u);
    }
    EXPECT_EQ(deleted, (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    g_deleted = nullptr;
}

// The print hook is a plain function without user data, so the text has to go to a global.
std::string g_log;
void CaptureLog(const char* text) {
    g_log += text;
}

TEST(qzPhysicsWorldSetTest, AllocatorRefusesZeroSizeAndAlignsTheRest) {
    g_log.clear();
    qzSetPrintHook(CaptureLog);
    EXPECT_EQ(qzPhysicsAllocator(0, 16), nullptr);
    qzSetPrintHook(nullptr);
    EXPECT_EQ(g_log, "Bad Alloc qzPhysicsAllocator 8\n");
    for (int alignment : {16, 64}) {
        // 24 is a multiple of neither 16 nor 64, so the alignment cannot simply follow from the
        // size.
        void* block = qzPhysicsAllocator(24, alignment);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u);
        qzPhysicsFree(block);
    }
    // Installed, the library's aligned objects come through it.
    qzInstallPhysicsAllocator();
    PhysicsTestWorld t;
    EXPECT_NE(t.AddBoxBody(btVector3(0, 0, 0), btVector3(1, 1, 1), 1, 1), nullptr);
}

} // namespace
