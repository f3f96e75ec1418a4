/*
 * Fixed-point arithmetic with 12 fraction bits: division, roots, vectors, angles and 2x2 matrices,
 * plus a float quaternion and a 4x4 transpose. The sine and arctangent tables are computed from
 * series at compile time, and FixedAtan2 reads the latter. Intermediate products are taken in 64
 * bits and narrowed at the end. The fixed-point functions with an output parameter finish reading
 * their inputs before writing, so the output may be one of the inputs.
 */
#include "game/core/Fixed.h"

#include <climits>
#include <cmath>

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// Taylor series, good to long-double precision for |x| <= pi/2.
constexpr long double SeriesSin(long double x) {
    long double term = x, sum = x;
    for (int k = 1; k < 30; ++k) {
        // Each term comes from the one before: k = 1 turns x into -x^3/6, so no separate powers or
        // factorials are needed.
        term *= -x * x / ((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}

constexpr long double SeriesCos(long double x) {
    long double term = 1.0L, sum = 1.0L;
    for (int k = 1; k < 30; ++k) {
        term *= -x * x / ((2 * k - 1) * (2 * k));
        sum += term;
    }
    return sum;
}

// atan for 0 <= x <= 1: above 1/2 through atan(x) = pi/4 + atan((x - 1) / (x + 1)), |t| <= 1/3.
constexpr long double SeriesAtan(long double x) {
    long double offset = 0.0L;
    // The series converges slowly near 1, so larger values are moved close to 0. For x = 1 the
    // reduced value is 0 and the result is exactly pi/4.
    if (x > 0.5L) {
        offset = kPi / 4;
        x = (x - 1.0L) / (x + 1.0L);
    }
    long double power = x, sum = 0.0L;
    for (int k = 0; k < 80; ++k) {
        sum += (k % 2 == 0 ? power : -power) / (2 * k + 1);
        power *= x * x;
    }
    return offset + sum;
}

// Rounded to the nearest integer, halves away from zero.
constexpr int32_t RoundNearest(long double v) {
    // The cast truncates towards zero, so negative values are rounded as positives and negated:
    // -2.5 becomes -3.
    return v >= 0 ? static_cast<int32_t>(v + 0.5L) : -static_cast<int32_t>(-v + 0.5L);
}

constexpr std::array<SinCosEntry, kSinCosEntries> BuildSinCos() {
    std::array<SinCosEntry, kSinCosEntries> table{};
    constexpr int kQuarter = kSinCosEntries / 4;
    for (int i = 0; i < kSinCosEntries; ++i) {
        // Reduced to the first quadrant so the series stays short and exact.
        const long double x = 2 * kPi * (i % kQuarter) / kSinCosEntries;
        const long double s = SeriesSin(x), c = SeriesCos(x);
        long double sinV = s, cosV = c;
        // Each further quarter turn maps (sin, cos) to (cos, -sin). At i = kQuarter, x is 0, so
        // the entry becomes sin 1, cos 0. The table size must be a multiple of four for this.
        switch (i / kQuarter) {
        case 1:
            sinV = c, cosV = -s;
            break;
        case 2:
            sinV = -s, cosV = -c;
            break;
        case 3:
            sinV = -c, cosV = s;
            break;
        default:
            break;
        }
        table[i].sin = static_cast<int16_t>(RoundNearest(sinV * kFixedOne));
        table[i].cos = static_cast<int16_t>(RoundNearest(cosV * kFixedOne));
    }
    return table;
}

constexpr std::array<uint16_t, kAtanEntries> BuildAtan() {
    std::array<uint16_t, kAtanEntries> table{};
    for (int i = 0; i < kAtanEntries; ++i) {
        // Entry i is the angle whose slope is i/128, in units of 65536 per turn. Entry 64 (slope
        // 0.5, about 26.57 degrees) is 4836.
        table[i] = static_cast<uint16_t>(RoundNearest(SeriesAtan(i / 128.0L) * 65536 / (2 * kPi)));
    }
    return table;
}

// a*b + c*d in 64 bits; a sum beyond 63 bits wraps, which keeps the low 32 bits of any later shift by 12.
inline int64_t SumOfProducts(Fixed a, Fixed b, Fixed c, Fixed d) {
    // Each product fits in 64 signed bits, but the sum may not: with all four inputs at INT32_MIN
    // it is 2^63. Unsigned addition wraps where signed overflow would be undefined.
    const uint64_t p = static_cast<uint64_t>(static_cast<int64_t>(a) * b);
    const uint64_t q = static_cast<uint64_t>(static_cast<int64_t>(c) * d);
    return static_cast<int64_t>(p + q);
}

// a*b - c*d, wrapping the same way.
inline int64_t DifferenceOfProducts(Fixed a, Fixed b, Fixed c, Fixed d) {
    const uint64_t p = static_cast<uint64_t>(static_cast<int64_t>(a) * b);
    const uint64_t q = static_cast<uint64_t>(static_cast<int64_t>(c) * d);
    return static_cast<int64_t>(p - q);
}

inline Fixed Negate(Fixed v) {
    return FixedWrapSub(0, v);
}

} // namespace

// constinit makes the build fail if a table cannot be computed at compile time, so other static
// initialisers can read both tables whatever their order.
constinit const std::array<SinCosEntry, kSinCosEntries> SinCosTable = BuildSinCos();
constinit const std::array<uint16_t, kAtanEntries> AtanTable = BuildAtan();

// Computes a * 4096 / b: 4096 / 8192 (1.0 / 2.0) gives 2^31, and the shift by 20 leaves 2048, or
// 0.5. The final shift rounds down, so -1 / 12288 gives -1 and not 0. Division by zero saturates
// by the sign of a, and 0 / 0 is 0.
Fixed FixedDiv(Fixed a, Fixed b) {
    if (b == 0) return a == 0 ? 0 : (a > 0 ? INT32_MAX : INT32_MIN);
    const int64_t shifted = static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(a)) << 32);
    // -2^63 / -1 does not fit: negate by wrapping, which keeps the low 32 bits of the result.
    const int64_t quotient = b == -1 ? static_cast<int64_t>(0 - static_cast<uint64_t>(shifted)) : shifted / b;
    return FixedWrap(quotient >> 20);
}

// Finds the root bit by bit, taking two bits of a per round. Sixteen rounds use up a and eight
// more bring in zeros, so the result is the floor of 256 * sqrt(a): an input of 4 gives 512.
uint32_t FixedSqrt(uint32_t a) {
    uint32_t root = 0, remainder = 0;
    for (int i = 0; i < 24; ++i) {
        remainder = (remainder << 2) | (a >> 30);
        a <<= 2;
        // Appending a 1 bit to the root raises its square by 4 * root + 1. The bit is kept only if
        // the remainder covers that, so the remainder never goes negative.
        const uint32_t trial = (root << 2) + 1;
        root <<= 1;
        if (remainder >= trial) {
            remainder -= trial;
            root += 1;
        }
    }
    return root;
}

uint32_t FixedSqrt64(uint32_t low, uint32_t high) {
    const uint64_t value = (static_cast<uint64_t>(high) << 32) | low;
    // The double's root is within one of the integer root; the steps below make it the exact floor.
    uint64_t root = static_cast<uint64_t>(std::sqrt(static_cast<double>(value)));
    // 128 bits are needed because root + 1 can reach 2^32, whose square does not fit in 64 bits.
    const auto square = [](uint64_t r) { return static_cast<unsigned __int128>(r) * r; };
    while (root > 0 && square(root) > value) --root;
    while (square(root + 1) <= value) ++root;
    return static_cast<uint32_t>(root);
}

void NormalizeFixed(const FixedVec2& src, FixedVec2& dst) {
    int64_t x = src.x, y = src.y;
    uint64_t s = static_cast<uint64_t>(x * x) + static_cast<uint64_t>(y * y);
    // A zero vector has no direction; it stays zero, which also avoids dividing by s below.
    if (s == 0) {
        dst = FixedVec2::kZero;
        return;
    }
    // Beyond 2^56 the reciprocal below would be 0 and the result the zero vector: shorten the vector
    // first (the direction is kept) so the reciprocal keeps 16 bits.
    if (s > (uint64_t{1} << 56)) {
        int shift = 0;
        do {
            ++shift;
            const int64_t sx = x >> shift, sy = y >> shift;
            s = static_cast<uint64_t>(sx * sx) + static_cast<uint64_t>(sy * sy);
        } while (s > (uint64_t{1} << 40));
        x >>= shift;
        y >>= shift;
    }
    // The root of 4 * s is twice the length, one bit more precise than the length itself. Times
    // 2^56 / s it gives 2^57 / length, and the shifts by 32 and 13 bring each component to 12
    // fraction bits, rounded. For example (12288, 16384), or (3.0, 4.0), becomes (2458, 3277),
    // about (0.6, 0.8).
    const uint64_t twiceLength = FixedSqrt64(4 * s);
    const uint64_t reciprocal = (uint64_t{1} << 56) / s;
    const int64_t u = static_cast<int64_t>(twiceLength * reciprocal);
    const auto component = [u](int64_t c) {
        const int64_t high = (c * u) >> 32;
        return static_cast<Fixed>((high + 4096) >> 13);
    };
    const Fixed nx = component(x), ny = component(y);
    dst.x = nx;
    dst.y = ny;
}

FixedVec2& ScaleFixed(const FixedVec2& src, Fixed scalar, FixedVec2& dst) {
    const Fixed x = FixedMulRound(src.x, scalar), y = FixedMulRound(src.y, scalar);
    dst.x = x;
    dst.y = y;
    return dst;
}

// The result holds whole pixels in Fixed fields: 8192 (2.0) becomes 2. It must not go back into
// code that expects 12 fraction bits.
FixedVec2& FixedToPixel(FixedVec2& dst, const FixedVec2& src) {
    const Fixed x = FixedToInt(src.x), y = FixedToInt(src.y);
    dst.x = x;
    dst.y = y;
    return dst;
}

Fixed FixedDistance(const FixedVec2& a, const FixedVec2& b) {
    // The difference of two Fixed values can need 33 bits, so it is taken in 64.
    const int64_t dx = static_cast<int64_t>(a.x) - b.x, dy = static_cast<int64_t>(a.y) - b.y;
    const uint64_t ax = static_cast<uint64_t>(dx < 0 ? -dx : dx),
                   ay = static_cast<uint64_t>(dy < 0 ? -dy : dy);
    constexpr uint64_t kLimit = uint64_t{1} << 30;
    if (ax < kLimit && ay < kLimit) {
        const uint64_t s = ax * ax + ay * ay;
        // Rounds to nearest by way of the doubled length: for a difference of (2, 2), 4 * s is 32,
        // its root 5, and (5 + 1) >> 1 is 3 for a true 2.83. Below kLimit, 4 * s stays under 2^63.
        return static_cast<Fixed>((static_cast<uint64_t>(FixedSqrt64(4 * s)) + 1) >> 1);
    }
    // Far beyond any level: a quarter-scale root, saturated to the largest distance.
    const uint64_t qx = ax >> 2, qy = ay >> 2;
    const uint64_t d = static_cast<uint64_t>(FixedSqrt64(qx * qx + qy * qy)) * 4;
    return d > INT32_MAX ? INT32_MAX : static_cast<Fixed>(d);
}

// Angles count 65536 per turn, and axes and diagonals are returned exactly. The rest look up the
// smaller side over the larger and place that angle in the right octant. Both inputs zero gives 0.
Angle16 FixedAtan2(Fixed y, Fixed x) {
    if (y == 0) return x >= 0 ? 0 : 0x8000;
    if (x == 0) return y > 0 ? 0x4000 : 0xC000;
    const uint64_t ax = static_cast<uint64_t>(x < 0 ? -static_cast<int64_t>(x) : x);
    const uint64_t ay = static_cast<uint64_t>(y < 0 ? -static_cast<int64_t>(y) : y);
    // Equal sides would give a ratio of 4096 and index 128, beyond the 0 to 127 that the lookup
    // below uses.
    if (ax == ay) {
        if (x > 0) return y > 0 ? 0x2000 : 0xE000;
        return y > 0 ? 0x6000 : 0xA000;
    }
    const bool xMajor = ax > ay;
    const uint64_t smaller = xMajor ? ay : ax, larger = xMajor ? ax : ay;
    const uint64_t ratio = ((smaller << 32) / larger) >> 20; // 0..4095
    // Dropping five bits leaves steps of 1/128, matching the table. For y = 4096, x = 8192 the
    // ratio is 2048 and the index 64, so the angle is 4836; with y and x swapped it is 0x4000 -
    // 4836 = 11548.
    const uint32_t t = AtanTable[ratio >> 5];
    uint32_t angle;
    if (x > 0 && y > 0)
        angle = xMajor ? t : 0x4000 - t;
    else if (x < 0 && y > 0)
        angle = xMajor ? 0x8000 - t : 0x4000 + t;
    else if (x < 0)
        angle = xMajor ? 0x8000 + t : 0xC000 - t;
    else
        angle = xMajor ? 0x10000 - t : 0xC000 + t;
    // Just below the positive x axis t can be 0, making the angle 0x10000; the cast wraps that
    // full turn to 0.
    return static_cast<Angle16>(angle);
}

void FixedMat22Concat(const FixedMat22& a, const FixedMat22& b, FixedMat22& out) {
    FixedMat22 r;
    // Both products are summed before the shift, so each element loses its low bits only once.
    r.m00 = FixedWrap(SumOfProducts(a.m00, b.m00, a.m01, b.m10) >> kFixedShift);
    r.m01 = FixedWrap(SumOfProducts(a.m00, b.m01, a.m01, b.m11) >> kFixedShift);
    r.m10 = FixedWrap(SumOfProducts(a.m10, b.m00, a.m11, b.m10) >> kFixedShift);
    r.m11 = FixedWrap(SumOfProducts(a.m10, b.m01, a.m11, b.m11) >> kFixedShift);
    out = r;
}

void FixedMat22ScaleRows(const FixedMat22& src, FixedMat22& dst, Fixed s0, Fixed s1) {
    const FixedMat22 r{FixedMul(src.m00, s0), FixedMul(src.m01, s0), FixedMul(src.m10, s1),
                       FixedMul(src.m11, s1)};
    dst = r;
}

int FixedMat22Invert(const FixedMat22& m, FixedMat22& out) {
    const int64_t det64 = DifferenceOfProducts(m.m00, m.m11, m.m01, m.m10);
    const Fixed det =
        FixedWrap(static_cast<int64_t>(static_cast<uint64_t>(det64) + kFixedHalf) >> kFixedShift);
    // A determinant that rounds to zero returns -1 and leaves out untouched; callers must check
    // this before using out.
    if (det == 0) return -1;
    // g is 1 / det with 12 fraction bits. For a matrix with 2.0 on the diagonal and zeros
    // elsewhere, det is 16384 (4.0), g is 1024 (0.25) and the inverse has 2048 (0.5) on its
    // diagonal.
    const int64_t g = ((int64_t{1} << 44) / det) >> 20;
    const auto scaled = [g](Fixed v) { return FixedWrap((static_cast<int64_t>(v) * g) >> kFixedShift); };
    const FixedMat22 r{scaled(m.m11), Negate(scaled(m.m01)), Negate(scaled(m.m10)), scaled(m.m00)};
    out = r;
    return 0;
}

// Angles are in radians and halved, as unit quaternions require. The multiplication order x, y, z
// is part of the result: rotations do not commute, so reordering gives another orientation.
// Normalising removes float rounding error.
void QuatFromEuler(Quat& out, float ax, float ay, float az) {
    const Quat qx{std::sin(ax * 0.5f), 0.0f, 0.0f, std::cos(ax * 0.5f)};
    const Quat qy{0.0f, std::sin(ay * 0.5f), 0.0f, std::cos(ay * 0.5f)};
    const Quat qz{0.0f, 0.0f, std::sin(az * 0.5f), std::cos(az * 0.5f)};
    out = Quat::Multiply(Quat::Multiply(qx, qy), qz).Normalised();
}

// src and dst must be different matrices: in place, elements would be overwritten before their
// mirror positions read them.
void Mat44Transpose(const Matrix4& src, Matrix4& dst) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) dst.m[r][c] = src.m[c][r];
}
