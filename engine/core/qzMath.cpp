/*
 * Implements the quaternion blend, the matrix builders and the 16-bit float conversions. Matrices
 * act on column vectors, so a product a x b applies b first, and view and projection builders put
 * their offsets in the last column. TransformPoint finishes a projection by dividing by the w that
 * the bottom row produces. Functions whose output may alias an input build the result in a local
 * and store it last.
 */
#include "engine/core/qzMath.h"

#include <cstring>

void QuatSlerp(const Quat& q0, const Quat& q1, float t, Quat* out) {
    const float cosine = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
    // q and -q are the same rotation: flip q0 so the blend takes the shorter arc.
    const float sign = cosine < 0.0f ? -1.0f : 1.0f;
    // The absolute value matches the flipped q0, so the angle is at most 90 degrees.
    const float absCos = std::fabs(cosine);
    float w0, w1;
    if (absCos <= 0.97f) {
        const float angle = std::acos(absCos);
        const float sine = std::sin(angle);
        w0 = std::sin((1.0f - t) * angle) / sine;
        w1 = std::sin(t * angle) / sine;
    } else {
        // Too close for a stable sine ratio.
        w0 = 1.0f - t;
        w1 = t;
    }
    // Folding the flip into the weight means t = 0 can return -q0, which is the same rotation.
    w0 *= sign;
    Quat r;
    r.x = w0 * q0.x + w1 * q1.x;
    r.y = w0 * q0.y + w1 * q1.y;
    r.z = w0 * q0.z + w1 * q1.z;
    r.w = w0 * q0.w + w1 * q1.w;
    // The linear blend cuts inside the unit sphere: halfway at a cosine of 0.97 the length is
    // about 0.992, so it is scaled back to 1.
    const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    if (length > 0.0f) {
        const float inv = 1.0f / length;
        r.x *= inv;
        r.y *= inv;
        r.z *= inv;
        r.w *= inv;
    }
    *out = r;
}

void Matrix4::Multiply(Matrix4& out, const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            r.m[row][col] = a.m[row][0] * b.m[0][col] + a.m[row][1] * b.m[1][col] +
                            a.m[row][2] * b.m[2][col] + a.m[row][3] * b.m[3][col];
    out = r;
}

// Only the first three columns change, so the scale acts before m and m's translation stays as it
// is.
void Matrix4::Scale(Matrix4& out, const Matrix4& m, float sx, float sy, float sz) {
    Matrix4 r = m;
    for (int row = 0; row < 3; ++row) {
        r.m[row][0] *= sx;
        r.m[row][1] *= sy;
        r.m[row][2] *= sz;
    }
    out = r;
}

// The terms assume unit length. A quarter turn about y has y = w = 0.7071, giving [0][2] = 1 and
// [2][0] = -1, the same as RotationY at 90 degrees.
void Quat::ToMatrix(Matrix4& out) const {
    out.m[0][0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    out.m[0][1] = 2.0f * x * y - 2.0f * w * z;
    out.m[0][2] = 2.0f * x * z + 2.0f * w * y;
    out.m[1][0] = 2.0f * x * y + 2.0f * w * z;
    out.m[1][1] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    out.m[1][2] = 2.0f * y * z - 2.0f * w * x;
    out.m[2][0] = 2.0f * x * z - 2.0f * w * y;
    out.m[2][1] = 2.0f * y * z + 2.0f * w * x;
    out.m[2][2] = 1.0f - 2.0f * x * x - 2.0f * y * y;
    for (int i = 0; i < 3; ++i) {
        out.m[i][3] = 0.0f;
        out.m[3][i] = 0.0f;
    }
    out.m[3][3] = 1.0f;
}

void Matrix4::Orthographic(Matrix4& out, float width, float height, float nearZ, float farZ) {
    out = Matrix4{};
    out.m[0][0] = 2.0f / width;
    out.m[1][1] = 2.0f / height;
    // With near 1 and far 101 these are 0.01 and -0.01, so z = 101 gives 1.01 - 0.01 = 1. The two
    // planes must differ.
    out.m[2][2] = 1.0f / (farZ - nearZ);
    out.m[2][3] = -nearZ / (farZ - nearZ);
    out.m[3][3] = 1.0f;
}

void Matrix4::Perspective(Matrix4& out, float verticalScale, float aspect, float nearZ, float farZ) {
    out = Matrix4{};
    out.m[0][0] = verticalScale / aspect;
    out.m[1][1] = verticalScale;
    // With near 1 and far 101 these are 1.01 and -1.01: z = 1 gives 0, and z = 101 gives 101,
    // which becomes 1 after division by w = 101.
    out.m[2][2] = farZ / (farZ - nearZ);
    out.m[2][3] = -nearZ * farZ / (farZ - nearZ);
    out.m[3][2] = 1.0f;
}

void Matrix4::LookAt(Matrix4& out, const Vec3& eye, const Vec3& target, const Vec3& up) {
    const Vec3 forward = (target - eye).Normalised();
    const Vec3 right = up.Cross(forward).Normalised();
    // Needs no normalising, as forward and right are perpendicular unit vectors. If up is parallel
    // to forward, right is zero and so is this row.
    const Vec3 trueUp = forward.Cross(right);
    const Vec3* rows[3] = {&right, &trueUp, &forward};
    for (int r = 0; r < 3; ++r) {
        out.m[r][0] = rows[r]->x;
        out.m[r][1] = rows[r]->y;
        out.m[r][2] = rows[r]->z;
        // From eye (0, 0, -5) towards the origin, the forward row gets 5 here, so the target lands
        // at depth 5.
        out.m[r][3] = -rows[r]->Dot(eye);
    }
    out.m[3][0] = out.m[3][1] = out.m[3][2] = 0.0f;
    out.m[3][3] = 1.0f;
}

void Matrix4::Translation(Matrix4& out, float x, float y, float z) {
    out.SetIdentity();
    out.m[0][3] = x;
    out.m[1][3] = y;
    out.m[2][3] = z;
}

void Matrix4::RotationY(Matrix4& out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    out.SetIdentity();
    out.m[0][0] = c;
    out.m[0][2] = s;
    out.m[2][0] = -s;
    out.m[2][2] = c;
}

Vec3 Matrix4::TransformPoint(const Vec3& p) const {
    float r[4];
    for (int row = 0; row < 4; ++row)
        r[row] = m[row][0] * p.x + m[row][1] * p.y + m[row][2] * p.z + m[row][3];
    if (r[3] != 0.0f) return {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
    return {r[0], r[1], r[2]};
}

uint16_t FloatToHalf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    uint32_t magnitude = bits & 0x7FFFFFFFu;
    // Infinities and NaNs saturate here too. The next value, 0x47FFF000, would round up to 0x8000,
    // which the mask below would turn into 0.
    if (magnitude > 0x47FFEFFFu) return uint16_t(0x7FFFu | sign);
    if (magnitude < 0x38800000u) {
        // Below the smallest normal half: a denormal, or zero once every bit has been shifted out.
        const uint32_t shift = 113u - (magnitude >> 23);
        // Shifting a 32-bit value by 32 or more is undefined, so tiny values leave early with just
        // their sign.
        if (shift >= 32u) return uint16_t(sign);
        magnitude = (0x800000u | (magnitude & 0x7FFFFFu)) >> shift;
    } else {
        // Moves the exponent bias from 127 to 15, a difference of 112 << 23: 1.0 goes from
        // 0x3F800000 to 0x07800000, which ends as 0x3C00.
        magnitude -= 0x38000000u;
    }
    // Round to nearest even on the 13 bits dropped.
    const uint32_t half = ((magnitude + 0x0FFFu + ((magnitude >> 13) & 1u)) >> 13) & 0x7FFFu;
    return uint16_t(half | sign);
}

float HalfToFloat(uint16_t half) {
    uint32_t mantissa = half & 0x3FFu;
    uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t bits;
    if (exponent != 0) {
        // Exponent 31 takes this path as well, so 0x7FFF decodes to 131008. For 0x3C00, 15 + 112 =
        // 127 gives 1.0.
        bits = ((exponent + 112u) << 23) | (mantissa << 13);
    } else if (mantissa != 0) {
        // A denormal: shift until the implicit bit appears, one exponent step lower each time.
        int32_t e = 1;
        // Mantissa 1 needs ten shifts, leaving e = -9 and a float exponent of 103, which is 2^-24.
        do {
            --e;
            mantissa <<= 1;
        } while ((mantissa & 0x400u) == 0);
        mantissa &= 0x3FFu;
        bits = (uint32_t(e + 112) << 23) | (mantissa << 13);
    } else {
        bits = 0;
    }
    // Added last so that zero keeps its sign: 0x8000 becomes -0.0.
    bits |= uint32_t(half & 0x8000u) << 16;
    float out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}
