// Query sets: one frame behind, ids per frame, the pools behind them, every query kind they run.
#include <gtest/gtest.h>

#include <vector>

#include "engine/object/qzCollisionQuerySet.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

// Each query names its own group and the groups it wants to hit; kBody is the target's group, and
// a mask without that bit must miss it.
const uint64_t kBody = 1ull << 50;
const uint64_t kQuery = 1ull << 3;

std::vector<qzCollisionQuery*> Results(const qzCollisionQuerySet& set) {
    // The table has room for the whole pool, so no result can be cut off, and is then shrunk to
    // the number returned. The pointers refer to pooled records that a later Step may give back,
    // so fetch them again after stepping.
    std::vector<qzCollisionQuery*> table(qzQueryRecordPool::kCapacity);
    table.resize(set.GetResults(table.data(), uint32_t(table.size())));
    return table;
}

class qzCollisionQuerySetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pools are shared beyond this fixture, so the tests compare against the counts found
        // at the start and not against zero.
        recordsBefore = qzQueryRecords.UseCount();
        hitsBefore = qzQueryHits.UseCount();
        box = physics.AddStaticBox(btVector3(0, 0, 0), btVector3(0.5f, 0.5f, 0.5f), kBody, 0);
    }
    // The sets are locals of the test bodies or deleted there, so they are already gone when this
    // runs.
    void TearDown() override {
        // Destroying the sets gives every record and hit back.
        EXPECT_EQ(qzQueryRecords.UseCount(), recordsBefore);
        EXPECT_EQ(qzQueryHits.UseCount(), hitsBefore);
    }
    void Step() { physics.set.Step(1.0f / 60.0f); }

    uint32_t recordsBefore = 0;
    uint32_t hitsBefore = 0;
    PhysicsTestWorld physics;
    TestActor* box = nullptr;
};

TEST_F(qzCollisionQuerySetTest, ResultsArriveOneFrameLateAndIdsRestartEachFrame) {
    qzCollisionQuerySet set(nullptr, physics.context);
    const float near[3] = {0, 0, 0}, far[3] = {10, 0, 0};
    EXPECT_EQ(set.AddSphere(near, 0.5f, kQuery, kBody), 0);
    EXPECT_EQ(set.AddSphere(far, 0.5f, kQuery, kBody), 1);
    EXPECT_TRUE(Results(set).empty());

    Step(); // frame N's step runs frame N's queries
    auto results = Results(set);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]->id, 0);
    EXPECT_EQ(results[0]->lastHitKind, qzCollisionQuery::kContactHit);
    // One shape may report several contacts with the same body, so the checks ask for at least one
    // hit, not exactly one.
    ASSERT_GE(results[0]->count, 1u);
    EXPECT_EQ(results[0]->head->component, box);
    EXPECT_EQ(results[1]->id, 1);
    EXPECT_EQ(results[1]->count, 0u);

    // The id is 0 again although the previous frame used 0 and 1, so an id identifies a query only
    // within its own frame.
    EXPECT_EQ(set.AddSphere(far, 0.5f, kQuery, kBody), 0); // frame N + 1
    EXPECT_EQ(Results(set).size(), 2u);                    // still frame N's until the step
    Step();
    results = Results(set);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->count, 0u);
    Step(); // nothing queued in frame N + 2
    EXPECT_TRUE(Results(set).empty());
}

TEST_F(qzCollisionQuerySetTest, EveryKindRunsItsQueryAndTheFilterApplies) {
    struct Case {
        const char* name;
        uint64_t mask;
        float x; // the query's place along x; the box sits at 0
        int kind;
        uint8_t flags;
        uint32_t hits;
    };
    // The body reaches from -0.5 to 0.5 along x. A box of half extent 0.5 at 0.8 starts at 0.3 and
    // overlaps; at 1.2 it starts at 0.7 and misses. The capsule at 0.6 with radius 0.3 also starts
    // at 0.3. The sweeps and the ray start at -5 and cover 10, so they pass through the body.
    const Case cases[] = {
        {"sphere", kBody, 0, qzCollisionQuery::kSphere, 0, 1},
        {"sphere away", kBody, 5, qzCollisionQuery::kSphere, 0, 0},
        {"sphere other bits", 1ull << 49, 0, qzCollisionQuery::kSphere, 0, 0},
        {"box", kBody, 0.8f, qzCollisionQuery::kBox, 0, 1},
        {"box away", kBody, 1.2f, qzCollisionQuery::kBox, 0, 0},
        {"oriented box", kBody, 0.8f, qzCollisionQuery::kOrientedBox, 0, 1},
        {"oriented sweep", kBody, -5, qzCollisionQuery::kOrientedBox, 1, 1},
        {"capsule", kBody, 0.6f, qzCollisionQuery::kCapsule, 0, 1},
        {"capsule sweep", kBody, -5, qzCollisionQuery::kCapsule, 1, 1},
        {"ray", kBody, -5, qzCollisionQuery::kRay, 0, 1},
        {"ray pointing away", kBody, 5, qzCollisionQuery::kRay, 0, 0},
    };
    for (const Case& c : cases) {
        qzCollisionQuerySet set(nullptr, physics.context);
        const float centre[3] = {c.x, 0, 0};
        const float half[3] = {0.5f, 0.5f, 0.5f};
        const float right[3] = {1, 0, 0};
        // Only the capsules and the oriented sweep submit this request; the other cases use the
        // Add functions for their kind. In the table, flags is 1 for the sweeps, which travel by
        // the sweep vector.
        qzCollisionQuery request;
        request.kind = c.kind;
        request.group = kQuery;
        request.mask = c.mask;
        request.flags = c.flags;
        request.sweep[0] = 10;
        switch (c.kind) {
        case qzCollisionQuery::kSphere:
            EXPECT_EQ(set.AddSphere(centre, 0.5f, kQuery, c.mask), 0);
            break;
        case qzCollisionQuery::kBox:
            EXPECT_EQ(set.AddBox(centre, half, kQuery, c.mask), 0);
            break;
        case qzCollisionQuery::kOrientedBox:
            if (c.flags) {
                for (int i = 0; i < 3; ++i) request.shape[i] = centre[i], request.shape[3 + i] = half[i];
                // The rotation is nine packed values from shape 6 to 14, so an identity has its
                // ones at 6, 10 and 14. This differs from qzCollisionBox, whose rows are four
                // values wide.
                request.shape[6] = request.shape[10] = request.shape[14] = 1;
                EXPECT_EQ(set.Add(request), 0);
            } else {
                EXPECT_EQ(set.AddOrientedBox(qzCollisionBox(centre, half, 1, 0, 0, 0), kQuery, c.mask), 0);
            }
            break;
        case qzCollisionQuery::kCapsule:
            // The capsule is given by its two end points, in shape 0 to 2 and 3 to 5, and its
            // radius in 6. Here it stands upright from y = -0.5 to 0.5.
            request.shape[0] = request.shape[3] = c.x;
            request.shape[1] = -0.5f;
            request.shape[4] = 0.5f;
            request.shape[6] = 0.3f;
            EXPECT_EQ(set.Add(request), 0);
            break;
        case qzCollisionQuery::kRay:
            EXPECT_EQ(set.AddRay(10, centre, right, kQuery, c.mask), 0);
            break;
        }
        Step();
        const auto results = Results(set);
        ASSERT_EQ(results.size(), 1u) << c.name;
        EXPECT_EQ(results[0]->count > 0 ? 1u : 0u, c.hits) << c.name;
        if (c.hits) {
            EXPECT_EQ(results[0]->head->component, box) << c.name;
        }
    }
}

TEST_F(qzCollisionQuerySetTest, DisabledSetQueuesNothingAndAnswersZero) {
    qzCollisionQuerySet set(nullptr, physics.context);
    const float at[3] = {0, 0, 0};
    EXPECT_EQ(set.AddSphere(at, 1, kQuery, kBody), 0);
    set.SetEnabled(false);
    // A disabled set answers 0, which is also the id of a frame's first query, so the return value
    // cannot tell the two apart. The count below does: it stays at the one query queued before
    // disabling.
    EXPECT_EQ(set.AddSphere(at, 1, kQuery, kBody), 0);
    EXPECT_EQ(set.AddBox(at, at, kQuery, kBody), 0);
    EXPECT_EQ(set.AddRay(1, at, at, kQuery, kBody), 0);
    EXPECT_EQ(set.AddOrientedBox(qzCollisionBox(), kQuery, kBody), 0);
    EXPECT_EQ(set.Current().count, 1u);
}

TEST_F(qzCollisionQuerySetTest, FullRecordPoolRefusesWithMinusOneAndALogLine) {
    LogCapture log;
    qzCollisionQuerySet set(nullptr, physics.context);
    const float at[3] = {20, 0, 0};
    // Other sets may hold records from the shared pool, so the loop fills only what is left. The
    // spheres sit at x = 20, clear of the body.
    const uint32_t free = qzQueryRecordPool::kCapacity - qzQueryRecords.UseCount();
    for (uint32_t i = 0; i < free; ++i) ASSERT_EQ(set.AddSphere(at, 1, kQuery, kBody), int32_t(i));
    EXPECT_FALSE(log.Contains("qzCollisionQuerySet::Add"));
    EXPECT_EQ(set.AddSphere(at, 1, kQuery, kBody), -1);
    EXPECT_EQ(set.Current().count, free);
    EXPECT_TRUE(log.Contains("qzCollisionQuerySet::Add(ERROR)"));
    // The step frees last frame's records only, so the next frame still finds the pool full.
    Step();
    // The first Step ran the full frame, whose records are now the results and still in use. The
    // second Step has nothing new to run and gives them back, so the next query gets id 0.
    EXPECT_EQ(set.AddSphere(at, 1, kQuery, kBody), -1);
    Step();
    EXPECT_EQ(set.AddSphere(at, 1, kQuery, kBody), 0);
}

TEST_F(qzCollisionQuerySetTest, SetWithoutContextIsNeverRunAndSetsMayOutliveTheirWorld) {
    qzCollisionQuerySet orphan;
    qzCollisionQuerySet orphanWithOwner(nullptr, nullptr);
    // Allocated on the heap so that it can be deleted after the world is released. It is the only
    // one of the three with a context, hence the single registered set below.
    auto* late = new qzCollisionQuerySet(nullptr, physics.context);
    EXPECT_EQ(physics.world->QuerySets().count, 1u);
    const float at[3] = {0, 0, 0};
    EXPECT_EQ(orphan.AddSphere(at, 1, kQuery, kBody), 0);
    EXPECT_EQ(late->AddSphere(at, 1, kQuery, kBody), 0);
    Step();
    EXPECT_TRUE(Results(orphan).empty());
    // The orphan's query stays queued, since no world runs it; its record returns to the pool when
    // the set is destroyed.
    EXPECT_EQ(orphan.Current().count, 1u);
    EXPECT_EQ(Results(*late).size(), 1u);
    physics.actors.clear();
    physics.set.Release(); // the world goes first; the set's later destruction must not touch it
    delete late;
}

} // namespace
