/*
 * Derives a trailing view from the follow node's world transform. Each Update measures the node's
 * motion since the last one, eases the orientation towards the node's turned rotation, and
 * rebuilds eye, view and projection from the result and the public fields.
 */
#include "game/gfx/Camera3D.h"

#include <cmath>

#include "engine/object/qzEntity.h"

namespace {

Quat AxisAngle(const Vec3& axis, float angle) {
    // A quaternion stores half the angle: passing 0.7853982 turns by 45 degrees.
    const float s = std::sin(angle * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

} // namespace

Camera3D::Camera3D() {
    nearDistance = kNear;
    farDistance = kFar;
    Matrix4::Perspective(projection, 1.0f / std::tan(kFieldOfView * 0.5f), kAspect, kNear, kFar);
}

void Camera3D::SetFollowNode(qzEntity* node) {
    m_follow = node;
    // Makes the next Update count the motion as zero, so switching nodes does not throw the camera
    // back.
    m_seenNode = false;
}

void Camera3D::Update(float step) {
    (void)step;
    if (!m_follow) return;
    Vec3 position, scale;
    Quat rotation;
    m_follow->GetWorldTransform(&position, &rotation, &scale);
    const Vec3 motion = m_seenNode ? position - m_lastNodePosition : kZeroVector;
    m_lastNodePosition = position;
    m_seenNode = true;

    // Look down on the node from behind and to one side.
    const Quat turned = Quat::Multiply(Quat::Multiply(rotation, AxisAngle(kWorldUp, kQuarterTurn)),
                                       AxisAngle(kAxisX, -kQuarterTurn));
    // Covers a twentieth of the remaining turn per call, whatever the step.
    QuatSlerp(orientation, turned, kTurnBlend, &orientation);

    const Vec3 forward = orientation.Rotate({0.0f, 0.0f, 1.0f});
    const Vec3 up = orientation.Rotate(kWorldUp);
    // Motion is per update: 2 units moved at distance 5 gives 11 back and 1.1 up.
    const float back = 3.0f * motion.Length() + distance;
    eye = position - forward * back + up * (back * 0.1f);
    look = forward;
    Matrix4::LookAt(view, eye, eye + forward, up);
    Matrix4::Perspective(projection, 1.0f / std::tan(fieldOfView * 0.5f), aspect, nearDistance, farDistance);
}
