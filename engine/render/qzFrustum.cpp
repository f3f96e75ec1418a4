/*
 * Takes the clip planes out of a matrix and tests spheres and boxes against them. FromMatrix
 * scales the normals to length 1, which the sphere test needs because it compares a distance with
 * a radius. The tests are conservative: a shape outside near a corner may pass because no single
 * plane separates it.
 */
#include "engine/render/qzFrustum.h"

#include <cmath>

void qzFrustum::FromMatrix(const Matrix4& m) {
    // Row 3 plus or minus row r.
    auto combine = [&m](float sign, int r) {
        return qzPlane{m.m[3][0] + sign * m.m[r][0], m.m[3][1] + sign * m.m[r][1],
                       m.m[3][2] + sign * m.m[r][2], m.m[3][3] + sign * m.m[r][3]};
    };
    planes[kLeft] = combine(1.0f, 0);
    planes[kRight] = combine(-1.0f, 0);
    planes[kTop] = combine(-1.0f, 1);
    planes[kBottom] = combine(1.0f, 1);
    // Near is row 2 alone because clip depth starts at 0, not at -w.
    planes[kNear] = {m.m[2][0], m.m[2][1], m.m[2][2], m.m[2][3]};
    planes[kFar] = combine(-1.0f, 2);
    for (qzPlane& p : planes) {
        const float length = SqrtF(p.a * p.a + p.b * p.b + p.c * p.c);
        // Also skips a NaN length, and avoids dividing by 0.
        if (!(length > 0.0f)) continue;
        const float inv = 1.0f / length;
        p.a *= inv;
        p.b *= inv;
        p.c *= inv;
        p.d *= inv;
    }
}

int qzFrustum::FirstSeparatingPlane(const Vec3& centre, float radius) const {
    for (int i = 0; i < kPlaneCount; ++i)
        if (planes[i].Distance(centre) < -radius) return i;
    return -1;
}

bool qzFrustum::ContainsSphere(const Vec3& centre, float radius) const {
    return FirstSeparatingPlane(centre, radius) < 0;
}

bool qzFrustum::IsBoxBehind(const Aabb& box, int plane) const {
    const qzPlane& p = planes[plane];
    // The box's half extent along the normal: normal (0.6, 0.8, 0) and half size (1, 2, 3) give
    // 0.6 + 1.6 = 2.2.
    const float reach =
        std::fabs(p.a) * box.half.x + std::fabs(p.b) * box.half.y + std::fabs(p.c) * box.half.z;
    return -p.d > reach + p.a * box.centre.x + p.b * box.centre.y + p.c * box.centre.z;
}

bool qzFrustum::CullsBox(const Aabb& box) const {
    // Relies on the enum listing the four sides before near and far.
    for (int i = 0; i < kSidePlaneCount; ++i)
        if (IsBoxBehind(box, i)) return true;
    return false;
}

void qzFrustum::Clear() {
    for (qzPlane& p : planes) p = qzPlane{};
}
