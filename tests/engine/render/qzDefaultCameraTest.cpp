/*
 * Checks how the default camera derives its orthographic projection and its view from position,
 * zoom and screen size. Construction and Init build the matrices at once, while later changes to
 * the public fields take effect in Update, which rebuilds when an input differs from the last
 * build. The tests plant 99 in the projection to tell a rebuild from a skipped one.
 */
#include "engine/render/qzDefaultCamera.h"

#include <gtest/gtest.h>

#include "tests/engine/render/CameraTestSupport.h"

namespace {

using camera_test::ExpectMatrixNear;
using camera_test::ExpectVecNear;
using camera_test::Rows;
using camera_test::SizedDevice;

TEST(qzDefaultCamera, SpansTheReferenceScreenAtZoomOne) {
    const qzDefaultCamera camera;
    // 1920 x 1080 pixels at 64 a unit: 30 x 16.875 units, depth 1..200, looking from 100 units before.
    ExpectMatrixNear(camera.projection,
                     Rows({{2.0f / 30.0f, 0, 0, 0},
                           {0, 2.0f / 16.875f, 0, 0},
                           {0, 0, 1.0f / 199.0f, -1.0f / 199.0f},
                           {0, 0, 0, 1}}),
                     1e-7f);
    ExpectMatrixNear(camera.view, Rows({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 100}, {0, 0, 0, 1}}), 0.0f);
    ExpectVecNear(camera.eye, {0.0f, 0.0f, -100.0f});
    EXPECT_EQ(camera.nearDistance, 1.0f);
    EXPECT_EQ(camera.farDistance, 200.0f);
    EXPECT_EQ(camera.zoom, 1.0f);
    EXPECT_TRUE(camera.IsOrthographic());
    // The corners of the screen at the position's depth land on the clip volume's.
    Matrix4 vp;
    Matrix4::Multiply(vp, camera.projection, camera.view);
    // The point lies 100 units ahead of the eye, so its depth is (100 - 1) / 199.
    ExpectVecNear(vp.TransformPoint({15.0f, 8.4375f, 0.0f}), {1.0f, 1.0f, 99.0f / 199.0f});
}

TEST(qzDefaultCamera, RebuildsOnlyWhenItsInputsChange) {
    qzDefaultCamera camera;
    camera.Update(1.0f / 60.0f); // the first update always builds
    camera.projection.m[0][0] = 99.0f;
    camera.Update(1.0f / 60.0f);
    EXPECT_EQ(camera.projection.m[0][0], 99.0f) << "nothing changed, nothing rebuilt";

    camera.zoom = 2.0f;
    camera.Update(1.0f / 60.0f);
    // Zoom multiplies the visible extent, so a larger zoom shows more of the world: 30 x 2 = 60
    // units wide and 16.875 x 2 = 33.75 high.
    EXPECT_NEAR(camera.projection.m[0][0], 2.0f / 60.0f, 1e-7f);
    EXPECT_NEAR(camera.projection.m[1][1], 2.0f / 33.75f, 1e-7f);

    camera.position = {5.0f, -3.0f, 0.0f};
    camera.Update(1.0f / 60.0f);
    ExpectMatrixNear(camera.view, Rows({{1, 0, 0, -5}, {0, 1, 0, 3}, {0, 0, 1, 100}, {0, 0, 0, 1}}), 0.0f);
    ExpectVecNear(camera.eye, {5.0f, -3.0f, -100.0f});

    camera.projection.m[0][0] = 99.0f;
    {
        // Position and zoom stay as they were, so the new screen size alone must trigger the
        // rebuild: 1280 / 64 = 20 units, times zoom 2 is 40.
        SizedDevice device(1280, 720, 1280, 720);
        camera.Update(1.0f / 60.0f);
        EXPECT_NEAR(camera.projection.m[0][0], 2.0f / 40.0f, 1e-7f) << "20 units wide, zoom 2";
    }
}

TEST(qzDefaultCamera, InitRestoresTheOriginAndZoomOne) {
    qzDefaultCamera camera;
    camera.position = {4.0f, 4.0f, 4.0f};
    camera.zoom = 3.0f;
    camera.Update(0.0f);
    // No Update follows, so Init itself must rebuild both matrices.
    camera.Init();
    EXPECT_EQ(camera.position, Vec3{});
    EXPECT_EQ(camera.zoom, 1.0f);
    EXPECT_NEAR(camera.projection.m[0][0], 2.0f / 30.0f, 1e-7f);
    EXPECT_EQ(camera.view.m[0][3], 0.0f);
}

} // namespace
