/*
 * Builds an orthographic view and projection from position, zoom and back-buffer size;
 * viewProjection and the frustum still need UpdateMatrices afterwards.
 */
#include "engine/render/qzDefaultCamera.h"

qzDefaultCamera::qzDefaultCamera() {
    Init();
}

qzDefaultCamera& qzDefaultCamera::Get() {
    static qzDefaultCamera camera;
    return camera;
}

void qzDefaultCamera::Init() {
    position = {};
    zoom = 1.0f;
    nearDistance = kNear;
    farDistance = kFar;
    Build(ScreenSize());
}

void qzDefaultCamera::Update(float) {
    const Vec3 screen = ScreenSize();
    if (position == m_builtPosition && zoom == m_builtZoom && screen == m_builtScreen) return;
    Build(screen);
    m_builtPosition = position;
    m_builtZoom = zoom;
    m_builtScreen = screen;
}

// With the eye 100 units back, near 1 and far 200 cover z from position.z - 99 to position.z +
// 100. At 1920 x 1080 zoom 1 spans 30 x 16.875 units, zoom 2 twice that.
void qzDefaultCamera::Build(const Vec3& screen) {
    eye = position - Vec3{0.0f, 0.0f, kEyeDistance};
    look = {0.0f, 0.0f, 1.0f};
    Matrix4::LookAt(view, eye, position, kWorldUp);
    Matrix4::Orthographic(projection, screen.x / kPixelsPerUnit * zoom, screen.y / kPixelsPerUnit * zoom,
                          nearDistance, farDistance);
}
