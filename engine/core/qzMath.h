// Small vector, quaternion and matrix types shared by the engine.
#pragma once

#include <cmath>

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
    float Length() const { return std::sqrt(Dot(*this)); }
};

struct Quat {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    // True when any component differs.
    static bool NotEqual(const Quat& q0, const Quat& q1) {
        return q0.x != q1.x || q0.y != q1.y || q0.z != q1.z || q0.w != q1.w;
    }
};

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
};
