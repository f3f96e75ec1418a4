// A perspective camera that trails a node from behind: it turns towards the node's orientation a
// little each frame and backs off further while the node moves fast. Not the game's view camera.
#pragma once

#include "engine/core/qzMath.h"
#include "engine/render/qzCamera.h"

class qzEntity;

class Camera3D : public qzCamera {
public:
    static constexpr float kNear = 0.1f;
    static constexpr float kFar = 1000.0f;
    static constexpr float kFieldOfView = 0.5f;
    static constexpr float kAspect = 1.7777778f;
    static constexpr float kDistance = 5.0f;
    static constexpr float kMinDistance = 1.0f;
    static constexpr float kMaxDistance = 1000.0f;
    static constexpr float kTurnBlend = 0.05f;
    static constexpr float kQuarterTurn = 0.7853982f;

    Camera3D();

    // Without a follow node the camera stays where it is.
    void Update(float step) override;
    const Matrix4& ViewMatrix() const override { return view; }

    void SetFollowNode(qzEntity* node);
    qzEntity* FollowNode() const { return m_follow; }

    Quat orientation;
    float distance = kDistance;
    float fieldOfView = kFieldOfView;
    float aspect = kAspect;

private:
    qzEntity* m_follow = nullptr;
    Vec3 m_lastNodePosition;
    bool m_seenNode = false;
};
