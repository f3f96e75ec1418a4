/*
 * Runs overlap, ray and sweep queries against small Bullet worlds and checks the hits they leave
 * behind. A query is given a record source and an id; the context looks the record up through
 * FindCurrent and adds hits taken from the pool the record points at. Records plays that source,
 * and Issue aims any kind of query at the origin so that one table of group and mask cases covers
 * them all. The other tests fix the hit order, the shapes' placement and what happens when the
 * pool, the world or the id has nothing to give.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

// The records of one frame, found by id.
class Records : public qzQueryRecordSource {
public:
    // The size can be set so that a test can run the pool dry after a few hits.
    explicit Records(uint32_t poolSize = qzQueryHitPool::kDefaultCapacity) : pool(poolSize) {}
    // Members are destroyed in reverse order of declaration, the pool before the records, so the
    // hits must go back here while both still exist.
    ~Records() override {
        for (qzCollisionQuery& r : records) r.FreeHits();
    }
    // Gives null for an id that no record has, the case the unknown-id test relies on.
    qzCollisionQuery* FindCurrent(int32_t id) override {
        for (qzCollisionQuery& r : records)
            if (r.id == id) return &r;
        return nullptr;
    }
    // Ids count up from 0. The returned reference holds only until the next call, since growing
    // the vector may move the records.
    qzCollisionQuery& New() {
        qzCollisionQuery& r = records.emplace_back();
        r.id = static_cast<int32_t>(records.size() - 1);
        r.pool = &pool;
        return r;
    }
    std::vector<qzCollisionQuery> records;
    qzQueryHitPool pool;
};

// Both groups lie above bit 31: cut to 32 bits they would become 0 and match nothing.
const uint64_t kBodyGroup = 1ull << 40;
const uint64_t kQueryGroup = 1ull << 45;

// kKindCount must stay last, as it ends the loop over the kinds.
enum Kind { kSphere, kBox, kOrientedBox, kCapsule, kRay, kSweepBox, kSweepCapsule, kKindCount };

// Every kind aimed at a unit box at the origin.
void Issue(qzCollisionQueryContext* context, Kind kind, uint64_t group, uint64_t mask, Records* set,
           int32_t id) {
    const float centre[3] = {0, 0, 0};
    const float half[3] = {0.5f, 0.5f, 0.5f};
    // The ray and the sweeps start at x = -5 and cover 10, so they pass right through the body at
    // the origin and end at x = 5.
    const float before[3] = {-5, 0, 0};
    const float sweep[3] = {10, 0, 0};
    const float right[3] = {1, 0, 0};
    // The quaternion is given w first, so 1, 0, 0, 0 means no rotation.
    const qzCollisionBox box(centre, half, 1, 0, 0, 0);
    qzCollisionBox far = box;
    // Moving the centre is enough, because the box's matrix carries the rotation without the
    // position.
    far.centre[0] = -5;
    qzCapsuleSpec capsule{{0, -0.5f, 0}, {0, 0.5f, 0}, 0.3f};
    qzCapsuleSpec farCapsule{{-5, -0.5f, 0}, {-5, 0.5f, 0}, 0.3f};
    switch (kind) {
    case kSphere:
        context->QuerySphere(centre, 0.5f, group, mask, set, id);
        break;
    case kBox:
        context->QueryBox(centre, half, group, mask, set, id);
        break;
    case kOrientedBox:
        context->QueryOrientedBox(box, group, mask, set, id);
        break;
    case kCapsule:
        context->QueryCapsule(capsule, group, mask, set, id);
        break;
    case kRay:
        context->QueryRay(10, before, right, group, mask, set, id);
        break;
    case kSweepBox:
        context->SweepOrientedBox(far, sweep, group, mask, set, id);
        break;
    case kSweepCapsule:
        context->SweepCapsule(farCapsule, sweep, group, mask, set, id);
        break;
    default:
        break;
    }
}

// Overlap kinds report contacts; the ray and the two sweeps have hit kinds of their own.
int32_t ExpectedHitKind(Kind kind) {
    if (kind == kRay) return qzCollisionQuery::kRayHit;
    if (kind == kSweepBox || kind == kSweepCapsule) return qzCollisionQuery::kSweepHit;
    return qzCollisionQuery::kContactHit;
}

// A pair meets when either side's mask names the other's group. The third case shifts both masks
// by one bit, to 39 and 46, so neither reaches group bit 40 or 45.
TEST(qzCollisionQueryTest, EveryKindMatchesEitherSideOnHighBits) {
    struct Case {
        uint64_t queryMask, bodyMask;
        bool hit;
    } cases[] = {
        {kBodyGroup, 0, true},                      // the query names the body; the body does not answer
        {0, kQueryGroup, true},                     // the body names the query alone
        {kBodyGroup >> 1, kQueryGroup << 1, false}, // neighbouring high bits only
        {0, 0, false},
    };
    for (int kind = 0; kind < kKindCount; ++kind) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "kind " << kind << std::hex << " masks " << c.queryMask << " " << c.bodyMask);
            PhysicsTestWorld t;
            TestActor* body = t.AddStaticBox(btVector3(0, 0, 0), btVector3(1, 1, 1), kBodyGroup, c.bodyMask);
            Records set;
            qzCollisionQuery& record = set.New();
            Issue(t.context, static_cast<Kind>(kind), kQueryGroup, c.queryMask, &set, record.id);
            // The context counts as queried even when the filter lets nothing through.
            EXPECT_EQ(t.context->m_queried, 1);
            if (c.hit) {
                // Only a lower bound, since one body may be reported more than once.
                ASSERT_GE(record.count, 1u);
                EXPECT_EQ(record.head->component, body);
                EXPECT_EQ(record.lastHitKind, ExpectedHitKind(static_cast<Kind>(kind)));
            } else {
                EXPECT_EQ(record.count, 0u);
                EXPECT_EQ(record.lastHitKind, qzCollisionQuery::kNoHit);
            }
        }
    }
}

// The near box's face is at 2 - 0.5 = 1.5 and the far one's at 5.5. Depending on which box is met
// first, the list holds one hit or two, but the nearest is at the tail either way.
TEST(qzCollisionQueryTest, RayListEndsWithTheNearestHit) {
    PhysicsTestWorld t;
    TestActor* nearBody = t.AddStaticBox(btVector3(2, 0, 0), btVector3(0.5f, 0.5f, 0.5f), kBodyGroup, 0);
    TestActor* farBody = t.AddStaticBox(btVector3(6, 0, 0), btVector3(0.5f, 0.5f, 0.5f), kBodyGroup, 0);
    Records set;
    qzCollisionQuery& record = set.New();
    const float origin[3] = {0, 0, 0}, direction[3] = {1, 0, 0};
    t.context->QueryRay(10, origin, direction, kQueryGroup, kBodyGroup, &set, record.id);
    ASSERT_GE(record.count, 1u);
    EXPECT_EQ(record.tail->component, nearBody);
    EXPECT_NEAR(record.tail->distance, 1.5f, 1e-3f);
    EXPECT_NEAR(record.tail->a[0], -1.0f, 1e-3f); // the face's normal
    EXPECT_NEAR(record.tail->b[0], 1.5f, 1e-3f);
    // Anything before it was reported first and is farther.
    if (record.count == 2) {
        EXPECT_EQ(record.head->component, farBody);
    }
}

// Unlike the ray, a sweep does not let a near hit shut out a farther one, so both boxes must be
// listed.
TEST(qzCollisionQueryTest, SweepKeepsEveryHitAlongItsPath) {
    PhysicsTestWorld t;
    t.AddStaticBox(btVector3(2, 0, 0), btVector3(0.5f, 0.5f, 0.5f), kBodyGroup, 0);
    t.AddStaticBox(btVector3(6, 0, 0), btVector3(0.5f, 0.5f, 0.5f), kBodyGroup, 0);
    Records set;
    qzCollisionQuery& record = set.New();
    const qzCapsuleSpec capsule{{0, 0, 0}, {0, 0.2f, 0}, 0.2f};
    const float sweep[3] = {10, 0, 0};
    t.context->SweepCapsule(capsule, sweep, kQueryGroup, kBodyGroup, &set, record.id);
    ASSERT_EQ(record.count, 2u);
    for (const qzQueryHit* hit = record.head; hit; hit = hit->next) {
        // For a sweep a[0] goes with the distance along x, whereas in a ray's hit a holds the
        // normal.
        EXPECT_NEAR(hit->distance, hit->a[0], 1e-3f); // travelled along x from 0
        EXPECT_GT(hit->distance, 0.0f);
        EXPECT_LT(hit->distance, 10.0f);
    }
}

TEST(qzCollisionQueryTest, CapsuleStandsUprightWhateverItsEndsSay) {
    // Upright at the ends' midpoint, 1.6 high and 0.3 wide each way: a box 1.4 above is touched, one
    // 1.5 beside is not (a capsule lying along its ends would touch it).
    const qzCapsuleSpec specs[] = {{{0, 0, 0}, {0, 2, 0}, 0.3f}, {{0, 0, 0}, {2, 0, 0}, 0.3f}};
    for (const qzCapsuleSpec& spec : specs) {
        SCOPED_TRACE(spec.b[0]);
        PhysicsTestWorld t;
        // The first end is the origin, so half of the second is the midpoint: (0, 1, 0) for one
        // spec and (1, 0, 0) for the other.
        const btVector3 mid = btVector3(spec.b[0], spec.b[1], spec.b[2]) * 0.5f;
        const btVector3 half(0.5f, 0.5f, 0.5f);
        TestActor* above = t.AddStaticBox(mid + btVector3(0, 1.4f, 0), half, kBodyGroup, 0);
        // Its near face is 1.0 from the midpoint: out of reach for a radius of 0.3, but within the
        // 1 + 0.3 of a capsule lying along x.
        t.AddStaticBox(mid + btVector3(1.5f, 0, 0), half, kBodyGroup, 0);
        Records set;
        qzCollisionQuery& record = set.New();
        t.context->QueryCapsule(spec, kQueryGroup, kBodyGroup, &set, record.id);
        ASSERT_GE(record.count, 1u);
        for (const qzQueryHit* hit = record.head; hit; hit = hit->next) EXPECT_EQ(hit->component, above);
    }
}

// The sphere spans x from -1 to 3 and touches all three boxes, but the pool has room for two hits.
// The third is dropped without harming the first two, and FreeHits makes the room usable again.
TEST(qzCollisionQueryTest, ExhaustedPoolDropsFurtherHits) {
    PhysicsTestWorld t;
    for (int i = 0; i < 3; ++i)
        t.AddStaticBox(btVector3(static_cast<float>(i), 0, 0), btVector3(0.4f, 0.4f, 0.4f), kBodyGroup, 0);
    Records set(2);
    qzCollisionQuery& record = set.New();
    const float centre[3] = {1, 0, 0};
    t.context->QuerySphere(centre, 2.0f, kQueryGroup, kBodyGroup, &set, record.id);
    EXPECT_EQ(record.count, 2u);
    EXPECT_EQ(set.pool.UseCount(), 2u);
    EXPECT_FALSE(record.AddHit(qzQueryHit{}));
    record.FreeHits();
    EXPECT_EQ(set.pool.UseCount(), 0u);
    EXPECT_TRUE(record.AddHit(qzQueryHit{}));
}

TEST(qzCollisionQueryTest, EmptyWorldOrUnknownIdLeavesNoHit) {
    PhysicsTestWorld t;
    Records set;
    qzCollisionQuery& record = set.New();
    const float centre[3] = {0, 0, 0};
    // All mask bits are set, so a missing hit cannot be put down to the filter.
    t.context->QuerySphere(centre, 1.0f, ~0ull, ~0ull, &set, record.id);
    EXPECT_EQ(record.lastHitKind, qzCollisionQuery::kNoHit);
    t.AddStaticBox(btVector3(0, 0, 0), btVector3(1, 1, 1), kBodyGroup, 0);
    // The set holds just id 0. The body would be hit, but there is no record to take the result.
    t.context->QuerySphere(centre, 1.0f, ~0ull, ~0ull, &set, 7);
    EXPECT_EQ(record.count, 0u);
}

TEST(qzCollisionQueryTest, QuaternionBecomesBasisRows) {
    const float c[3] = {1, 2, 3}, h[3] = {1, 1, 1};
    const float s = std::sqrt(0.5f);
    // The s values are the cosine and sine of 45 degrees, half the turn, in the w and z places.
    const qzCollisionBox box(c, h, s, 0, 0, s); // a quarter turn about z
    // Four values to a row; the position 1, 2, 3 does not appear in it.
    const float expected[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(box.matrix[i], expected[i], 1e-6f) << i;
    const btTransform t = qzTransformFromMatrix(box.matrix);
    // The x axis must turn to +y; a transposed matrix would send it to -y.
    const btVector3 x = t * btVector3(1, 0, 0);
    EXPECT_NEAR(x.y(), 1.0f, 1e-6f);
    EXPECT_NEAR(x.x(), 0.0f, 1e-6f);
}

} // namespace
