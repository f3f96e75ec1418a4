// The 2D world's integer math: 20.12 fixed-point numbers, vectors and 2 x 2 matrices, 16-bit angles,
// the sine/cosine and arctangent tables. Everything here is pure and callable from any thread.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/qzMath.h"

// 20.12 fixed point: 4096 is 1.0, one pixel is 4096 units.
using Fixed = int32_t;

inline constexpr int kFixedShift = 12;
inline constexpr Fixed kFixedOne = 4096;
inline constexpr Fixed kFixedHalf = 2048;

// A 16-bit turn: 0x10000 is a full turn, 0x4000 a quarter. 0 points along +x, 0x4000 along +y (down on
// screen). Wrap-around is the natural overflow of the 16 bits.
using Angle16 = uint16_t;

// The low 32 bits of a 64-bit result: overflow wraps, as the game's integer code expects.
inline constexpr Fixed FixedWrap(int64_t v) {
    return static_cast<Fixed>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}
inline constexpr Fixed FixedWrapAdd(Fixed a, Fixed b) {
    return static_cast<Fixed>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline constexpr Fixed FixedWrapSub(Fixed a, Fixed b) {
    return static_cast<Fixed>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Whole pixels to Fixed (wrapping) and Fixed to whole pixels (floor).
inline constexpr Fixed FixedFromInt(int32_t pixels) {
    return static_cast<Fixed>(static_cast<uint32_t>(pixels) << kFixedShift);
}
inline constexpr int32_t FixedToInt(Fixed value) {
    return value >> kFixedShift;
}
// The value with its fraction bits cleared (floor to a whole pixel).
inline constexpr Fixed FixedFloor(Fixed value) {
    return static_cast<Fixed>(static_cast<uint32_t>(value) & ~0xFFFu);
}

// The fixed product: the full 64-bit product shifted right arithmetically (towards minus infinity).
inline constexpr Fixed FixedMul(Fixed a, Fixed b) {
    return FixedWrap((static_cast<int64_t>(a) * b) >> kFixedShift);
}
// The rounded product (+2048 before the shift): squared lengths, dot products, determinants.
inline constexpr Fixed FixedMulRound(Fixed a, Fixed b) {
    return FixedWrap((static_cast<int64_t>(a) * b + kFixedHalf) >> kFixedShift);
}

// (a << 32) / b truncated towards zero, then shifted right by 20: a * 4096 / b with 44 bits of range.
// b = 0 is a caller error; it gives 0 for a = 0, else the largest value of a's sign.
Fixed FixedDiv(Fixed a, Fixed b);

// floor(sqrt(a * 65536)): the 16.16 square root, up to 2^24 - 1; 0 for 0.
uint32_t FixedSqrt(uint32_t a);
// floor(sqrt(v)) of an unsigned 64-bit value given as its low and high words.
uint32_t FixedSqrt64(uint32_t low, uint32_t high);
inline uint32_t FixedSqrt64(uint64_t v) {
    return FixedSqrt64(static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32));
}

struct FixedVec2 {
    Fixed x = 0;
    Fixed y = 0;

    // The reset value of position fields, also the no-position value of positional loops.
    static const FixedVec2 kZero;

    bool Equals(const FixedVec2& other) const { return x == other.x && y == other.y; }
    // 1 when either component differs from 0, else 0.
    int IsNonZero() const { return (x != 0 || y != 0) ? 1 : 0; }
    bool operator==(const FixedVec2&) const = default;
};
inline constexpr FixedVec2 FixedVec2::kZero{};
static_assert(sizeof(FixedVec2) == 8);

// Row by row. A local point (u, v) maps to (u*m00 + v*m10, u*m01 + v*m11): row 0 is the image of the
// local x axis, row 1 that of the local y axis (a horizontal flip negates row 0).
struct FixedMat22 {
    Fixed m00 = kFixedOne;
    Fixed m01 = 0;
    Fixed m10 = 0;
    Fixed m11 = kFixedOne;

    static const FixedMat22 kIdentity;

    bool operator==(const FixedMat22&) const = default;
};
inline constexpr FixedMat22 FixedMat22::kIdentity{};
static_assert(sizeof(FixedMat22) == 16);

// dst = src scaled to length 4096, rounded to nearest; a zero vector stays zero. dst may be src.
void NormalizeFixed(const FixedVec2& src, FixedVec2& dst);
// dst = src with each component times the scalar (rounded product); returns dst. dst may be src.
FixedVec2& ScaleFixed(const FixedVec2& src, Fixed scalar, FixedVec2& dst);
// dst = src in whole pixels, each coordinate floored; returns dst. dst may be src.
FixedVec2& FixedToPixel(FixedVec2& dst, const FixedVec2& src);
// The rounded Euclidean distance (sqrt(4 * (dx^2 + dy^2)) + 1) >> 1, formed in 64 bits.
Fixed FixedDistance(const FixedVec2& a, const FixedVec2& b);

// The angle of the vector (x, y); 0 for (0, 0).
Angle16 FixedAtan2(Fixed y, Fixed x);

// out = a x b, sums formed in 64 bits and shifted once (no rounding). out may be a or b.
void FixedMat22Concat(const FixedMat22& a, const FixedMat22& b, FixedMat22& out);
// dst row 0 = src row 0 scaled by s0, row 1 by s1 (truncating). dst may be src.
void FixedMat22ScaleRows(const FixedMat22& src, FixedMat22& dst, Fixed s0, Fixed s1);
// 0 and out = m^-1; -1 when the rounded determinant is 0 (out untouched). out may be m.
int FixedMat22Invert(const FixedMat22& m, FixedMat22& out);

// One entry of the sine table, sin first; 4096 is 1.0.
struct SinCosEntry {
    int16_t sin;
    int16_t cos;
};
static_assert(sizeof(SinCosEntry) == 4);

inline constexpr int kSinCosEntries = 4096;
inline constexpr int kAtanEntries = 129;

// Entry i: sin and cos of 2*pi*i/4096, times 4096, rounded to nearest.
extern const std::array<SinCosEntry, kSinCosEntries> SinCosTable;
// Entry i: atan(i / 128) * 65536 / (2*pi), rounded to nearest (entry 128 is 0x2000, 45 degrees).
extern const std::array<uint16_t, kAtanEntries> AtanTable;

// The table entry of an angle: 16 angle units per entry, no interpolation.
inline const SinCosEntry& SinCosOf(Angle16 angle) {
    return SinCosTable[angle >> 4];
}
inline Fixed FixedSin(Angle16 angle) {
    return SinCosOf(angle).sin;
}
inline Fixed FixedCos(Angle16 angle) {
    return SinCosOf(angle).cos;
}
// Any integer taken as a 16-bit turn (its low 16 bits).
inline constexpr Angle16 AngleFromInt(int64_t value) {
    return static_cast<Angle16>(static_cast<uint64_t>(value) & 0xFFFFu);
}

// out = the unit quaternion of rotations ax, ay, az (radians, about x, y, z): qx * qy * qz.
void QuatFromEuler(Quat& out, float ax, float ay, float az);
// dst = src transposed; src and dst must differ.
void Mat44Transpose(const Matrix4& src, Matrix4& dst);
