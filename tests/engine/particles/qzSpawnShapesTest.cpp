/*
 * Draws many random points from the particle spawn functions and checks them against geometric
 * rules instead of fixed values. The fixture puts in a constant clock before it seeds the thread's
 * random generator. Direct calls cover ellipsoids, cylinders and their shells, while box shapes
 * are reached through property records passed to SpawnFromShape. Positions are judged as offsets
 * from kCentre, directions as unit vectors or as values that must stay untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "engine/core/qzRandom.h"
#include "engine/particles/qzPropertyRecord.h"
#include "engine/particles/qzSpawnShapes.h"
#include "sys/os/os.h"
#include "tools/qzEffectBankWriter.h"

namespace {

int64_t FixedShapesCounter() {
    return 424242;
}

class qzSpawnShapesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before seeding, so a seed taken from the clock would be the same in each run.
        sys::SetClockForTest(&FixedShapesCounter, 1000000);
        SeedThreadRandom();
    }
    // The hook is a global setting, so it must not stay pointed at this file's counter for later
    // tests.
    void TearDown() override { sys::SetClockForTest(nullptr, 0); }
};

// Off the origin and different on each axis, so a shape that ignores the centre or mixes up axes
// fails.
const Vec3 kCentre = {10.0f, -5.0f, 2.0f};
constexpr float kEps = 1e-4f;

bool IsUnit(const Vec3& d) {
    return std::fabs(d.Length() - 1.0f) < kEps;
}

TEST_F(qzSpawnShapesTest, EveryShapeKeepsItsPropertyOverManyDraws) {
    const Vec3 thick = {0.5f, 0.25f, 0.5f};
    struct Case {
        const char* what;
        std::function<void(Vec3*, Vec3*)> spawn;
        std::function<bool(const Vec3& offset, const Vec3& d)> holds;
    };
    const Case cases[] = {
        {"unit ellipsoid: inside, pointing away",
         [](Vec3* p, Vec3* d) {
             SpawnEllipsoid(kCentre, {1, 1, 1}, p, d);
         },
         [](const Vec3& o, const Vec3& d) {
             // The dot product with the offset must not be negative: the direction may not lead
             // back toward the centre.
             return o.Length() <= 1.0f + kEps && IsUnit(d) && o.Dot(d) >= -kEps;
         }},
        {"flat shell: a YZ ring of radii 2 by 3",
         [](Vec3* p, Vec3* d) {
             SpawnEllipsoidShell(kCentre, {0, 2, 3}, {0, 0, 0}, p, d);
         },
         [](const Vec3& o, const Vec3& d) {
             // With x radius 0 and no thickness the shell shrinks to an ellipse: (0, 2, 0) gives
             // 4/4 + 0/9 = 1.
             return o.x == 0.0f && std::fabs(o.y * o.y / 4 + o.z * o.z / 9 - 1.0f) < 1e-3f && IsUnit(d);
         }},
        {"flat cylinder: the XZ disc at the centre's height",
         [](Vec3* p, Vec3* d) { SpawnCylinder(kCentre, 2.0f, 1.0f, 0.0f, p, d); },
         [](const Vec3& o, const Vec3&) { return o.y == 0.0f && o.x * o.x / 4 + o.z * o.z <= 1.0f + kEps; }},
        {"cylinder volume within its height",
         [](Vec3* p, Vec3* d) { SpawnCylinder(kCentre, 1.0f, 1.0f, 4.0f, p, d); },
         [](const Vec3& o, const Vec3&) {
             // Height 4 reaches 2 up and 2 down, because the centre lies at mid-height.
             return std::fabs(o.y) <= 2.0f && o.x * o.x + o.z * o.z <= 1.0f + kEps;
         }},
        {"cylinder shell: a tube lengthened at both ends",
         [thick](Vec3* p, Vec3* d) { SpawnCylinderShell(kCentre, 1.0f, 1.0f, 2.0f, thick, p, d); },
         [](const Vec3& o, const Vec3& d) {
             const float r = std::sqrt(o.x * o.x + o.z * o.z);
             // Thickness adds 0.5 to the radius, giving 1 to 1.5, and 0.25 to each end, giving 2/2
             // + 0.25 = 1.25.
             return r >= 1.0f - kEps && r <= 1.5f + kEps && std::fabs(o.y) <= 1.25f && IsUnit(d);
         }},
        {"ellipsoid shell between radii and radii plus thickness",
         [thick](Vec3* p, Vec3* d) {
             SpawnEllipsoidShell(kCentre, {1, 1, 1}, thick, p, d);
         },
         [](const Vec3& o, const Vec3&) { return o.Length() >= 1.0f - kEps && o.Length() <= 1.5f + kEps; }},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 500; ++i) {
            Vec3 p, d;
            c.spawn(&p, &d);
            ASSERT_TRUE(c.holds(p - kCentre, d)) << c.what << " draw " << i << " offset " << (p - kCentre).x
                                                 << "," << (p - kCentre).y << "," << (p - kCentre).z;
        }
    }
}

TEST_F(qzSpawnShapesTest, ShapeRecordsPickTheirFormAndFlatBoxShellsFollowTheFaceRule) {
    // A box of size (1, 0, 0) in the shell form: X faces or, half the time, Z faces; never Y.
    const qzPropertyBytes flatBox =
        PropComposite(kProp_BoxShape, {1, 0, 0}, {PropVector(1, 0, 0), PropVector(0, 0, 0)});
    // Pairs the face's axis with its signed direction, so a direction that is not a constant
    // normal would add extra entries.
    std::set<std::pair<int, float>> faces;
    for (int i = 0; i < 400; ++i) {
        Vec3 p, d;
        SpawnFromShape(reinterpret_cast<const qzPropertyRecord*>(flatBox.data()), 0.0f, 0.0f, kCentre, &p,
                       &d);
        ASSERT_EQ(d.y, 0.0f);
        const int axis = d.x != 0.0f ? 0 : 2;
        faces.insert({axis, axis == 0 ? d.x : d.z});
        if (axis == 0) {
            EXPECT_FLOAT_EQ(std::fabs(p.x - kCentre.x), 1.0f);
        }
    }
    // Two axes times two signs; 400 draws make it very unlikely that one face is missed.
    EXPECT_EQ(faces.size(), 4u);

    // The volume form of a box stays within its half extents.
    const qzPropertyBytes box =
        PropComposite(kProp_BoxShape, {0, 0, 0}, {PropVector(1, 2, 3), PropVector(0, 0, 0)});
    for (int i = 0; i < 200; ++i) {
        Vec3 p, d;
        SpawnFromShape(reinterpret_cast<const qzPropertyRecord*>(box.data()), 0.0f, 0.0f, kCentre, &p, &d);
        const Vec3 o = p - kCentre;
        ASSERT_TRUE(std::fabs(o.x) <= 1 && std::fabs(o.y) <= 2 && std::fabs(o.z) <= 3);
    }
}

// With all radii zero the offset has no length, so there is no direction to derive from it and the
// caller's value must survive.
TEST_F(qzSpawnShapesTest, APointAtTheCentreLeavesTheDirection) {
    const Vec3 preset = {0.0f, 0.0f, 0.0f};
    Vec3 p, d = preset;
    SpawnEllipsoid(kCentre, {0, 0, 0}, &p, &d);
    EXPECT_EQ(p, kCentre);
    EXPECT_EQ(d, preset);
    SpawnCylinder(kCentre, 0.0f, 0.0f, 0.0f, &p, &d);
    EXPECT_EQ(d, preset);
    // Not a shape: the centre, direction untouched.
    const qzPropertyBytes scalar = PropScalar(1.0f);
    // No unit vector equals this, so a write to the direction would show.
    d = {7, 7, 7};
    SpawnFromShape(reinterpret_cast<const qzPropertyRecord*>(scalar.data()), 0.0f, 0.0f, kCentre, &p, &d);
    EXPECT_EQ(p, kCentre);
    EXPECT_EQ(d, (Vec3{7, 7, 7}));
}

} // namespace
