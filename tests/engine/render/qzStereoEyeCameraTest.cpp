/*
 * Checks how a stereo eye camera derives its projection and view from a source camera and the
 * head-mounted display's description. The description is global: the fixture installs a
 * round-numbered one before each test and puts the built-in one back afterwards. The tests set up
 * a source, build eye cameras on it and call Update, then compare the results with matrices worked
 * out by hand. Eye 0 is the left eye and eye 1 the right, with shifts and offsets of opposite
 * sign.
 */
#include "engine/render/qzStereoEyeCamera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/render/CameraTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using camera_test::ExpectMatrixNear;
using camera_test::ExpectVecNear;
using camera_test::Rows;

// A display with round numbers: each eye's half is square (2000 / 2 by 1000 pixels), a 90-degree
// vertical field (half height 1 at distance 1), lens shift (4 / 4 - 1 / 2) x 4 / 4 = 0.5, eyes 2 apart.
HmdDescription RoundDisplay() {
    HmdDescription d;
    d.horizontalResolution = 2000;
    d.verticalResolution = 1000;
    d.horizontalScreenSize = 4.0f;
    d.verticalScreenSize = 2.0f;
    d.eyeToScreenDistance = 1.0f;
    d.lensSeparation = 1.0f;
    d.interpupillaryDistance = 2.0f;
    return d;
}

class qzStereoEyeCameraTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SetHmdDescription(RoundDisplay())); }
    void TearDown() override { SetHmdDescription(HmdDescription::BuiltIn()); }
};

TEST_F(qzStereoEyeCameraTest, PerspectiveSourceEyesShiftTurnAndConverge) {
    qzCamera source;
    Matrix4::Perspective(source.projection, 0.5f, 2.0f, 1.0f, 101.0f); // replaced by the display's field
    // Near and far are what the eye keeps from the source's lens: 101 / (101 - 1) = 1.01 and -1.01
    // in the depth row expected below.
    source.nearDistance = 1.0f;
    source.farDistance = 101.0f;
    source.eye = {0.0f, 0.0f, -7.0f};

    struct Case {
        uint8_t eye;
        float shift, offset;
    };
    const Case cases[] = {{0, 0.5f, 1.0f}, {1, -0.5f, -1.0f}};
    for (const Case& k : cases) {
        qzStereoEyeCamera camera(k.eye, &source);
        camera.Update(1.0f / 60.0f);
        EXPECT_EQ(camera.ProjectionShift(), k.shift);
        // The offset moves the view, not the eye: half of the separation of 2, positive for the
        // left eye because the world shifts right as the eye goes left.
        ExpectVecNear(camera.EyeOffset(), {k.offset, 0.0f, 0.0f});
        // translation (shift, 0, 0) x the display's perspective: the shift lands in [0][2].
        ExpectMatrixNear(camera.projection,
                         Rows({{1, 0, k.shift, 0}, {0, 1, 0, 0}, {0, 0, 1.01f, -1.01f}, {0, 0, 1, 0}}));

        // Each eye sits half the separation to its side and turns so that 100 units ahead of the
        // source lies straight ahead of it.
        const float angle = std::atan2(1.0f, 100.0f);
        const float turn = k.eye ? angle : -angle;
        const Matrix4 expectedView = Rows({{std::cos(turn), 0, std::sin(turn), k.offset},
                                           {0, 1, 0, 0},
                                           {-std::sin(turn), 0, std::cos(turn), 0},
                                           {0, 0, 0, 1}});
        ExpectMatrixNear(camera.view, expectedView);
        // The tolerance has to cover the turn itself: 100 x sin(atan(1 / 100)) is 0.99995, which
        // leaves about 0.00005 of the offset of 1.
        EXPECT_NEAR(camera.view.TransformPoint({0.0f, 0.0f, 100.0f}).x, 0.0f, 1e-4f);
        // The left eye sits left of the source's eye, so that point appears to its right.
        EXPECT_EQ(camera.view.TransformPoint({}).x, k.offset);
        // The offset and the turn go into the view matrix alone; the eye position stays the
        // source's.
        ExpectVecNear(camera.eye, source.eye);
        EXPECT_EQ(camera.farDistance, 101.0f);
    }
}

TEST_F(qzStereoEyeCameraTest, OrthographicSourceEyesTakeHalfTheWidth) {
    qzCamera source;
    Matrix4::Orthographic(source.projection, 30.0f, 16.875f, 1.0f, 200.0f);
    Matrix4::Translation(source.view, 0.0f, 0.0f, 100.0f);
    source.nearDistance = 1.0f;
    source.farDistance = 200.0f;
    for (uint8_t eye : {uint8_t(0), uint8_t(1)}) {
        qzStereoEyeCamera camera(eye, &source);
        camera.Update(0.0f);
        // An orthographic projection keeps w at 1, so the shift shows up in [0][3] and not in
        // [0][2] as with a perspective one.
        const float shift = eye ? -0.5f : 0.5f;
        // Orthographic over 1 / (2 / 30) = 15 by 2 / (2 / 16.875) = 16.875 units.
        ExpectMatrixNear(camera.projection,
                         Rows({{2.0f / 15.0f, 0, 0, shift},
                               {0, 2.0f / 16.875f, 0, 0},
                               {0, 0, 1.0f / 199.0f, -1.0f / 199.0f},
                               {0, 0, 0, 1}}),
                         1e-6f);
        // No turn: the source's view moved sideways.
        ExpectMatrixNear(camera.view,
                         Rows({{1, 0, 0, eye ? -1.0f : 1.0f}, {0, 1, 0, 0}, {0, 0, 1, 100}, {0, 0, 0, 1}}));
        EXPECT_TRUE(camera.IsOrthographic());
    }
}

TEST_F(qzStereoEyeCameraTest, DescriptionWithoutSizesIsRefused) {
    LogCapture log;
    HmdDescription broken = RoundDisplay();
    broken.eyeToScreenDistance = 0.0f;
    EXPECT_FALSE(SetHmdDescription(broken));
    EXPECT_TRUE(log.Contains("SetHmdDescription"));
    // A refused description leaves the one in force untouched, here the round display with its
    // distance of 1.
    EXPECT_EQ(GetHmdDescription().eyeToScreenDistance, 1.0f);
    EXPECT_FALSE(SetHmdDescription(HmdDescription{}));
    EXPECT_TRUE(HmdDescription::BuiltIn().IsUsable());
}

TEST_F(qzStereoEyeCameraTest, BuiltInDisplayGivesFiniteEyes) {
    ASSERT_TRUE(SetHmdDescription(HmdDescription::BuiltIn()));
    qzCamera source;
    Matrix4::Perspective(source.projection, 1.0f, 1.0f, 0.1f, 1000.0f);
    source.nearDistance = 0.1f;
    source.farDistance = 1000.0f;
    qzStereoEyeCamera left(0, &source), right(1, &source);
    left.Update(0.0f);
    right.Update(0.0f);
    // (0.14976 / 4 - 0.0635 / 2) x 4 / 0.14976
    EXPECT_NEAR(left.ProjectionShift(), 0.1519765f, 1e-5f);
    EXPECT_NEAR(right.ProjectionShift(), -0.1519765f, 1e-5f);
    // Half of the built-in eye separation of 0.064, with opposite signs for the two eyes.
    EXPECT_NEAR(left.EyeOffset().x, 0.032f, 1e-7f);
    EXPECT_NEAR(right.EyeOffset().x, -0.032f, 1e-7f);
    // A division by zero in the display's sizes would show up here as an infinity or NaN in some
    // element.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(left.projection.m[r][c]));
}

} // namespace
