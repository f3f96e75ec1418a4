// The orthographic screen camera of every layer that has no camera of its own, and the main camera the
// engine updates once per frame: it looks along +z from 100 units in front of its position and spans
// the back buffer at 64 pixels a unit, times its zoom.
#pragma once

#include "engine/render/qzCamera.h"

class qzDefaultCamera : public qzCamera {
public:
    static constexpr float kEyeDistance = 100.0f;
    static constexpr float kNear = 1.0f;
    static constexpr float kFar = 200.0f;

    qzDefaultCamera();

    // The one instance.
    static qzDefaultCamera& Get();

    // Position at the origin, zoom 1, matrices over the back buffer (1920 x 1080 before a device exists).
    void Init();
    // Rebuilds the matrices when the position, the zoom or the back-buffer size changed since the last
    // build; otherwise does nothing.
    void Update(float step) override;

    Vec3 position;
    float zoom = 1.0f;

private:
    void Build(const Vec3& screen);

    Vec3 m_builtPosition;
    float m_builtZoom = 1.0f;
    Vec3 m_builtScreen = {-1.0f, -1.0f, -1.0f}; // never a real size: the first update builds
};
