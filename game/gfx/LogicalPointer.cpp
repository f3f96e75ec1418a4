#include "game/gfx/LogicalPointer.h"

#include <algorithm>
#include <cmath>

#include "engine/app/DisplaySettings.h"
#include "engine/render/qzCamera.h"
#include "engine/ui/qzUIInput.h"
#include "game/gfx/Layer2DState.h"
#include "game/gfx/SpriteBatchRenderer.h"

namespace {

// Far enough off the screen for any click area, small enough for an int32.
constexpr float kFarthest = 1.0e6f;

} // namespace

bool LogicalFromPointer(const qzCamera& camera, const Vec3& pointer, float backBufferWidth,
                        float backBufferHeight, float stretch, LogicalPoint* out) {
    if (!(backBufferWidth > 0.0f && backBufferHeight > 0.0f && stretch != 0.0f)) return false;
    // The pointer in clip space, -1..1 over the back buffer.
    const float nx = pointer.x * qzCamera::kPixelsPerUnit * 2.0f / backBufferWidth;
    const float ny = pointer.y * qzCamera::kPixelsPerUnit * 2.0f / backBufferHeight;
    // The current matrices, not the view-projection of the last recorded frame.
    Matrix4 m;
    Matrix4::Multiply(m, camera.projection, camera.ViewMatrix());
    // The mapped point (sx, sy, 0, 1) projects onto (nx, ny): row0 - nx row3 and row1 - ny row3 vanish
    // on it, two linear equations (this holds in perspective too).
    const float a11 = m.m[0][0] - nx * m.m[3][0], a12 = m.m[0][1] - nx * m.m[3][1];
    const float a21 = m.m[1][0] - ny * m.m[3][0], a22 = m.m[1][1] - ny * m.m[3][1];
    const float b1 = nx * m.m[3][3] - m.m[0][3], b2 = ny * m.m[3][3] - m.m[1][3];
    const float det = a11 * a22 - a12 * a21;
    if (!std::isfinite(det) || std::fabs(det) < 1.0e-12f) return false;
    const float sx = (b1 * a22 - a12 * b2) / det;
    const float sy = (a11 * b2 - a21 * b1) / det;
    if (!std::isfinite(sx) || !std::isfinite(sy)) return false;
    out->x = sx / stretch + SpriteBatchRenderer::kScreenWidth * 0.5f;
    out->y = SpriteBatchRenderer::kScreenHeight * 0.5f - sy;
    return true;
}

void TakeLogicalPointer(const qzUIInputFrame& input, const qzCamera& camera) {
    Layer2DState::Pointer& state = Layer2DState::Get().pointer;
    const float stretch = DisplaySettings::Get().displayMode == SpriteBatchRenderer::kStretchDisplayMode
                              ? SpriteBatchRenderer::kStretchFactor
                              : 1.0f;
    LogicalPoint point;
    if (!LogicalFromPointer(camera, input.pointer, input.backBufferWidth, input.backBufferHeight, stretch,
                            &point)) {
        state.pressed = 0;
        return;
    }
    state.x = int32_t(std::floor(std::clamp(point.x, -kFarthest, kFarthest)));
    state.y = int32_t(std::floor(std::clamp(point.y, -kFarthest, kFarthest)));
    state.pressed = input.leftPressed ? 1 : 0;
}
