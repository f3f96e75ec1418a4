/*
 * Each Update takes the last frame's shake off the point looked at, eases it towards the target
 * while a move runs, adds the new shake and rebuilds the matrices. StartMoveFrom sets progress to
 * 0 and Update carries it to 1, after which the eased point is left alone until another move or a
 * snap. Init comes first, as it sets the curve, the lens and a zero shake.
 */
#include "game/gfx/GameViewCamera.h"

#include <algorithm>
#include <cmath>

void GameViewCamera::Init() {
    easing = qzEasingCurve{};
    easing.type = kEasingCurve;
    progress = 1.0f;
    qzFollowCamera::Init();
    orthographic = false;
    followDistance = kFollowDistance;
    direction = Vec3{0.0f, -std::sin(kTilt), std::cos(kTilt)}.Normalised();
    fieldOfView = kFieldOfView;
    const Vec3 screen = ScreenSize();
    const float aspect = screen.y > 0.0f ? screen.x / screen.y : 1.0f;
    const float t = std::tan(kFieldOfView * 0.5f);
    // On a 4:3 screen t is about 0.414, which gives 2 / sqrt(0.229 + 2), about 1.34.
    nearDistance = 2.0f / std::sqrt(aspect * t * t + 2.0f);
    m_shake = kZeroVector;
}

void GameViewCamera::StartMoveFrom(const qzFollowCamera& other) {
    const auto* view = dynamic_cast<const GameViewCamera*>(&other);
    startPosition = view ? view->position : other.eye;
    startZoom = other.zoom;
    // A distance of 100 takes 100 / 50 = 2 seconds; a distance of 10 would take 0.2 and is held at
    // 0.5.
    duration = std::clamp((startPosition - targetEye).Length() / kEasingDivisor, kShortestMove, kLongestMove);
    progress = 0.0f;
    stepPerFrame = (1.0f / duration) / 60.0f;
}

bool GameViewCamera::IsSphereInView(float x, float y, float z, float a, float b, float scale) const {
    const float margin = -((a + b) * 0.5f * scale);
    for (const qzPlane& plane : frustum.planes)
        if (plane.Distance({x, y, z}) < margin) return false;
    return true;
}

void GameViewCamera::SnapToTarget() {
    progress = 1.0f;
    position = targetEye;
    zoom = targetZoom;
}

void GameViewCamera::Update(float step) {
    // With no move running position is not computed afresh, so a shake left in it would add up
    // from frame to frame.
    position = position - m_shake;
    if (progress < 1.0f) {
        UpdateTargetBox();
        // Capped at exactly 1, the value IsMoving compares with; a duration of 0 ends the move at
        // once.
        progress = std::min(1.0f, progress + (duration > 0.0f ? step / duration : 1.0f));
        const float eased = easing.Evaluate(progress);
        position = startPosition + (targetEye - startPosition) * eased;
        zoom = std::clamp(startZoom + (targetZoom - startZoom) * eased, minZoom, maxZoom);
    }
    UpdateCommands(step);
    m_shake = commandOffset;
    position = position + m_shake;
    BuildView();
}

void GameViewCamera::BuildView() {
    look = direction;
    eye = position - direction * (followDistance * zoom);
    Matrix4::LookAt(view, eye, position, kWorldUp);
    // The view in world units (64 pixels each): at the host world's zoom the handheld screen's
    // 192 rows fill the window's height.
    const float width = screenWidthUnits * zoom, height = screenHeightUnits * zoom;
    if (orthographic)
        Matrix4::Orthographic(projection, width, height, nearDistance, farDistance);
    else
        Matrix4::Perspective(projection, 1.0f / std::tan(fieldOfView * 0.5f),
                             height > 0.0f ? width / height : 1.0f, nearDistance, farDistance);
}
