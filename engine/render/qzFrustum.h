// The six clip planes of a view-projection, for culling. Every plane is {a, b, c, d} with (a, b, c) of
// length 1 pointing inwards: a point p is inside when a px + b py + c pz + d >= 0.
#pragma once

#include "engine/core/Aabb.h"
#include "engine/core/qzMath.h"

struct qzPlane {
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;

    // Signed distance of p from the plane, positive inside.
    float Distance(const Vec3& p) const { return a * p.x + b * p.y + c * p.z + d; }
};

struct qzFrustum {
    enum Side { kLeft, kRight, kTop, kBottom, kNear, kFar, kPlaneCount };
    // Culling of renderables tests the four side planes only.
    static constexpr int kSidePlaneCount = 4;

    qzPlane planes[kPlaneCount];

    // The planes of the clip volume of matrix m (rows m0..m3): left m3 + m0, right m3 - m0, top m3 - m1,
    // bottom m3 + m1, near m2, far m3 - m2, each divided by the length of its (a, b, c). A plane whose
    // normal has no length is left as it is.
    void FromMatrix(const Matrix4& m);
    // False as soon as the sphere lies wholly outside one plane (tested in plane order).
    bool ContainsSphere(const Vec3& centre, float radius) const;
    // The first plane the sphere lies wholly outside, or -1 when none.
    int FirstSeparatingPlane(const Vec3& centre, float radius) const;
    // True when the box lies wholly behind one of the four side planes; a box touching a plane is kept.
    bool CullsBox(const Aabb& box) const;
    // True when the box lies wholly behind plane i.
    bool IsBoxBehind(const Aabb& box, int plane) const;
    void Clear();
    void Assign(const qzFrustum& other) { *this = other; }
};
