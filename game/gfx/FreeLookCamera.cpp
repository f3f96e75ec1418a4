/*
 * Turns stick input into an orientation and a distance, then places the eye that far behind the
 * orbit centre along the view direction.
 */
#include "game/gfx/FreeLookCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/input/qzInputMap.h"

namespace {

constexpr float kAspect = 1.7777778f;

// Turns q by a rotation of half-angle h about a unit axis.
Quat TurnBy(const Quat& q, const Vec3& axis, float h) {
    const float s = std::sin(h);
    // Normalising each time keeps rounding errors from building up over the frames.
    return Quat::Multiply(Quat{axis.x * s, axis.y * s, axis.z * s, std::cos(h)}, q).Normalised();
}

} // namespace

FreeLookCamera::FreeLookCamera() {
    nearDistance = kNear;
    farDistance = kFar;
    Matrix4::Perspective(projection, 1.0f / std::tan(0.25f), kAspect, kNear, kFar);
}

void FreeLookCamera::Update(float step) {
    if (m_input) {
        const float* left = m_input->LeftStick();
        const float* right = m_input->RightStick();
        // The lower limit keeps the eye off the centre, where the view would have no direction.
        distance = std::clamp(distance - right[1] * step * kZoomRate, kMinDistance, kMaxDistance);
        orientation = TurnBy(orientation, kWorldUp, 0.5f * left[0] * step);
        orientation = TurnBy(orientation, kAxisX, -0.5f * left[1] * step);
        // Here h is not halved: a full deflection for 0.5 rolls by 1 radian, while the turns above
        // give 0.5.
        orientation = TurnBy(orientation, {0.0f, 0.0f, 1.0f}, left[2] * step);
        orientation = TurnBy(orientation, {0.0f, 0.0f, 1.0f}, -right[2] * step);
    }
    look = orientation.Rotate({0.0f, 0.0f, 1.0f});
    eye = orbitCentre - look * distance;
    Matrix4::LookAt(view, eye, orbitCentre, orientation.Rotate(kWorldUp));
}
