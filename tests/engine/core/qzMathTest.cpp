/*
 * Checks the quaternion, box, matrix and half-float code against values worked out by hand, or
 * against a second route to the same result. The helpers at the top build rotations about z and
 * compare component by component within a tolerance; plain equality is used where the arithmetic
 * should come out exact. Matrices are indexed row first and act on column vectors, so a
 * translation sits in the last column. The random box tests share a fixture that fixes the clock
 * and seeds the generators, so their draws repeat from run to run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/Aabb.h"
#include "engine/core/qzMath.h"
#include "engine/core/qzRandom.h"
#include "sys/os/os.h"

namespace {

// A unit quaternion holds the sine and cosine of half the angle, so 1.5 radians gives z =
// sin(0.75) and w = cos(0.75).
Quat AboutZ(float angle) {
    return {0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)};
}

// Signs count here: q and -q are the same rotation but fail this check, so a caller has to know
// which of the two it expects.
void ExpectQuatNear(const Quat& a, const Quat& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
    EXPECT_NEAR(a.w, b.w, 1e-5f);
}

void ExpectVecNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(QuatSlerp, BlendsAlongTheArc) {
    const Quat q0 = AboutZ(0.0f), q1 = AboutZ(1.5f);
    Quat out;
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        QuatSlerp(q0, q1, t, &out);
        // With one fixed axis the blend just scales the angle: t = 0.25 gives 0.375 radians.
        ExpectQuatNear(out, AboutZ(1.5f * t));
    }
    // Nearly equal rotations take the linear blend, still normalised.
    QuatSlerp(AboutZ(0.1f), AboutZ(0.2f), 0.5f, &out);
    ExpectQuatNear(out, AboutZ(0.15f));
}

TEST(QuatSlerp, OppositeSignIsTheSameRotation) {
    const Quat q = {0.2f, -0.4f, 0.4f, 0.8f};
    const Quat negQ = {-q.x, -q.y, -q.z, -q.w};
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        Quat out;
        QuatSlerp(q, negQ, t, &out);
        // The result is negQ even at t = 0, so it is the first input whose sign gives way, and the
        // second is reached as given.
        ExpectQuatNear(out, negQ);
    }
    // Through the short arc: from 0 to a quaternion on the far side of the sphere.
    Quat mid;
    const Quat far = AboutZ(1.0f);
    // The dot product of the two is negative, -cos(0.5). Turning one sign round leaves 0.5 radians
    // between the rotations' halfway point and the start, so |z| = sin(0.25), about 0.247; the
    // long way would give about 0.969. The absolute value accepts either sign of the result.
    QuatSlerp(AboutZ(0.0f), {-far.x, -far.y, -far.z, -far.w}, 0.5f, &mid);
    EXPECT_NEAR(std::fabs(mid.z), std::sin(0.25f), 1e-5f);
}

TEST(QuatSlerp, OutMayAliasAnInput) {
    Quat q = AboutZ(0.0f);
    // q is both the start and the output, so the inputs must be read before the first component is
    // written.
    QuatSlerp(q, AboutZ(1.0f), 0.5f, &q);
    ExpectQuatNear(q, AboutZ(0.5f));
}

TEST(Quat, NotEqualWhenAnyComponentDiffers) {
    const Quat base = {1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_FALSE(Quat::NotEqual(base, base));
    // Each pass changes one component by 0.5, so a comparison that skipped one of the four would
    // fail for that i.
    for (int i = 0; i < 4; ++i) {
        Quat other = base;
        (&other.x)[i] += 0.5f;
        EXPECT_TRUE(Quat::NotEqual(base, other)) << i;
    }
}

TEST(Aabb, FromPointsAndCorners) {
    const Aabb box = Aabb::FromPoints({-1.0f, 0.0f, 2.0f}, {3.0f, 4.0f, 8.0f});
    // The centre is half the sum and the half size half the difference: in x, (-1 + 3) / 2 = 1 and
    // (3 + 1) / 2 = 2.
    EXPECT_EQ(box.centre, (Vec3{1.0f, 2.0f, 5.0f}));
    EXPECT_EQ(box.half, (Vec3{2.0f, 2.0f, 3.0f}));
    // Corners 0 to 3 go round the low z face, and 4 to 7 repeat the round at high z.
    const Vec3 corners[8] = {{-1, 0, 2}, {3, 0, 2}, {3, 4, 2}, {-1, 4, 2},
                             {-1, 0, 8}, {3, 0, 8}, {3, 4, 8}, {-1, 4, 8}};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(box.GetCorner(i), corners[i]) << i;
    // An index just outside 0 to 7, on either side, gives a default Vec3.
    EXPECT_EQ(box.GetCorner(8), Vec3{});
    EXPECT_EQ(box.GetCorner(-1), Vec3{});
}

TEST(Aabb, TransformBoundsTheRotatedBox) {
    const Aabb box = Aabb::FromPoints({0.0f, -1.0f, -1.0f}, {4.0f, 1.0f, 1.0f}); // centre (2, 0, 0)
    // A quarter turn about z (x goes to y), then a move by (10, 20, 30); column vectors.
    Matrix4 m;
    m.SetIdentity();
    m.m[0][0] = 0.0f;
    m.m[0][1] = -1.0f;
    m.m[1][0] = 1.0f;
    m.m[1][1] = 0.0f;
    m.m[0][3] = 10.0f;
    m.m[1][3] = 20.0f;
    m.m[2][3] = 30.0f;
    const Aabb out = box.Transform(m);
    // The centre (2, 0, 0) turns to (0, 2, 0) and then moves to (10, 22, 30). The half sizes (2,
    // 1, 1) swap x and y and take no part in the move.
    ExpectVecNear(out.centre, {10.0f, 22.0f, 30.0f});
    ExpectVecNear(out.half, {1.0f, 2.0f, 1.0f});

    // A 45 degree turn grows the bounds to hold the box's corners.
    const float s = std::sqrt(0.5f);
    m.SetIdentity();
    m.m[0][0] = s;
    m.m[0][1] = -s;
    m.m[1][0] = s;
    m.m[1][1] = s;
    const Aabb unit = Aabb::FromPoints({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
    const Aabb turned = unit.Transform(m);
    ExpectVecNear(turned.centre, {0.0f, 0.0f, 0.0f});
    // Each new half size sums the absolute row entries times the old half sizes: s * 1 + s * 1,
    // about 1.414, in x and y. With the signs kept, the first row would cancel to 0.
    ExpectVecNear(turned.half, {2.0f * s, 2.0f * s, 1.0f});
}

// The array is taken by reference, so a table of another shape does not compile. The default
// tolerance suits entries near 1; tests with much smaller or larger entries pass their own.
void ExpectMatrixNear(const Matrix4& m, const float (&expected)[4][4], float tolerance = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.m[r][c], expected[r][c], tolerance) << "[" << r << "][" << c << "]";
}

TEST(Matrix4, MultiplyIsRowByColumn) {
    Matrix4 a, b, out;
    for (int i = 0; i < 16; ++i) {
        // i / 4 is the row and i % 4 the column, so a counts 1 to 16 along its rows and b counts
        // 16 down to 1.
        a.m[i / 4][i % 4] = float(i + 1);
        b.m[i / 4][i % 4] = float(16 - i);
    }
    Matrix4::Multiply(out, a, b);
    // Row 0 of a is 1 2 3 4; column 0 of b is 16 12 8 4.
    EXPECT_FLOAT_EQ(out.m[0][0], 1 * 16 + 2 * 12 + 3 * 8 + 4 * 4);
    // Row 3 of a is 13..16; column 2 of b is 14 10 6 2.
    EXPECT_FLOAT_EQ(out.m[3][2], 13 * 14 + 14 * 10 + 15 * 6 + 16 * 2);
    Matrix4 identity;
    Matrix4::Multiply(out, identity.InitIdentity(), a);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out.m[i / 4][i % 4], a.m[i / 4][i % 4]);
    Matrix4::Multiply(a, a, identity); // out may be an input
    // Entry [2][1] is 2 * 4 + 1 + 1 = 10, and it must outlast a product written over its own left
    // input.
    EXPECT_EQ(a.m[2][1], 10.0f);
}

TEST(Matrix4, ScaleScalesTheFirstThreeColumnsOfTheFirstThreeRows) {
    float words[16];
    for (int i = 0; i < 16; ++i) words[i] = float(i + 1);
    Matrix4 m, out;
    m.Set(words);
    Matrix4::Scale(out, m, 2.0f, 3.0f, 4.0f);
    // Row 0 is 1 * 2, 2 * 3, 3 * 4 and an unscaled 4. The last row stays 13 14 15 16, where a full
    // product with a scale matrix would make it 26 42 60 16.
    const float expected[16] = {2, 6, 12, 4, 10, 18, 28, 8, 18, 30, 44, 12, 13, 14, 15, 16};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out.m[i / 4][i % 4], expected[i]) << i;
}

TEST(Matrix4, OrthographicMapsTheBoxToClipSpace) {
    Matrix4 m;
    Matrix4::Orthographic(m, 30.0f, 16.875f, 1.0f, 200.0f);
    const float expected[4][4] = {{2.0f / 30.0f, 0, 0, 0},
                                  {0, 2.0f / 16.875f, 0, 0},
                                  {0, 0, 1.0f / 199.0f, -1.0f / 199.0f},
                                  {0, 0, 0, 1}};
    // Depth is (z - 1) / 199, so its entries are about 0.005. The default tolerance of 1e-5 would
    // let an error of 0.2 percent in them pass.
    ExpectMatrixNear(m, expected, 1e-7f);
    // The box's corners land on the clip volume's: x, y at +-1, depth 0 at near and 1 at far.
    ExpectVecNear(m.TransformPoint({15.0f, -8.4375f, 1.0f}), {1.0f, -1.0f, 0.0f});
    ExpectVecNear(m.TransformPoint({-15.0f, 8.4375f, 200.0f}), {-1.0f, 1.0f, 1.0f});
}

TEST(Matrix4, PerspectiveDividesByViewDepth) {
    Matrix4 m;
    const float vertical = 1.0f / std::tan(0.39269908f); // 45 degrees vertically
    Matrix4::Perspective(m, vertical, 16.0f / 9.0f, 100.0f, 2000.0f);
    const float expected[4][4] = {{2.4142136f * 9.0f / 16.0f, 0, 0, 0},
                                  {0, 2.4142136f, 0, 0},
                                  {0, 0, 2000.0f / 1900.0f, -200000.0f / 1900.0f},
                                  {0, 0, 1, 0}};
    // Row 3 copies view z into w, and TransformPoint divides by it. At z = 100 the depth is
    // (200000 - 200000) / 1900 = 0; at z = 2000 it is 3800000 / 1900 / 2000 = 1. The looser
    // tolerance allows for the entry near -105.
    ExpectMatrixNear(m, expected, 1e-4f);
    EXPECT_NEAR(m.TransformPoint({0.0f, 0.0f, 100.0f}).z, 0.0f, 1e-5f);
    EXPECT_NEAR(m.TransformPoint({0.0f, 0.0f, 2000.0f}).z, 1.0f, 1e-5f);
    // The top edge of the 45-degree field at depth 500.
    EXPECT_NEAR(m.TransformPoint({0.0f, 500.0f * std::tan(0.39269908f), 500.0f}).y, 1.0f, 1e-5f);
}

TEST(Matrix4, LookAtBuildsALeftHandedView) {
    Matrix4 m;
    Matrix4::LookAt(m, {0.0f, 0.0f, -100.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    const float ahead[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 100}, {0, 0, 0, 1}};
    ExpectMatrixNear(m, ahead);

    // Looking along +x from (1, 2, 3): world -z is to the right, the target straight ahead.
    Matrix4::LookAt(m, {1.0f, 2.0f, 3.0f}, {5.0f, 2.0f, 3.0f}, {0.0f, 1.0f, 0.0f});
    // The rows are the right, up and forward axes, and the last column is minus the eye's dot
    // product with each. Right is (0, 0, -1) here, so its entry is -(3 * -1) = 3.
    const float sideways[4][4] = {{0, 0, -1, 3}, {0, 1, 0, -2}, {1, 0, 0, -1}, {0, 0, 0, 1}};
    ExpectMatrixNear(m, sideways);
    ExpectVecNear(m.TransformPoint({5.0f, 2.0f, 3.0f}), {0.0f, 0.0f, 4.0f});
    ExpectVecNear(m.TransformPoint({1.0f, 2.0f, 2.0f}), {1.0f, 0.0f, 0.0f});

    // Eye on the target: the zero axes stay unnormalised instead of turning into NaNs.
    Matrix4::LookAt(m, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(m.m[r][c]));
}

TEST(Matrix4, TranslationAndTurnAboutY) {
    Matrix4 m;
    Matrix4::Translation(m, 1.0f, -2.0f, 3.0f);
    ExpectVecNear(m.TransformPoint({1.0f, 1.0f, 1.0f}), {2.0f, -1.0f, 4.0f});
    Matrix4::RotationY(m, 1.5707964f);
    // A quarter turn about y takes +z to +x and +x to -z; a turn the other way would swap both
    // signs.
    ExpectVecNear(m.TransformPoint({0.0f, 0.0f, 1.0f}), {1.0f, 0.0f, 0.0f});
    ExpectVecNear(m.TransformPoint({1.0f, 0.0f, 0.0f}), {0.0f, 0.0f, -1.0f});
}

TEST(Quat, ToMatrixRotatesWithoutMoving) {
    Matrix4 m;
    m.m[0][3] = 5.0f; // overwritten
    AboutZ(1.5707964f).ToMatrix(m);
    const float quarterTurn[4][4] = {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    ExpectMatrixNear(m, quarterTurn);
    Quat{}.ToMatrix(m);
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // A default Quat is the identity, and the zero tolerance asks for the exact matrix.
    ExpectMatrixNear(m, identity, 0.0f);
}

TEST(Quat, ProductAppliesTheRightFactorFirst) {
    const float h = std::sqrt(0.5f);
    // h is the sine and cosine of 45 degrees, half the angle, so this is a quarter turn about x to
    // match aboutZ.
    const Quat aboutX = {h, 0.0f, 0.0f, h};
    const Quat aboutZ = AboutZ(1.5707964f);
    const Vec3 v = {0.0f, 1.0f, 0.0f};
    // x then z: (0, 1, 0) -> (0, 0, 1) -> (0, 0, 1); z then x: (0, 1, 0) -> (-1, 0, 0) -> (-1, 0, 0).
    ExpectVecNear(Quat::Multiply(aboutZ, aboutX).Rotate(v), {0.0f, 0.0f, 1.0f});
    ExpectVecNear(Quat::Multiply(aboutX, aboutZ).Rotate(v), {-1.0f, 0.0f, 0.0f});
    // The product is also held against two separate rotations, on a vector without zero
    // components, so an error along one axis cannot hide.
    ExpectVecNear(Quat::Multiply(aboutZ, aboutX).Rotate({1.0f, 2.0f, 3.0f}),
                  aboutZ.Rotate(aboutX.Rotate({1.0f, 2.0f, 3.0f})));
    // The length is 5, so 3 and 4 become 0.6 and 0.8. A zero quaternion has no length to divide by
    // and comes back as zero; a NaN would make NotEqual true and fail the check.
    ExpectQuatNear(Quat{0.0f, 0.0f, 3.0f, 4.0f}.Normalised(), {0.0f, 0.0f, 0.6f, 0.8f});
    const Quat zero = {0.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(Quat::NotEqual(zero.Normalised(), zero));
}

TEST(Half, ConvertsFloatsWithTheTopExponentAsANumber) {
    struct Case {
        float value;
        uint16_t half;
    };
    // Codes from 0x7C00 up, which IEEE half floats keep for infinities and NaNs, are numbers here.
    // Steps are 32 wide below 65536, so 65520 is a tie between 0x7BFF and 0x7C00 and goes to the
    // even code. Values beyond 131008 clamp to 0x7FFF with their sign kept. At the low end 2^-14
    // is the smallest normal half and 2^-24 the smallest step; less than half that step becomes a
    // signed zero.
    const Case cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {65504.0f, 0x7BFF},
        {65520.0f, 0x7C00},
        {131008.0f, 0x7FFF},
        {200000.0f, 0x7FFF},
        {-200000.0f, 0xFFFF},
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {0x1p-14f, 0x0400},
        {0x1p-24f, 0x0001},
        {0x1p-26f, 0x0000},
        {-1e-30f, 0x8000},
        {1.0f + 0x1p-11f, 0x3C00}, // a tie rounds to the even half
        {1.0f + 0x3p-11f, 0x3C02},
        {1.0f + 0x1p-12f, 0x3C00},
        {1.0f + 0x3p-12f, 0x3C01},
    };
    for (const Case& k : cases) EXPECT_EQ(FloatToHalf(k.value), k.half) << k.value;

    EXPECT_EQ(HalfToFloat(0x7C00), 65536.0f);
    EXPECT_EQ(HalfToFloat(0x7FFF), 131008.0f);
    EXPECT_EQ(HalfToFloat(0x3C00), 1.0f);
    // Below 0x0400 there is no implied leading one: the code counts steps of 2^-24, so 0x03FF is
    // 1023 of them.
    EXPECT_EQ(HalfToFloat(0x0001), 0x1p-24f);
    EXPECT_EQ(HalfToFloat(0x03FF), 1023.0f * 0x1p-24f);
    const float negativeZero = HalfToFloat(0x8000);
    EXPECT_EQ(negativeZero, 0.0f);
    // Negative zero compares equal to zero, so the sign bit needs a check of its own.
    EXPECT_TRUE(std::signbit(negativeZero));
    // Every half survives the round trip.
    for (uint32_t h = 0; h <= 0xFFFF; ++h)
        ASSERT_EQ(FloatToHalf(HalfToFloat(uint16_t(h))), h) << std::hex << h;
}

// The clock is fixed before SeedThreadRandom because the seed is taken from it; CrtSrand seeds a
// separate generator. TearDown takes the counter out again, so that later tests do not run on a
// stopped clock.
class AabbRandomTest : public ::testing::Test {
protected:
    static int64_t Counter() { return 1234; }
    void SetUp() override {
        sys::SetClockForTest(&Counter, 1000);
        SeedThreadRandom();
        sys::CrtSrand(1);
    }
    void TearDown() override { sys::SetClockForTest(nullptr, 0); }
};

TEST_F(AabbRandomTest, RandomPointLiesInsideTheBox) {
    const Aabb box = {{1.0f, 2.0f, 3.0f}, {0.5f, 2.0f, 0.0f}};
    for (int i = 0; i < 200; ++i) {
        Vec3 point, direction;
        box.RandomPoint(&point, &direction);
        // The box is flat in z, so the offset must be exactly 0 there, and the direction may have
        // no z part.
        const Vec3 offset = point - box.centre;
        for (int a = 0; a < 3; ++a) EXPECT_LE(std::fabs(offset[a]), box.half[a]) << a;
        EXPECT_NEAR(direction.Length(), 1.0f, 1e-5f);
        EXPECT_EQ(direction.z, 0.0f);
    }
    // A point box leaves the direction as it was.
    Vec3 point, direction = {7.0f, 8.0f, 9.0f};
    Aabb{{1.0f, 1.0f, 1.0f}, {}}.RandomPoint(&point, &direction);
    EXPECT_EQ(point, (Vec3{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(direction, (Vec3{7.0f, 8.0f, 9.0f}));
}

TEST_F(AabbRandomTest, RandomPointsUseTheFacesAFlatBoxHas) {
    struct Case {
        Vec3 half;
        std::set<int> faces; // 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z
    };
    // An axis with a zero half size normally loses its two faces: half (1, 2, 0) leaves 0 to 3.
    // With extent in x alone, the Z faces are still expected beside the X faces, and the Y faces
    // are not.
    const Case cases[] = {
        {{1.0f, 2.0f, 3.0f}, {0, 1, 2, 3, 4, 5}}, {{0.0f, 2.0f, 3.0f}, {2, 3, 4, 5}},
        {{1.0f, 2.0f, 0.0f}, {0, 1, 2, 3}},       {{1.0f, 0.0f, 3.0f}, {0, 1, 4, 5}},
        {{1.0f, 0.0f, 0.0f}, {0, 1, 4, 5}},
    };
    const Vec3 margin = {0.25f, 0.5f, 0.125f};
    for (const Case& k : cases) {
        const Aabb box = {{10.0f, 20.0f, 30.0f}, k.half};
        std::set<int> seen;
        // With at most six faces to find, 300 draws leave next to no chance of missing one, and
        // the comparison after the loop also fails on a face that should not occur.
        for (int i = 0; i < 300; ++i) {
            Vec3 point, normal;
            box.RandomPoints(margin, &point, &normal);
            // The normal must be a signed unit axis. Its axis and sign give the face number: (0,
            // -1, 0) has axis 1 and a negative sign, so 1 * 2 + 1 = 3, which is -Y. An all-zero
            // normal leaves axis at -1.
            int axis = -1;
            for (int a = 0; a < 3; ++a)
                if (normal[a] != 0.0f) axis = a;
            ASSERT_GE(axis, 0);
            ASSERT_EQ(std::fabs(normal[axis]), 1.0f);
            seen.insert(axis * 2 + (normal[axis] < 0.0f ? 1 : 0));
            const Vec3 offset = point - box.centre;
            // Multiplying by the normal makes both faces of an axis read alike: for half 1 and
            // margin 0.25, an offset of -1.2 on the -X face becomes 1.2 and passes. Along the
            // other axes the point may overshoot the box by the margin.
            for (int a = 0; a < 3; ++a) {
                if (a == axis) {
                    // Within the margin of the face's plane, measured along its normal.
                    EXPECT_NEAR(offset[a] * normal[a], k.half[a], margin[a] + 1e-5f);
                } else {
                    EXPECT_LE(std::fabs(offset[a]), k.half[a] + margin[a] + 1e-5f);
                }
            }
        }
        EXPECT_EQ(seen, k.faces) << k.half.x << " " << k.half.y << " " << k.half.z;
    }
}

} // namespace
