#include "game/gfx/LogicalPointer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/qzCamera.h"

namespace {

constexpr float kStretch = 1.7778f;

// Where the 2-D frame draws a logical point, as a pointer in back-buffer world units: the screen mapping
// (x - 128, 96 - y, x stretched), the camera's projection and view, then clip space over the back
// buffer.
Vec3 PointerOver(const qzCamera& camera, float x, float y, float stretch, float width, float height) {
    Matrix4 m;
    Matrix4::Multiply(m, camera.projection, camera.view);
    const float v[4] = {(x - 128.0f) * stretch, 96.0f - y, 0.0f, 1.0f};
    float clip[4] = {};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) clip[r] += m.m[r][c] * v[c];
    return {clip[0] / clip[3] * width * 0.5f / qzCamera::kPixelsPerUnit,
            clip[1] / clip[3] * height * 0.5f / qzCamera::kPixelsPerUnit, 0.0f};
}

// An orthographic camera over a back buffer of width x height pixels, showing rows logical rows,
// looking along +z from eye (x, y).
qzCamera OrthoCamera(float width, float height, float rows, float eyeX, float eyeY) {
    qzCamera camera;
    Matrix4::Orthographic(camera.projection, rows * width / height, rows, 1.0f, 1000.0f);
    Matrix4::LookAt(camera.view, {eyeX, eyeY, -100.0f}, {eyeX, eyeY, 0.0f}, kWorldUp);
    return camera;
}

// The point the frame draws at a place on the back buffer is the point a pointer there gives back,
// whatever the camera's shape, place and the stretch.
TEST(LogicalPointerTest, PointerOverADrawnPointGivesThatPointBack) {
    struct CameraCase {
        const char* name;
        float width, height;
        qzCamera camera;
    };
    qzCamera perspective;
    Matrix4::Perspective(perspective.projection, 1.0f / std::tan(0.3927f), 16.0f / 9.0f, 1.0f, 1000.0f);
    Matrix4::LookAt(perspective.view, {10.0f, -5.0f, -300.0f}, {10.0f, -5.0f, 0.0f}, kWorldUp);
    const CameraCase cameras[] = {
        {"16:9, the screen's rows", 1920.0f, 1080.0f, OrthoCamera(1920.0f, 1080.0f, 191.0f, 0.0f, 0.0f)},
        {"4:3, zoomed out", 1024.0f, 768.0f, OrthoCamera(1024.0f, 768.0f, 287.0f, 0.0f, 0.0f)},
        {"5:4, shaken off centre", 1280.0f, 1024.0f, OrthoCamera(1280.0f, 1024.0f, 191.0f, 3.5f, -7.25f)},
        {"perspective", 1920.0f, 1080.0f, perspective},
    };
    const LogicalPoint points[] = {{128.0f, 96.0f}, {0.5f, 0.5f}, {255.5f, 191.5f}, {17.25f, 150.75f},
                                   {-30.0f, 40.0f}, {290.0f, -3.0f}};
    for (const CameraCase& c : cameras) {
        for (const float stretch : {1.0f, kStretch}) {
            for (const LogicalPoint& p : points) {
                SCOPED_TRACE(testing::Message() << c.name << ", stretch " << stretch << ", (" << p.x << ", "
                                                << p.y << ")");
                const Vec3 pointer = PointerOver(c.camera, p.x, p.y, stretch, c.width, c.height);
                LogicalPoint back;
                ASSERT_TRUE(LogicalFromPointer(c.camera, pointer, c.width, c.height, stretch, &back));
                EXPECT_NEAR(back.x, p.x, 0.01f);
                EXPECT_NEAR(back.y, p.y, 0.01f);
            }
        }
    }
}

// By hand: 191 rows over a 1080-pixel back buffer, the window's centre is the screen's centre, its
// edges 95.5 rows above and below and 95.5 x 16/9 columns beside it (fewer stretched).
TEST(LogicalPointerTest, WindowEdgesFallWhereTheRowsShownPutThem) {
    const qzCamera camera = OrthoCamera(1920.0f, 1080.0f, 191.0f, 0.0f, 0.0f);
    const float halfWidthUnits = 960.0f / qzCamera::kPixelsPerUnit;
    const float halfHeightUnits = 540.0f / qzCamera::kPixelsPerUnit;
    struct Case {
        Vec3 pointer;
        float stretch;
        float x, y;
    };
    const float halfColumns = 95.5f * 16.0f / 9.0f;
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, 1.0f, 128.0f, 96.0f},
        {{0.0f, halfHeightUnits, 0.0f}, 1.0f, 128.0f, 0.5f},
        {{0.0f, -halfHeightUnits, 0.0f}, 1.0f, 128.0f, 191.5f},
        {{-halfWidthUnits, 0.0f, 0.0f}, 1.0f, 128.0f - halfColumns, 96.0f},
        {{halfWidthUnits, 0.0f, 0.0f}, 1.0f, 128.0f + halfColumns, 96.0f},
        {{-halfWidthUnits, 0.0f, 0.0f}, kStretch, 128.0f - halfColumns / kStretch, 96.0f},
        {{halfWidthUnits, halfHeightUnits, 0.0f}, kStretch, 128.0f + halfColumns / kStretch, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.pointer.x << ", " << c.pointer.y << ") stretch " << c.stretch);
        LogicalPoint point;
        ASSERT_TRUE(LogicalFromPointer(camera, c.pointer, 1920.0f, 1080.0f, c.stretch, &point));
        EXPECT_NEAR(point.x, c.x, 0.01f);
        EXPECT_NEAR(point.y, c.y, 0.01f);
    }
}

TEST(LogicalPointerTest, NoPointWithoutABackBufferOrAnAreaToLandOn) {
    const qzCamera good = OrthoCamera(1920.0f, 1080.0f, 191.0f, 0.0f, 0.0f);
    qzCamera flat = good;
    flat.projection.m[0][0] = 0.0f; // every x lands on one column
    struct Case {
        const char* name;
        const qzCamera* camera;
        float width, height, stretch;
    };
    const Case cases[] = {
        {"no width", &good, 0.0f, 1080.0f, 1.0f},
        {"no height", &good, 1920.0f, 0.0f, 1.0f},
        {"no stretch", &good, 1920.0f, 1080.0f, 0.0f},
        {"flat projection", &flat, 1920.0f, 1080.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogicalPoint point{-1.0f, -2.0f};
        EXPECT_FALSE(LogicalFromPointer(*c.camera, {1.0f, 1.0f, 0.0f}, c.width, c.height, c.stretch, &point));
        EXPECT_EQ(point.x, -1.0f);
        EXPECT_EQ(point.y, -2.0f);
    }
}

} // namespace
