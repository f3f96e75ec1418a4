/*
 * Turns a projection and a view into the matrices and the frustum that drawing and culling use,
 * and maps screen and pointer positions to world units. Projection and view are inputs: after
 * either changes, UpdateMatrices has to run before viewProjection and the frustum match them. The
 * cone and the coordinate helpers measure by the back buffer through ScreenSize, while
 * UpdateMatrices measures by the window.
 */
#include "engine/render/qzCamera.h"

#include <SDL2/SDL_video.h>

#include <algorithm>
#include <cmath>

#include "engine/core/qzEngineServices.h"
#include "engine/render/qzRenderDevice.h"

namespace {

constexpr float kReferenceWidth = 1920.0f;
constexpr float kReferenceHeight = 1080.0f;

} // namespace

qzCamera::qzCamera() {
    projection.SetIdentity();
    view.SetIdentity();
    viewProjection.SetIdentity();
    extra.SetIdentity();
}

void qzCamera::Update(float) {}

void qzCamera::UpdateMatrices(uint32_t windowWidth, uint32_t windowHeight) {
    Matrix4 pulled = projection;
    if (windowWidth > 0) pulled.m[0][3] -= kPixelOffset / float(windowWidth);
    if (windowHeight > 0) pulled.m[1][3] -= kPixelOffset / float(windowHeight);
    // The pull is made on a copy, so it does not add up from call to call. The view comes through
    // ViewMatrix() and not the field, so a derived camera's override counts here too.
    Matrix4::Multiply(viewProjection, pulled, ViewMatrix());
    frustum.FromMatrix(viewProjection);
}

void qzCamera::UpdateMatrices() {
    uint32_t width = uint32_t(kReferenceWidth), height = uint32_t(kReferenceHeight);
    if (const qzRenderDevice* device = qzRenderDevice::Instance()) {
        width = device->windowWidth;
        height = device->windowHeight;
    }
    UpdateMatrices(width, height);
}

Matrix4 qzCamera::DepthBiasedProjection(float bias, const Vec3& position) const {
    Matrix4 out = projection;
    const float d = ViewMatrix().TransformPoint(position).Length();
    const float denominator = (d + bias) * d;
    // At the eye, or where the bias cancels the distance, there is no depth to move.
    if (denominator == 0.0f) return out;
    // Perspective depth at distance z is m[2][2] + m[2][3] / z. With d 10 and bias 10 the factor
    // is 10 / 200 = 0.05, which takes m[2][3] / 10 to m[2][3] / 20, the depth of distance 20.
    out.m[2][2] -= bias / denominator * out.m[2][3];
    return out;
}

Matrix4 qzCamera::DepthBiasedViewProjection(float bias, const Vec3& position) const {
    Matrix4 out;
    Matrix4::Multiply(out, DepthBiasedProjection(bias, position), ViewMatrix());
    return out;
}

void ViewCone::Build(const qzCamera& camera, float widen, float pullBack, ViewCone* out) {
    if (camera.IsOrthographic()) return;
    const Vec3 screen = ScreenSize();
    const Vec3 axis = camera.look.Normalised();
    const float vertical = std::atan(1.0f / camera.projection.m[1][1]);
    const float horizontal = vertical * screen.x / screen.y;
    const float halfAngle = SqrtF(horizontal * horizontal + vertical * vertical) * widen;
    const float sine = std::sin(halfAngle);
    out->axis = axis;
    out->axisOverSine = axis * (1.0f / sine);
    // Moving the apex back by pullBack / sine shifts the cone's sides outwards by pullBack, so a
    // sphere of that radius touching the unmoved cone from outside has its centre on the moved
    // one.
    out->apex = camera.eye - out->axisOverSine * pullBack;
    out->cosine = std::cos(halfAngle);
}

Vec3 ScreenSize() {
    const qzRenderDevice* device = qzRenderDevice::Instance();
    // A device without a back buffer yet would give empty projections.
    if (device && device->backBufferWidth > 0 && device->backBufferHeight > 0)
        return {float(device->backBufferWidth), float(device->backBufferHeight), 0.0f};
    return {kReferenceWidth, kReferenceHeight, 0.0f};
}

// At 1920 x 1080 the point (1, 1), bottom right, lands at (15, -8.4375, 0).
Vec3 ScreenToWorld(float nx, float ny, float) {
    const Vec3 screen = ScreenSize();
    // World y runs up, the screen's down.
    return {nx * screen.x * 0.5f / qzCamera::kPixelsPerUnit, -ny * screen.y * 0.5f / qzCamera::kPixelsPerUnit,
            0.0f};
}

Vec3 MouseToWorld(float pointerX, float pointerY, float windowWidth, float windowHeight,
                  float backBufferWidth, float backBufferHeight) {
    float x = pointerX;
    float y = -pointerY;
    if (windowWidth > 0.0f && windowHeight > 0.0f && backBufferWidth > 0.0f && backBufferHeight > 0.0f) {
        const float aspect = backBufferWidth / backBufferHeight;
        // A 2560 x 1080 window around a 1920 x 1080 picture has bars over a quarter of its width:
        // pointer x 0.6 becomes 0.6 / 0.75 = 0.8, which is 12 world units, and beyond 0.75 it
        // stays at the edge.
        if (windowWidth > aspect * windowHeight) {
            // Bars left and right: x spans only the picture's part of the window.
            x = std::clamp(x / (1.0f - (windowWidth - aspect * windowHeight) / windowWidth), -1.0f, 1.0f);
        } else if (windowHeight > windowWidth / aspect) {
            y = std::clamp(y / (1.0f - (windowHeight - windowWidth / aspect) / windowHeight), -1.0f, 1.0f);
        }
    }
    return {x * backBufferWidth * 0.5f / qzCamera::kPixelsPerUnit,
            -y * backBufferHeight * 0.5f / qzCamera::kPixelsPerUnit, 0.0f};
}

Vec3 MouseToWorld() {
    float pointerX = 0.0f, pointerY = 0.0f;
    qzEngineServices::PointerPosition(&pointerX, &pointerY);
    int windowWidth = 0, windowHeight = 0;
    if (SDL_Window* window = qzEngineServices::MainWindow())
        SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    // No window, or one without a size, falls back on the device's window size. Without a device
    // the sizes stay 0, and the call below skips the letterbox correction.
    if (windowWidth <= 0 || windowHeight <= 0) {
        if (const qzRenderDevice* device = qzRenderDevice::Instance()) {
            windowWidth = int(device->windowWidth);
            windowHeight = int(device->windowHeight);
        }
    }
    const Vec3 screen = ScreenSize();
    return MouseToWorld(pointerX, pointerY, float(windowWidth), float(windowHeight), screen.x, screen.y);
}
