// Attack volumes: frame boxes, circles and points turned into queries, mirroring, the half depth's
// sources, the conditions that keep the component quiet, and hit records' ids.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/object/qzAttackComponent.h"
#include "engine/object/qzCollisionQuerySet.h"
#include "engine/object/qzEntity.h"
#include "engine/object/qzHitRecord.h"
#include "tests/engine/object/CombatTestSupport.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tools/qzAnimBankWriter.h"

namespace {

// Filters are 64 bits wide; the ull suffix is needed because shifting a plain int by 40 is
// undefined.
const uint64_t kTarget = 1ull << 40;

// Rotation rows of a box against the turn about z by degrees.
void ExpectTurnAboutZ(const qzCollisionBox& box, float degrees) {
    // The matrix has four values per row, so 0 and 1 begin the first row, 4 and 5 the second, and
    // 10 is the z diagonal. For 30 degrees the four x and y values are about 0.866, -0.5, 0.5 and
    // 0.866.
    const float a = degrees / 180.0f * 3.14159265f;
    EXPECT_NEAR(box.matrix[0], std::cos(a), 1e-5f);
    EXPECT_NEAR(box.matrix[1], -std::sin(a), 1e-5f);
    EXPECT_NEAR(box.matrix[4], std::sin(a), 1e-5f);
    EXPECT_NEAR(box.matrix[5], std::cos(a), 1e-5f);
    EXPECT_NEAR(box.matrix[10], 1.0f, 1e-5f);
}

TEST(qzAttackBoxFromFrameTest, ExtentsCentreAndTurnFollowTheOwnersScale) {
    struct Case {
        const char* name;
        Vec3 scale;
        float angle;
        float half[2];
        float centreX;
        float turn; // degrees about z
    };
    // 64 frame units make one world unit, so the 128 by 64 box has half extents 1 and 0.5 and sits
    // 1 to the right of the owner at x = 2. That gives 3 plain, 2 - 1 = 1 mirrored and 2 + 2 = 4
    // doubled. Mirroring also flips the turn from 30 to -30, while the half extents stay positive.
    const Case cases[] = {
        {"plain", {1, 1, 1}, 0, {1, 0.5f}, 3.0f, 0},
        {"turned", {1, 1, 1}, 30, {1, 0.5f}, 3.0f, 30},
        {"mirrored", {-1, 1, 1}, 30, {1, 0.5f}, 1.0f, -30},
        {"doubled", {2, 2, 1}, 0, {2, 1}, 4.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qzFrameShape box;
        box.x = 64; // one unit right of the owner, mirrored with it
        box.width = 128;
        box.height = 64;
        box.angle = c.angle;
        const qzCollisionBox out =
            qzAttackBoxFromFrame(box, nullptr, kZeroVector, kIdentityQuat, {2, 1, 0}, kIdentityQuat, c.scale);
        EXPECT_FLOAT_EQ(out.halfExtents[0], c.half[0]);
        EXPECT_FLOAT_EQ(out.halfExtents[1], c.half[1]);
        // The doubled case keeps a z scale of 1, so these cases do not show how a z scale would
        // act on the half depth.
        EXPECT_FLOAT_EQ(out.halfExtents[2], 5.0f);
        EXPECT_FLOAT_EQ(out.centre[0], c.centreX);
        EXPECT_FLOAT_EQ(out.centre[1], 1.0f);
        ExpectTurnAboutZ(out, c.turn);
    }
}

TEST(qzAttackBoxFromFrameTest, OwnerRotationTurnsTheOffsetAndSpheresKeepAPositiveRadius) {
    qzFrameShape box;
    box.x = 64;
    box.width = box.height = 64;
    const float s = std::sqrt(0.5f);
    // The components are in x, y, z, w order, and s is both the sine and cosine of the half angle,
    // 45 degrees.
    const Quat quarter = {0, 0, s, s}; // 90 degrees about z
    const qzCollisionBox out =
        qzAttackBoxFromFrame(box, nullptr, kZeroVector, kIdentityQuat, kZeroVector, quarter, {1, 1, 1});
    // The offset (1, 0) turned by 90 degrees becomes (0, 1). Rounding in the rotation is why these
    // checks use a tolerance.
    EXPECT_NEAR(out.centre[0], 0.0f, 1e-5f);
    EXPECT_NEAR(out.centre[1], 1.0f, 1e-5f);
    ExpectTurnAboutZ(out, 90);

    qzFrameShape circle;
    circle.x = 32;
    circle.radius = 64;
    Vec3 centre;
    float radius = 0;
    // The x offset of 32 is half a unit and is mirrored, giving 2 - 0.5 = 1.5. The radius of 64 is
    // 1 unit and must not take the sign of the scale.
    qzAttackSphereFromFrame(circle, nullptr, {0, 0, 1}, {2, 0, 0}, {-1, 1, 1}, &centre, &radius);
    EXPECT_FLOAT_EQ(centre.x, 1.5f);
    EXPECT_FLOAT_EQ(centre.z, 1.0f);
    EXPECT_FLOAT_EQ(radius, 1.0f);
}

class qzAttackComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner.SetPosition({2, 0, 0});
        attack.group = 1;
        attack.mask = kTarget;
    }
    // The current physics world is global state, and one test changes it, so it is cleared for
    // whichever test runs next.
    void TearDown() override { qzPhysicsCurrent = {}; }
    void Use(const qzAnimNamedEntrySource& source) {
        // frameEntryOverride is a raw pointer into entry. Assigning entry can move its bytes, so
        // the pointer must be taken again after each assignment, and entry must live as long as
        // the component reads it.
        entry = EntryData(source);
        attack.frameEntryOverride = entry.data();
    }

    // Declaration order matters: the physics world is built before the component and destroyed
    // after it, and owner must exist before attack takes its address.
    PhysicsTestWorld physics;
    qzEntity owner;
    qzAttackComponent attack{&owner};
    std::vector<uint8_t> entry;
};

TEST_F(qzAttackComponentTest, BoxEntryQueriesAnOrientedBoxThatHitsTheTargetNextFrame) {
    TestActor* target = physics.AddStaticBox(btVector3(3, 0, 0), btVector3(0.5f, 0.5f, 0.5f), kTarget, 0);
    Use(AnimNamedBox("attack_collision", 64, 0, 128, 64));
    attack.Start();
    ASSERT_NE(attack.BoxSet(), nullptr);
    // Update only queues the query in the current frame; the Step below runs it, and only then
    // does GetResults return it.
    attack.Update(1.0f / 60);
    ASSERT_EQ(attack.BoxSet()->Current().count, 1u);
    const qzCollisionQuery* q = attack.BoxSet()->Current().head;
    EXPECT_EQ(q->kind, qzCollisionQuery::kOrientedBox);
    // An oriented box query holds its centre in shape 0 to 2 and its half extents in 3 to 5. The
    // owner's 2 plus 64 / 64 puts the centre on the target at x = 3.
    EXPECT_FLOAT_EQ(q->shape[0], 3.0f);                                 // centre x
    EXPECT_FLOAT_EQ(q->shape[5], qzAttackComponent::kDefaultHalfDepth); // no z entry, no depth
    EXPECT_EQ(attack.RaySet()->Current().count, 0u);
    physics.set.Step(1.0f / 60);
    qzCollisionQuery* results[4];
    ASSERT_EQ(attack.BoxSet()->GetResults(results, 4), 1u);
    ASSERT_GE(results[0]->count, 1u);
    EXPECT_EQ(results[0]->head->component, target);

    // A depth set on the component replaces the default and is used as the half extent as it
    // stands, without being halved.
    attack.depth = 3;
    attack.Update(1.0f / 60);
    EXPECT_FLOAT_EQ(attack.BoxSet()->Current().head->shape[5], 3.0f);
}

TEST_F(qzAttackComponentTest, PointGivesARayAndCircleASphere) {
    attack.Start();
    Use(AnimNamedPoint("attack_collision", 0, 64));
    attack.rayLength = 7;
    attack.Update(1.0f / 60);
    ASSERT_EQ(attack.RaySet()->Current().count, 1u);
    const float* ray = attack.RaySet()->Current().head->shape;
    // The point (0, 64) is one unit above the owner at (2, 0), so the ray starts at (2, 1). Shape
    // 0 to 2 is the start, 3 to 5 the direction and 6 the length.
    EXPECT_FLOAT_EQ(ray[0], 2.0f);
    EXPECT_FLOAT_EQ(ray[1], 1.0f);
    EXPECT_NEAR(ray[3], 0.0f, 1e-6f); // straight up for an unturned owner
    EXPECT_FLOAT_EQ(ray[4], 1.0f);
    EXPECT_FLOAT_EQ(ray[6], 7.0f);
    // No Step runs in this test, so queries pile up in the current frame. An enabled set would
    // reach 2 here; staying at 1 shows that the second Update added nothing.
    attack.RaySet()->SetEnabled(false);
    attack.Update(1.0f / 60);
    EXPECT_EQ(attack.RaySet()->Current().count, 1u);

    // Circles go to the box set, not the ray set, which is why they still queue with the rays
    // disabled. A radius of 32 becomes 0.5.
    Use(AnimNamedCircle("attack_collision", 0, 0, 32));
    attack.Update(1.0f / 60);
    ASSERT_EQ(attack.BoxSet()->Current().count, 1u);
    EXPECT_EQ(attack.BoxSet()->Current().head->kind, qzCollisionQuery::kSphere);
    EXPECT_FLOAT_EQ(attack.BoxSet()->Current().head->shape[3], 0.5f);
}

TEST_F(qzAttackComponentTest, QuietWithoutWorldFilterOrWhileDisabledOrDestroying) {
    Use(AnimNamedBox("attack_collision", 0, 0, 64, 64));
    struct Case {
        const char* name;
        bool world;
        uint64_t group, mask;
        uint8_t disabled;
        bool destroying;
        uint32_t queries;
    };
    // The filter is quiet only when group and mask are both 0; "group only" has an empty mask and
    // still queues its query.
    const Case cases[] = {
        {"queries", true, 1, kTarget, 0, false, 1},  {"no world", false, 1, kTarget, 0, false, 0},
        {"filter 0", true, 0, 0, 0, false, 0},       {"group only", true, 1, 0, 0, false, 1},
        {"disabled", true, 1, kTarget, 1, false, 0}, {"destroying", true, 1, kTarget, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qzEntity entity;
        qzAttackComponent component(&entity);
        component.frameEntryOverride = entry.data();
        // The world is missing only during Start and is put back right after it. The component
        // therefore has to stay quiet although a world exists by the time Update runs, and the
        // next case starts with the world in place.
        if (!c.world) qzPhysicsCurrent = {};
        component.Start();
        qzPhysicsCurrent.combatWorld = physics.world;
        qzPhysicsCurrent.combatQueries = physics.context;
        component.group = c.group;
        component.mask = c.mask;
        component.disabled = c.disabled;
        if (c.destroying) entity.Destroy();
        component.Update(1.0f / 60);
        EXPECT_EQ(component.BoxSet()->Current().count, c.queries);
    }
}

TEST(qzHitRecordTest, EveryRecordTakesTheNextIdTwice) {
    const qzHitRecord plain;
    const qzHitRecord valued(10.0f, 0.5f, 2.0f);
    // Ids come from a running counter, so only the difference is checked, not a fixed number. It
    // is 1 because no other record is built between these two.
    EXPECT_EQ(valued.id, plain.id + 1);
    EXPECT_EQ(plain.idCopy, plain.id);
    EXPECT_EQ(valued.idCopy, valued.id);
    EXPECT_EQ(plain.kind, qzHitRecord::kKind_Default);
    EXPECT_EQ(plain.damage, 0.0f);
    EXPECT_EQ(valued.kind, qzHitRecord::kKind_Valued);
    EXPECT_EQ(valued.damage, 10.0f);
    EXPECT_EQ(valued.guardTime, 0.5f);
    EXPECT_EQ(valued.secondValue, 2.0f);
    EXPECT_EQ(valued.flags, 0u);
}

} // namespace
