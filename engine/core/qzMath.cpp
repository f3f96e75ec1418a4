#include "engine/core/qzMath.h"

void QuatSlerp(const Quat& q0, const Quat& q1, float t, Quat* out) {
    const float cosine = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
    // q and -q are the same rotation: flip q0 so the blend takes the shorter arc.
    const float sign = cosine < 0.0f ? -1.0f : 1.0f;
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
    w0 *= sign;
    Quat r;
    r.x = w0 * q0.x + w1 * q1.x;
    r.y = w0 * q0.y + w1 * q1.y;
    r.z = w0 * q0.z + w1 * q1.z;
    r.w = w0 * q0.w + w1 * q1.w;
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

void Matrix4::Scale(Matrix4& out, const Matrix4& m, float sx, float sy, float sz) {
    Matrix4 r = m;
    for (int row = 0; row < 3; ++row) {
        r.m[row][0] *= sx;
        r.m[row][1] *= sy;
        r.m[row][2] *= sz;
    }
    out = r;
}
