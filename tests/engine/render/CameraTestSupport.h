// Comparisons shared by the camera tests, and a render device that only reports sizes.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/qzMath.h"
#include "engine/render/qzRenderDevice.h"

namespace camera_test {

inline void ExpectVecNear(const Vec3& a, const Vec3& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Components are compared one by one, so q and -q fail here although they stand for the same
// rotation; an expected value must carry the sign the code produces.
inline void ExpectQuatNear(const Quat& a, const Quat& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

inline void ExpectMatrixNear(const Matrix4& m, const Matrix4& expected, float tolerance = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.m[r][c], expected.m[r][c], tolerance) << "[" << r << "][" << c << "]";
}

// The array reference makes the compiler insist on four rows of four. Values are taken row first,
// so a translation belongs in the last entry of the first three rows.
inline Matrix4 Rows(const float (&rows)[4][4]) {
    Matrix4 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = rows[r][c];
    return m;
}

// A published render device that was never created: it only reports its sizes.
class SizedDevice {
public:
    SizedDevice(uint32_t backWidth, uint32_t backHeight, uint32_t windowWidth, uint32_t windowHeight) {
        device.backBufferWidth = backWidth;
        device.backBufferHeight = backHeight;
        device.windowWidth = windowWidth;
        device.windowHeight = windowHeight;
        // Publishing comes last so that the sizes are already set once the device can be reached.
        device.Publish();
    }
    ~SizedDevice() { device.Unpublish(); }
    // A copy would publish nothing itself, yet its destructor would call Unpublish a second time.
    SizedDevice(const SizedDevice&) = delete;
    SizedDevice& operator=(const SizedDevice&) = delete;

    qzRenderDevice device;
};

} // namespace camera_test
