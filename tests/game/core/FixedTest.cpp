/*
 * Pins the results of the fixed-point maths, in which 4096 stands for one and a full turn is 65536
 * angle units. Most tests run a table of inputs with exact expected integers, because rounding
 * direction, wrap-around and division by zero are part of the contract that callers rely on. The
 * roots and lookup tables are also checked against their defining rule over many inputs. Several
 * tests pass one object as both input and output, so the functions must read their operands before
 * they write. The last tests cover the floating-point quaternion and the 4x4 transpose.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>

#include "game/core/Fixed.h"
#include "tests/game/core/CoreTestSupport.h"

namespace {

using core_test::Px;

// One pair of operands with two answers: product is expected from FixedMul and rounded from
// FixedMulRound.
struct ProductCase {
    Fixed a, b, product, rounded;
};

TEST(Fixed, ProductsShiftTheFull64BitProduct) {
    const ProductCase cases[] = {
        {4096, 4096, 4096, 4096},
        {6144, 6144, 9216, 9216}, // 1.5 * 1.5
        {-4096, 2048, -2048, -2048},
        {-1, 1, -1, 0},  // floors towards minus infinity; the rounded one does not
        {2048, 1, 0, 1}, // exactly half rounds up
        {2047, 1, 0, 0},
        {Px(1000), Px(3), Px(3000), Px(3000)},
        {0x10000000, 0x10000000, 0, 0}, // 2^44: only the low 32 bits remain
        {INT32_MIN, INT32_MIN, 0, 0},
    };
    for (const ProductCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " * " << c.b);
        // The plain product is shifted right by 12 and the rounded one gets 2048 added first. For
        // -1 * 1 that is -1 >> 12 = -1 against 2047 >> 12 = 0.
        EXPECT_EQ(FixedMul(c.a, c.b), c.product);
        EXPECT_EQ(FixedMulRound(c.a, c.b), c.rounded);
    }
}

// The quotient is (a << 32) / b, shifted right by 20 and cut to 32 bits. 4096 / 8192 gives 2^44 /
// 2^13 = 2^31, and >> 20 leaves 2048. A zero divisor gives the limit on the side of a's sign, or 0
// for 0 / 0.
TEST(Fixed, DivideTruncatesThenShifts) {
    struct Case {
        Fixed a, b, quotient;
    };
    const Case cases[] = {
        {4096, 8192, 2048},
        {Px(3), Px(2), 6144},
        {1, 3, 1365},          // 2^32 / 3 = 1431655765, >> 20
        {-4096, 12288, -1366}, // the truncated quotient is then shifted (floor)
        {Px(-10), Px(-4), 10240},
        {Px(256), 1, 0},    // 2^20 * 4096 = 2^32 keeps only its low 32 bits
        {INT32_MIN, -1, 0}, // 2^43 keeps no low bits, and no trap
        {0, 0, 0},          // a caller error: no trap either
        {5, 0, INT32_MAX},
        {-5, 0, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
        EXPECT_EQ(FixedDiv(c.a, c.b), c.quotient);
    }
}

TEST(Fixed, SquareRootIsThe16Point16Root) {
    EXPECT_EQ(FixedSqrt(0), 0u);
    EXPECT_EQ(FixedSqrt(1), 256u);
    // 4096 * 65536 is 2^28, whose root is 2^14 = 16384. An input with 4096 as one therefore yields
    // a root with 16384 as one, and callers must shift by 2 to get back to the input's scale.
    EXPECT_EQ(FixedSqrt(4096), 16384u);
    EXPECT_EQ(FixedSqrt(UINT32_MAX), (1u << 24) - 1);
    // floor(sqrt(a * 65536)) over a spread of inputs.
    for (uint64_t a = 0; a <= UINT32_MAX; a = a * 3 + 7) {
        // The loop runs in 64 bits so that a can pass UINT32_MAX and end it; inside the body the
        // cast loses nothing.
        const uint64_t r = FixedSqrt(static_cast<uint32_t>(a));
        const uint64_t scaled = a << 16;
        // The two bounds together allow a single value of r, the floor of the root.
        EXPECT_LE(r * r, scaled) << a;
        EXPECT_GT((r + 1) * (r + 1), scaled) << a;
    }
}

TEST(Fixed, SquareRoot64IsTheIntegerRoot) {
    EXPECT_EQ(FixedSqrt64(0u, 0u), 0u);
    // The low half comes first and the high half second: (0, 1) is 2^32, with root 65536.
    EXPECT_EQ(FixedSqrt64(0u, 1u), 65536u); // 2^32
    EXPECT_EQ(FixedSqrt64(UINT32_MAX, UINT32_MAX), UINT32_MAX);
    EXPECT_EQ(FixedSqrt64(uint64_t{99}), 9u);
    EXPECT_EQ(FixedSqrt64(uint64_t{100}), 10u);
    // Around large squares, where a double's root rounds across the integer.
    for (uint64_t k : {uint64_t{94906267}, uint64_t{3037000499}, uint64_t{4294967295}}) {
        // An exact square must give k and one less must give k - 1. A root taken in double and
        // merely truncated can miss by one here, since these squares lie beyond the 53 bits a
        // double holds exactly.
        EXPECT_EQ(FixedSqrt64(k * k), k) << k;
        EXPECT_EQ(FixedSqrt64(k * k - 1), k - 1) << k;
    }
    // The bound keeps v * 5 + 3 from wrapping, so the sequence rises until it leaves the loop.
    for (uint64_t v = 1; v < (UINT64_MAX / 5); v = v * 5 + 3) {
        // 128 bits, so that the square of a wrong, too large root cannot wrap round and pass.
        const unsigned __int128 r = FixedSqrt64(v);
        EXPECT_LE(r * r, v) << v;
        EXPECT_GT((r + 1) * (r + 1), v) << v;
    }
}

// 3 and 4 pixels have length 5, so the parts are 3/5 and 4/5 of 4096: 2457.6 and 3276.8. The zero
// vector has no direction and stays zero, while even a vector of length 1 is stretched to the full
// 4096.
TEST(Fixed, NormalizeScalesToLength4096) {
    struct Case {
        FixedVec2 in, out;
    };
    const Case cases[] = {
        {{Px(3), Px(4)}, {2458, 3277}},       {{0, 0}, {0, 0}}, {{-4096, 0}, {-4096, 0}}, {{0, 1}, {0, 4096}},
        {{Px(-300), Px(400)}, {-2457, 3277}}, // the final shift floors: not symmetric
        {{INT32_MIN, 0}, {-4096, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << ", " << c.in.y);
        FixedVec2 out;
        NormalizeFixed(c.in, out);
        EXPECT_EQ(out, c.out);
        FixedVec2 same = c.in; // source and destination may be one vector
        NormalizeFixed(same, same);
        EXPECT_EQ(same, c.out);
    }
}

TEST(Fixed, NormalizeKeepsTheDirectionOfVeryLongVectors) {
    // The squared length is beyond 2^56: the plain reciprocal would be 0 and give the zero vector.
    FixedVec2 v{INT32_MAX, INT32_MAX};
    NormalizeFixed(v, v);
    // Both parts should be 4096 / sqrt(2) = 2896.3. The tolerance of 2 allows for the precision
    // given up to keep the reciprocal from vanishing.
    EXPECT_NEAR(v.x, 2896, 2);
    EXPECT_NEAR(v.y, 2896, 2);
    FixedVec2 w{Px(-300000), Px(100000)};
    NormalizeFixed(w, w);
    // The length is sqrt(10) times 100000 pixels, so the parts are -3 and 1 times 4096 / 3.1623,
    // about -3885.8 and 1295.3.
    EXPECT_NEAR(w.x, -3886, 2);
    EXPECT_NEAR(w.y, 1295, 2);
}

// The root is taken of four times the squared length, which gives twice the distance, and that is
// halved with rounding. The order of the two points makes no difference.
TEST(Fixed, DistanceIsTheRoundedEuclideanDistance) {
    EXPECT_EQ(FixedDistance({0, 0}, {Px(3), Px(4)}), Px(5));
    EXPECT_EQ(FixedDistance({Px(3), Px(4)}, {0, 0}), Px(5));
    EXPECT_EQ(FixedDistance({0, 0}, {1, 1}), 1); // sqrt(8) = 2.83 -> (2 + 1) >> 1
    EXPECT_EQ(FixedDistance({0, 0}, {3, 3}), 4); // sqrt(72) = 8.49 -> (8 + 1) >> 1
    EXPECT_EQ(FixedDistance({5, 5}, {5, 5}), 0);
    // Corner to corner of the whole number range: no overflow, the largest distance.
    EXPECT_EQ(FixedDistance({INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}), INT32_MAX);
}

TEST(Fixed, ScaleAndPixelHelpers) {
    FixedVec2 v{Px(2), -Px(3)};
    EXPECT_EQ(ScaleFixed(v, 2048, v), (FixedVec2{Px(1), -6144}));
    // 3 * 2048 + 2048 = 8192 gives 2, but -6144 + 2048 = -4096 gives -1: halves round upwards on
    // both sides of zero.
    EXPECT_EQ(ScaleFixed({3, -3}, 2048, v), (FixedVec2{2, -1})); // +2048 before the shift
    FixedVec2 p;
    // Pixels are floored: 4095 / 4096 of a pixel is dropped, and -1 already belongs to pixel -1.
    EXPECT_EQ(FixedToPixel(p, {Px(5) + 4095, -1}), (FixedVec2{5, -1}));
    EXPECT_EQ(FixedVec2::kZero.IsNonZero(), 0);
    EXPECT_EQ((FixedVec2{0, -1}.IsNonZero()), 1);
    EXPECT_TRUE((FixedVec2{1, 2}.Equals({1, 2})));
    EXPECT_FALSE((FixedVec2{1, 2}.Equals({2, 1})));
}

// A quarter turn is 1024 entries. The fixed points catch a shifted or swapped table at a glance,
// and the loop then holds every entry to the nearest integer of the true value.
TEST(Fixed, SinCosTableFollowsItsRule) {
    EXPECT_EQ(SinCosTable[0].sin, 0);
    EXPECT_EQ(SinCosTable[0].cos, 4096);
    EXPECT_EQ(SinCosTable[1024].sin, 4096);
    EXPECT_EQ(SinCosTable[1024].cos, 0);
    EXPECT_EQ(SinCosTable[2048].sin, 0);
    EXPECT_EQ(SinCosTable[2048].cos, -4096);
    EXPECT_EQ(SinCosTable[3072].sin, -4096);
    EXPECT_EQ(SinCosTable[3072].cos, 0);
    EXPECT_EQ(SinCosTable[512].sin, 2896);
    EXPECT_EQ(SinCosTable[512].cos, 2896);
    for (int i = 0; i < kSinCosEntries; ++i) {
        const double a = 2.0 * M_PI * i / kSinCosEntries;
        // Stops at the first wrong entry, as a table with a wrong rule would otherwise report
        // thousands.
        ASSERT_EQ(SinCosTable[i].sin, std::lround(std::sin(a) * 4096)) << i;
        ASSERT_EQ(SinCosTable[i].cos, std::lround(std::cos(a) * 4096)) << i;
    }
}

// Entry i is the angle whose tangent is i / 128, in units of 65536 to the turn. Entry 128 is the
// ratio 1, an eighth of a turn or 8192, so the table must include that last index.
TEST(Fixed, AtanTableFollowsItsRule) {
    EXPECT_EQ(AtanTable[0], 0);
    EXPECT_EQ(AtanTable[64], 4836);
    EXPECT_EQ(AtanTable[128], 8192);
    for (int i = 0; i < kAtanEntries; ++i) {
        EXPECT_EQ(AtanTable[i], std::lround(std::atan(i / 128.0) * 65536 / (2.0 * M_PI))) << i;
    }
}

TEST(Fixed, AnglesWrapAndReadOneEntryPer16Units) {
    // Compares addresses, so that it is certain which entry was read even where neighbours hold
    // equal values. 0x4010 >> 4 is 1025, and the low four bits are ignored.
    EXPECT_EQ(&SinCosOf(0x4010), &SinCosTable[1025]);
    EXPECT_EQ(&SinCosOf(0x401F), &SinCosTable[1025]);
    EXPECT_EQ(&SinCosOf(0x4020), &SinCosTable[1026]);
    EXPECT_EQ(&SinCosOf(0xFFFF), &SinCosTable[4095]);

    Angle16 a = 0xFFF0;
    // The sum is computed as int, 0x10010, and the cast drops the carry; wrapping needs no special
    // handling.
    a = static_cast<Angle16>(a + 0x20);
    EXPECT_EQ(a, 0x10);
    EXPECT_EQ(AngleFromInt(0x10000 + 0x4000), 0x4000);
    EXPECT_EQ(AngleFromInt(-0x4000), 0xC000);
    EXPECT_EQ(FixedSin(AngleFromInt(-0x4000)), -4096); // minus a quarter turn points up (-y)
    EXPECT_EQ(FixedCos(AngleFromInt(0x18000)), -4096); // one and a half turns point along -x
}

struct AtanCase {
    Fixed y, x;
    Angle16 angle;
};

// The smaller magnitude is divided by the larger, and the ratio picks a table entry: 1/2 is 2048,
// and >> 5 gives entry 64. The signs and the larger axis then decide which quarter turn the entry
// is added to or taken from, so (2, 1) gives 0x4000 - t.
TEST(Fixed, Atan2ReducesToTheFirstOctant) {
    constexpr int t = 4836; // AtanTable[64]: the ratio 1/2
    const AtanCase cases[] = {
        {0, 0, 0},
        {0, 7, 0},
        {0, -7, 0x8000},
        {7, 0, 0x4000},
        {-3, 0, 0xC000},
        {5, 5, 0x2000},
        {5, -5, 0x6000},
        {-5, -5, 0xA000},
        {-5, 5, 0xE000},
        {1, -1000, 0x8000}, // 0x8000 - AtanTable[0]
        {1, 2, t},
        {2, 1, 0x4000 - t},
        {2, -1, 0x4000 + t},
        {1, -2, 0x8000 - t},
        {-1, -2, 0x8000 + t},
        {-2, -1, 0xC000 - t},
        {-2, 1, 0xC000 + t},
        {-1, 2, 0x10000 - t},
        {Px(3), Px(4), static_cast<Angle16>(AtanTable[(((int64_t{3} << 32) / 4) >> 20) >> 5])},
        {INT32_MIN, INT32_MIN, 0xA000},
        {INT32_MIN, 1, static_cast<Angle16>(0xC000 + AtanTable[0])},
    };
    for (const AtanCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "y " << c.y << " x " << c.x);
        EXPECT_EQ(FixedAtan2(c.y, c.x), c.angle);
    }
}

TEST(Fixed, MatrixInvert) {
    // Filled with unlike values so that an element the inversion fails to write would show.
    FixedMat22 out{1, 2, 3, 4};
    EXPECT_EQ(FixedMat22Invert({8192, 0, 0, 8192}, out), 0);
    EXPECT_EQ(out, (FixedMat22{2048, 0, 0, 2048}));
    EXPECT_EQ(FixedMat22Invert({-4096, 0, 0, 4096}, out), 0);
    EXPECT_EQ(out, (FixedMat22{-4096, 0, 0, 4096}));
    // A quarter turn {0, 1, -1, 0} inverts to {0, -1, 1, 0}.
    FixedMat22 m{0, 4096, -4096, 0};
    EXPECT_EQ(FixedMat22Invert(m, m), 0);
    EXPECT_EQ(m, (FixedMat22{0, -4096, 4096, 0}));

    const FixedMat22 before{7, 7, 7, 7};
    out = before;
    // A matrix without an inverse returns -1 and leaves the output as it was, so a caller can keep
    // its old matrix.
    EXPECT_EQ(FixedMat22Invert({4096, 4096, 4096, 4096}, out), -1);
    EXPECT_EQ(out, before);
    EXPECT_EQ(FixedMat22Invert({1, 0, 0, 1}, out), -1); // the rounded determinant is 0
}

TEST(Fixed, MatrixConcatAllowsEitherOperandAsOutput) {
    const FixedMat22 a{4096, 2048, -1024, 8192};
    const FixedMat22 b{0, 4096, -4096, 6144};
    FixedMat22 separate;
    FixedMat22Concat(a, b, separate);
    // Row 0: (4096*0 + 2048*-4096) >> 12, (4096*4096 + 2048*6144) >> 12.
    EXPECT_EQ(separate, (FixedMat22{-2048, 7168, -8192, 11264}));

    // Writing the first element too early would spoil the operand for the later ones, so each
    // operand takes its turn as the output and must give the same result.
    FixedMat22 asA = a;
    FixedMat22Concat(asA, b, asA);
    EXPECT_EQ(asA, separate);
    FixedMat22 asB = b;
    FixedMat22Concat(a, asB, asB);
    EXPECT_EQ(asB, separate);

    FixedMat22 id;
    FixedMat22Concat(FixedMat22::kIdentity, a, id);
    EXPECT_EQ(id, a);
}

TEST(Fixed, MatrixScaleRows) {
    FixedMat22 m{4096, -4096, 3, 8192};
    // The first factor applies to the upper row and the second to the lower: 4096 is halved to
    // 2048, and 3 becomes -3.
    FixedMat22ScaleRows(m, m, 2048, -4096);
    EXPECT_EQ(m, (FixedMat22{2048, -2048, -3, -8192}));
    FixedMat22 t;
    FixedMat22ScaleRows({1, -1, 0, 0}, t, 2048, 0);
    EXPECT_EQ(t, (FixedMat22{0, -1, 0, 0})); // truncating towards minus infinity
}

TEST(Fixed, QuatFromEulerComposesXThenYThenZ) {
    Quat q;
    QuatFromEuler(q, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(q.w, 1.0f);
    EXPECT_FLOAT_EQ(q.x, 0.0f);

    QuatFromEuler(q, 0.0f, 0.0f, static_cast<float>(M_PI / 2));
    const Vec3 turned = q.Rotate({1.0f, 0.0f, 0.0f});
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);

    // qx * qy: the y turn is applied first, then the x turn.
    QuatFromEuler(q, static_cast<float>(M_PI / 2), static_cast<float>(M_PI / 2), 0.0f);
    // The order shows in the result: with the x turn first, (1,0,0) would stay put and then end at
    // (0,0,-1).
    const Vec3 v = q.Rotate({1.0f, 0.0f, 0.0f}); // y turn: (1,0,0) -> (0,0,-1); x turn: -> (0,1,0)
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, 1.0f, 1e-6f);
    EXPECT_NEAR(v.z, 0.0f, 1e-6f);
    EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0f, 1e-6f);
}

TEST(Fixed, Mat44Transpose) {
    Matrix4 src, dst;
    // Sixteen different values, so that no misplaced element can go unnoticed.
    for (int i = 0; i < 16; ++i) src.m[i / 4][i % 4] = static_cast<float>(i);
    Mat44Transpose(src, dst);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(dst.m[r][c], src.m[c][r]);
}

} // namespace
