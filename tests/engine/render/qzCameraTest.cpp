#include "engine/render/qzCamera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/render/CameraTestSupport.h"

namespace {

using camera_test::ExpectMatrixNear;
using camera_test::ExpectVecNear;
using camera_test::Rows;
using camera_test::SizedDevice;

qzCamera OrthographicCamera() {
    qzCamera camera;
    Matrix4::Orthographic(camera.projection, 30.0f, 16.875f, 1.0f, 200.0f);
    Matrix4::Translation(camera.view, 1.0f, 2.0f, 100.0f);
    return camera;
}

// 90 degrees both ways, depth 1..101, seen from the origin along +z.
qzCamera PerspectiveCamera() {
    qzCamera camera;
    Matrix4::Perspective(camera.projection, 1.0f, 1.0f, 1.0f, 101.0f);
    camera.nearDistance = 1.0f;
    camera.farDistance = 101.0f;
    return camera;
}

TEST(qzCamera, StartsWithIdentityMatrices) {
    const qzCamera camera;
    Matrix4 identity;
    identity.SetIdentity();
    ExpectMatrixNear(camera.projection, identity, 0.0f);
    ExpectMatrixNear(camera.view, identity, 0.0f);
    ExpectMatrixNear(camera.viewProjection, identity, 0.0f);
    ExpectMatrixNear(camera.extra, identity, 0.0f);
    EXPECT_TRUE(camera.IsOrthographic());
    EXPECT_FALSE(PerspectiveCamera().IsOrthographic());
}

TEST(qzCamera, UpdateMatricesPullsByMostOfHalfAPixel) {
    qzCamera camera = OrthographicCamera();
    camera.UpdateMatrices(1000, 500);
    const Matrix4 expected = Rows({{2.0f / 30.0f, 0, 0, 2.0f / 30.0f - 0.00049f},
                                   {0, 2.0f / 16.875f, 0, 4.0f / 16.875f - 0.00098f},
                                   {0, 0, 1.0f / 199.0f, 99.0f / 199.0f},
                                   {0, 0, 0, 1}});
    ExpectMatrixNear(camera.viewProjection, expected, 1e-7f);
    // The frustum follows the view-projection: the view moves the world by (1, 2), so x runs -16..14.
    EXPECT_NEAR(camera.frustum.planes[qzFrustum::kLeft].d, 16.0f - 0.00049f * 15.0f, 1e-4f);
    EXPECT_TRUE(camera.frustum.ContainsSphere({-15.9f, 0.0f, 0.0f}, 0.0f));
    EXPECT_FALSE(camera.frustum.ContainsSphere({14.1f, 0.0f, 0.0f}, 0.0f));

    // The projection itself is left as it was.
    EXPECT_EQ(camera.projection.m[0][3], 0.0f);
    // No window size, no pull.
    camera.UpdateMatrices(0, 0);
    EXPECT_NEAR(camera.viewProjection.m[0][3], 2.0f / 30.0f, 1e-7f);
}

TEST(qzCamera, UpdateMatricesUsesTheDeviceWindow) {
    qzCamera camera = OrthographicCamera();
    {
        SizedDevice device(1920, 1080, 490, 245);
        camera.UpdateMatrices();
        EXPECT_NEAR(camera.viewProjection.m[0][3], 2.0f / 30.0f - 0.001f, 1e-7f);
        EXPECT_NEAR(camera.viewProjection.m[1][3], 4.0f / 16.875f - 0.002f, 1e-7f);
    }
    // Before there is a device: the 1920 x 1080 reference.
    camera.UpdateMatrices();
    EXPECT_NEAR(camera.viewProjection.m[0][3], 2.0f / 30.0f - 0.49f / 1920.0f, 1e-7f);
}

TEST(qzCamera, DepthBiasedProjectionMovesOnlyTheDepth) {
    qzCamera camera = PerspectiveCamera();
    Matrix4::Translation(camera.view, 0.0f, 0.0f, 5.0f); // the world sits 5 units further in
    const Vec3 position = {0.0f, 0.0f, 5.0f};            // 10 units ahead in view space
    const Matrix4 biased = camera.DepthBiasedProjection(5.0f, position);

    const Vec3 inView = camera.view.TransformPoint(position);
    const Vec3 plain = camera.projection.TransformPoint(inView);
    const Vec3 moved = biased.TransformPoint(inView);
    // The depth is that of a point 15 units ahead; everything but [2][2] is untouched.
    EXPECT_NEAR(moved.z, camera.projection.TransformPoint({0.0f, 0.0f, 15.0f}).z, 1e-6f);
    EXPECT_GT(moved.z, plain.z);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (r != 2 || c != 2) {
                EXPECT_EQ(biased.m[r][c], camera.projection.m[r][c]);
            }
    // [2][2] - 5 / (15 x 10) x [2][3]
    EXPECT_NEAR(biased.m[2][2], 1.01f - 5.0f / 150.0f * -1.01f, 1e-6f);

    // At the eye there is no distance to move.
    ExpectMatrixNear(camera.DepthBiasedProjection(5.0f, {0.0f, 0.0f, -5.0f}), camera.projection, 0.0f);
    // Nor where the bias cancels the distance.
    ExpectMatrixNear(camera.DepthBiasedProjection(-10.0f, position), camera.projection, 0.0f);
}

TEST(qzCamera, DepthBiasedViewProjectionKeepsTheScreenPosition) {
    qzCamera camera = PerspectiveCamera();
    Matrix4::Translation(camera.view, 0.0f, 0.0f, 5.0f);
    Matrix4 plain;
    Matrix4::Multiply(plain, camera.projection, camera.view);
    const Matrix4 biased = camera.DepthBiasedViewProjection(-4.0f, {0.0f, 0.0f, 15.0f}); // 20 ahead
    const Vec3 a = plain.TransformPoint({0.0f, 0.0f, 15.0f});
    const Vec3 b = biased.TransformPoint({0.0f, 0.0f, 15.0f});
    EXPECT_NEAR(b.z, camera.projection.TransformPoint({0.0f, 0.0f, 16.0f}).z, 1e-6f);
    EXPECT_LT(b.z, a.z);
    // Off the axis at the same depth the screen position is the same.
    const Vec3 side = {3.0f, -2.0f, 15.0f};
    EXPECT_NEAR(biased.TransformPoint(side).x, plain.TransformPoint(side).x, 1e-6f);
    EXPECT_NEAR(biased.TransformPoint(side).y, plain.TransformPoint(side).y, 1e-6f);
}

TEST(qzCamera, ScreenSizeFromTheDevice) {
    ExpectVecNear(ScreenSize(), {1920.0f, 1080.0f, 0.0f});
    {
        SizedDevice device(1280, 720, 640, 360);
        ExpectVecNear(ScreenSize(), {1280.0f, 720.0f, 0.0f});
        ExpectVecNear(ScreenToWorld(1.0f, 1.0f, 0.5f), {10.0f, -5.625f, 0.0f});
    }
    {
        // A device without a back buffer yet.
        SizedDevice device(0, 0, 0, 0);
        ExpectVecNear(ScreenSize(), {1920.0f, 1080.0f, 0.0f});
    }
    // The reference screen spans 30 x 16.875 units; screen y runs down, world y up.
    ExpectVecNear(ScreenToWorld(1.0f, 1.0f, 0.0f), {15.0f, -8.4375f, 0.0f});
    ExpectVecNear(ScreenToWorld(-0.5f, -0.5f, 0.0f), {-7.5f, 4.21875f, 0.0f});
}

TEST(qzCamera, MouseToWorldCorrectsForLetterboxing) {
    struct Case {
        float pointerX, pointerY; // -1..1 over the window, (-1, 1) top left
        float windowWidth, windowHeight;
        Vec3 world;
    };
    const Case cases[] = {
        // The back buffer's aspect: no correction.
        {1.0f, 1.0f, 960.0f, 540.0f, {15.0f, 8.4375f, 0.0f}},
        {-0.5f, -0.5f, 960.0f, 540.0f, {-7.5f, -4.21875f, 0.0f}},
        // Wider: the picture takes 960 of 2000 pixels, x is scaled by 2000 / 960 and clamped.
        {0.24f, 0.5f, 2000.0f, 540.0f, {7.5f, 4.21875f, 0.0f}},
        {0.9f, 0.0f, 2000.0f, 540.0f, {15.0f, 0.0f, 0.0f}},
        {-0.9f, 0.0f, 2000.0f, 540.0f, {-15.0f, 0.0f, 0.0f}},
        // Taller: the picture takes 540 of 1080 rows, y is doubled and clamped.
        {0.0f, 0.25f, 960.0f, 1080.0f, {0.0f, 4.21875f, 0.0f}},
        {0.5f, -0.8f, 960.0f, 1080.0f, {7.5f, -8.4375f, 0.0f}},
        // No window size: taken as it is.
        {0.5f, 0.5f, 0.0f, 0.0f, {7.5f, 4.21875f, 0.0f}},
    };
    for (const Case& k : cases) {
        const Vec3 world =
            MouseToWorld(k.pointerX, k.pointerY, k.windowWidth, k.windowHeight, 1920.0f, 1080.0f);
        ExpectVecNear(world, k.world);
    }
}

TEST(qzCamera, ViewConeOfAPerspectiveCamera) {
    qzCamera camera;
    Matrix4::Perspective(camera.projection, 1.0f / std::tan(0.39269908f), 16.0f / 9.0f, 1.0f, 100.0f);
    camera.eye = {1.0f, 2.0f, 3.0f};
    camera.look = {0.0f, 0.0f, 2.0f};
    ViewCone cone;
    ViewCone::Build(camera, 1.25f, 10.0f, &cone);
    // Half angle: sqrt((pi/8)^2 + (pi/8 x 16/9)^2) x 1.25 = 1.0012496 rad.
    const float sine = 0.84214547f;
    ExpectVecNear(cone.axis, {0.0f, 0.0f, 1.0f});
    ExpectVecNear(cone.axisOverSine, {0.0f, 0.0f, 1.0f / sine});
    ExpectVecNear(cone.apex, {1.0f, 2.0f, 3.0f - 10.0f / sine}, 1e-4f);
    EXPECT_NEAR(cone.cosine, 0.53925041f, 1e-5f);
}

TEST(qzCamera, ViewConeOfAnOrthographicCameraIsLeftAlone) {
    const qzCamera camera = OrthographicCamera();
    ViewCone cone;
    cone.apex = {7.0f, 8.0f, 9.0f};
    cone.cosine = 0.25f;
    ViewCone::Build(camera, 1.25f, 10.0f, &cone);
    ExpectVecNear(cone.apex, {7.0f, 8.0f, 9.0f}, 0.0f);
    EXPECT_EQ(cone.cosine, 0.25f);
}

} // namespace
