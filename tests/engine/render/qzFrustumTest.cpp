#include "engine/render/qzFrustum.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/render/CameraTestSupport.h"

namespace {

using camera_test::ExpectVecNear;

// The clip volume of an orthographic 32 x 16 projection, depth 1..200, seen from the origin: x in
// -16..16, y in -8..8, z in 1..200 (sizes whose planes come out exact, so that touching is exact).
qzFrustum OrthographicFrustum() {
    Matrix4 m;
    Matrix4::Orthographic(m, 32.0f, 16.0f, 1.0f, 200.0f);
    qzFrustum frustum;
    frustum.FromMatrix(m);
    return frustum;
}

void ExpectPlane(const qzPlane& p, float a, float b, float c, float d) {
    EXPECT_NEAR(p.a, a, 1e-5f);
    EXPECT_NEAR(p.b, b, 1e-5f);
    EXPECT_NEAR(p.c, c, 1e-5f);
    EXPECT_NEAR(p.d, d, 1e-5f * (1.0f + std::fabs(d)));
}

TEST(qzFrustum, PlanesOfAnOrthographicProjection) {
    const qzFrustum f = OrthographicFrustum();
    ExpectPlane(f.planes[qzFrustum::kLeft], 1, 0, 0, 16);
    ExpectPlane(f.planes[qzFrustum::kRight], -1, 0, 0, 16);
    ExpectPlane(f.planes[qzFrustum::kTop], 0, -1, 0, 8);
    ExpectPlane(f.planes[qzFrustum::kBottom], 0, 1, 0, 8);
    ExpectPlane(f.planes[qzFrustum::kNear], 0, 0, 1, -1);
    ExpectPlane(f.planes[qzFrustum::kFar], 0, 0, -1, 200);
}

TEST(qzFrustum, PlanesOfAPerspectiveProjectionAreUnitLength) {
    // A 90-degree field both ways: the side planes lean 45 degrees.
    Matrix4 m;
    Matrix4::Perspective(m, 1.0f, 1.0f, 1.0f, 100.0f);
    qzFrustum f;
    f.FromMatrix(m);
    const float h = std::sqrt(0.5f);
    ExpectPlane(f.planes[qzFrustum::kLeft], h, 0, h, 0);
    ExpectPlane(f.planes[qzFrustum::kRight], -h, 0, h, 0);
    ExpectPlane(f.planes[qzFrustum::kTop], 0, -h, h, 0);
    ExpectPlane(f.planes[qzFrustum::kBottom], 0, h, h, 0);
    ExpectPlane(f.planes[qzFrustum::kNear], 0, 0, 1, -1);
    ExpectPlane(f.planes[qzFrustum::kFar], 0, 0, -1, 100);
}

TEST(qzFrustum, DegenerateMatrixLeavesPlanesUnnormalised) {
    qzFrustum f;
    f.FromMatrix(Matrix4{});
    for (const qzPlane& p : f.planes) {
        EXPECT_EQ(p.a, 0.0f);
        EXPECT_EQ(p.d, 0.0f);
    }
}

TEST(qzFrustum, SphereAgainstEachPlane) {
    const qzFrustum f = OrthographicFrustum();
    struct Case {
        Vec3 centre;
        float radius;
        int separating; // -1: inside
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 100.0f}, 0.0f, -1},
        {{-16.5f, 0.0f, 100.0f}, 0.0f, qzFrustum::kLeft},
        {{16.5f, 0.0f, 100.0f}, 0.0f, qzFrustum::kRight},
        {{0.0f, 8.5f, 100.0f}, 0.0f, qzFrustum::kTop},
        {{0.0f, -8.5f, 100.0f}, 0.0f, qzFrustum::kBottom},
        {{0.0f, 0.0f, 0.5f}, 0.0f, qzFrustum::kNear},
        {{0.0f, 0.0f, 201.0f}, 0.0f, qzFrustum::kFar},
        // Reaching back inside, or just touching the plane, keeps the sphere.
        {{-16.5f, 0.0f, 100.0f}, 1.0f, -1},
        {{-17.0f, 0.0f, 100.0f}, 1.0f, -1},
        {{-17.5f, 0.0f, 100.0f}, 1.0f, qzFrustum::kLeft},
        {{0.0f, 0.0f, 202.0f}, 1.5f, qzFrustum::kFar},
        // Outside two planes: the first in plane order is reported.
        {{17.0f, 9.0f, 0.0f}, 0.0f, qzFrustum::kRight},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(f.FirstSeparatingPlane(k.centre, k.radius), k.separating)
            << k.centre.x << ", " << k.centre.y << ", " << k.centre.z << " r " << k.radius;
        EXPECT_EQ(f.ContainsSphere(k.centre, k.radius), k.separating < 0);
    }
}

TEST(qzFrustum, BoxesAreCulledByTheSidePlanesOnly) {
    const qzFrustum f = OrthographicFrustum();
    struct Case {
        Aabb box;
        bool culled;
        int behind; // the plane the box lies wholly behind, -1: none
    };
    const Case cases[] = {
        {{{0.0f, 0.0f, 100.0f}, {1.0f, 1.0f, 1.0f}}, false, -1},
        {{{-18.0f, 0.0f, 100.0f}, {1.0f, 1.0f, 1.0f}}, true, qzFrustum::kLeft},
        {{{-16.5f, 0.0f, 100.0f}, {0.5f, 1.0f, 1.0f}}, false, -1}, // touches the left plane
        {{{-16.5f, 0.0f, 100.0f}, {1.0f, 1.0f, 1.0f}}, false, -1}, // straddles it
        {{{20.0f, 0.0f, 100.0f}, {1.0f, 1.0f, 1.0f}}, true, qzFrustum::kRight},
        {{{0.0f, 10.0f, 100.0f}, {1.0f, 1.0f, 1.0f}}, true, qzFrustum::kTop},
        {{{0.0f, -10.0f, 100.0f}, {1.0f, 1.0f, 1.0f}}, true, qzFrustum::kBottom},
        // Before the near plane or past the far one: not culled, those planes are not tested.
        {{{0.0f, 0.0f, -10.0f}, {1.0f, 1.0f, 1.0f}}, false, qzFrustum::kNear},
        {{{0.0f, 0.0f, 300.0f}, {1.0f, 1.0f, 1.0f}}, false, qzFrustum::kFar},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(f.CullsBox(k.box), k.culled)
            << k.box.centre.x << ", " << k.box.centre.y << ", " << k.box.centre.z;
        for (int plane = 0; plane < qzFrustum::kPlaneCount; ++plane)
            EXPECT_EQ(f.IsBoxBehind(k.box, plane), plane == k.behind) << "plane " << plane;
    }
}

TEST(qzFrustum, ClearAndAssign) {
    const qzFrustum f = OrthographicFrustum();
    qzFrustum copy;
    copy.Assign(f);
    EXPECT_EQ(copy.planes[qzFrustum::kFar].d, f.planes[qzFrustum::kFar].d);
    copy.Clear();
    for (const qzPlane& p : copy.planes) ExpectVecNear({p.a, p.b, p.c}, {});
    EXPECT_EQ(copy.planes[qzFrustum::kFar].d, 0.0f);
}

} // namespace
