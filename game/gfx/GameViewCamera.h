// The game's view camera: a follow camera whose point of view eases from wherever another camera left
// it to its target, looks along a fixed direction from a distance scaled by the zoom, and draws
// orthographically over the back buffer times the zoom (or in perspective when that is off).
#pragma once

#include "engine/core/qzEasingCurve.h"
#include "engine/core/qzMath.h"
#include "engine/render/qzFollowCamera.h"

class GameViewCamera : public qzFollowCamera {
public:
    static constexpr float kEasingDivisor = 50.0f;
    static constexpr float kShortestMove = 0.5f;
    static constexpr float kLongestMove = 3.0f;
    static constexpr int32_t kEasingCurve = qzEasingCurve::kSineInOut;
    static constexpr float kFollowDistance = 13.0f;
    static constexpr float kTilt = 0.31415927f;
    static constexpr float kFieldOfView = 0.7853982f;

    // Easing settings, the follow camera's defaults, then a tilted perspective view.
    void Init() override;
    // Starts an eased move from the other camera's point of view and zoom to the target.
    void StartMoveFrom(const qzFollowCamera& other);
    bool IsMoving() const { return progress != 1.0f; }
    // False when the point lies further than (a + b) / 2 x scale outside any of the six planes.
    bool IsSphereInView(float x, float y, float z, float a, float b, float scale) const;
    // Ends any move: at the target with the target zoom.
    void SnapToTarget();

    // Eases towards the target, runs the camera commands (their offset shakes the view) and builds
    // the view and projection.
    void Update(float step) override;

    // The point the camera looks at; the eye stands back from it along the direction.
    Vec3 position;
    Vec3 direction = {0.0f, 0.0f, 1.0f};
    float followDistance = kFollowDistance;
    float fieldOfView = kFieldOfView;
    // 1 when no move runs.
    float progress = 1.0f;
    float duration = kShortestMove;
    float stepPerFrame = 0.0f;
    Vec3 startPosition;
    float startZoom = 1.0f;
    qzEasingCurve easing;

private:
    void BuildView();

    Vec3 m_shake;
};
