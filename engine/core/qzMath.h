// Small vector, quaternion and matrix types shared by the engine.
#pragma once

#include <cmath>
#include <cstdint>

struct Matrix4;

// Single-precision square root, used for every length.
inline float SqrtF(float value) {
    return std::sqrt(value);
}

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    void Set(float nx, float ny, float nz) {
        x = nx;
        y = ny;
        z = nz;
    }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    bool operator==(const Vec3&) const = default;
    float Dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    float Length() const { return SqrtF(Dot(*this)); }
    Vec3 Cross(const Vec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    // The unit vector along this one; a zero-length vector is returned as it is.
    Vec3 Normalised() const {
        const float length = Length();
        return length > 0.0f ? *this * (1.0f / length) : *this;
    }
};

struct Quat {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    // True when any component differs.
    static bool NotEqual(const Quat& q0, const Quat& q1) {
        return q0.x != q1.x || q0.y != q1.y || q0.z != q1.z || q0.w != q1.w;
    }
    // Hamilton product a x b: b is applied first, then a.
    static Quat Multiply(const Quat& a, const Quat& b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    // The unit quaternion along this one; a zero quaternion is returned as it is.
    Quat Normalised() const {
        const float length = SqrtF(x * x + y * y + z * z + w * w);
        if (!(length > 0.0f)) return *this;
        const float inv = 1.0f / length;
        return {x * inv, y * inv, z * inv, w * inv};
    }
    // v turned by this unit quaternion: v (2w^2 - 1) + 2 (q.v) q + 2w (q x v).
    Vec3 Rotate(const Vec3& v) const {
        const Vec3 q = {x, y, z};
        return v * (2.0f * w * w - 1.0f) + q * (2.0f * q.Dot(v)) + q.Cross(v) * (2.0f * w);
    }
    // The rotation matrix of this unit quaternion: no translation, last row (0, 0, 0, 1).
    void ToMatrix(Matrix4& out) const;
};

inline constexpr Vec3 kZeroVector = {0.0f, 0.0f, 0.0f};
inline constexpr Vec3 kWorldUp = {0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kAxisX = {1.0f, 0.0f, 0.0f};
inline constexpr Quat kIdentityQuat = {0.0f, 0.0f, 0.0f, 1.0f};

// Spherical blend from q0 (t = 0) to q1 (t = 1) along the shorter arc; nearly parallel inputs are
// blended linearly. The result is normalised; out may be one of the inputs.
void QuatSlerp(const Quat& q0, const Quat& q1, float t, Quat* out);

// The renderer's 4 x 4 matrix: stored row by row and applied to column vectors, so the translation
// is the last column (m[0][3], m[1][3], m[2][3]).
struct Matrix4 {
    float m[4][4] = {};

    void SetIdentity() {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0f : 0.0f;
    }
    Matrix4& InitIdentity() {
        SetIdentity();
        return *this;
    }
    // Copies 16 floats, row by row.
    void Set(const float words[16]) {
        for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = words[i];
    }
    // out = a x b; out may be a or b.
    static void Multiply(Matrix4& out, const Matrix4& a, const Matrix4& b);
    // out = m with columns 0-2 of rows 0-2 scaled by sx, sy, sz (m x diag(sx, sy, sz, 1)); out may be m.
    static void Scale(Matrix4& out, const Matrix4& m, float sx, float sy, float sz);

    // Orthographic projection centred on the view axis: x over width and y over height to -1..1,
    // depth near..far to 0..1.
    static void Orthographic(Matrix4& out, float width, float height, float nearZ, float farZ);
    // Perspective projection with the given vertical scale ([1][1], 1 / tan of half the vertical field
    // of view) and width / height aspect; depth near..far to 0..1, w = view z.
    static void Perspective(Matrix4& out, float verticalScale, float aspect, float nearZ, float farZ);
    // The left-handed view from eye towards target: rows right, up, forward, each with the eye moved
    // to the origin. A zero-length axis is left unnormalised.
    static void LookAt(Matrix4& out, const Vec3& eye, const Vec3& target, const Vec3& up);
    static void Translation(Matrix4& out, float x, float y, float z);
    // Rotation about the vertical (y) axis: +angle turns +z towards +x.
    static void RotationY(Matrix4& out, float angle);

    // m x (p, 1), divided by the resulting w unless it is 0.
    Vec3 TransformPoint(const Vec3& p) const;
};

// 16-bit floats whose largest exponent is an ordinary one (no infinities or NaNs): the largest
// magnitude is 0x7FFF = 131008. Larger magnitudes give 0x7FFF, smaller ones round to the nearest
// even half or flush through the denormals to a signed zero.
uint16_t FloatToHalf(float value);
float HalfToFloat(uint16_t half);
