// Steers its owner toward a followed world object (plus an offset) with one PID controller per axis,
// re-aiming at an interval, and hands the resulting velocity, limited to a maximum speed, to its
// owner's SetVelocity. The world objects here do nothing with it.
#pragma once

#include <cfloat>
#include <cstdint>

#include "engine/core/qzMath.h"
#include "engine/object/qzComponent.h"
#include "engine/object/qzStandLink.h"

class qzWorldObject;

struct qzPidController {
    static constexpr uint32_t kMaxHistory = 10;

    float goal = 0.0f;
    float p = 0.0f, i = 0.0f, d = 0.0f;
    bool clamp = false;
    float minimum = 0.0f, maximum = 0.0f;
    uint32_t historyCount = kMaxHistory;
    float history[kMaxHistory] = {};
    float lastError = 0.0f;

    // One step with the current value: error = goal - current; the history keeps error x step; the
    // derivative term is left out for a step of 0.
    float Update(float current, float step);
};

class qzFollowComponent : public qzComponent {
    QZ_OBJECT_CLASS(qzFollowComponent, qzComponent, qzClassId::qzFollowComponent)

public:
    qzFollowComponent() = default;

    // Slot 10: re-aims, steps the controllers and hands the velocity to the owner.
    void Update(float step) override;
    // Slot 14: the owner gets a zero velocity.
    void OnDetach() override;

    void SetTarget(qzWorldObject* target) { m_target.Attach(target); }
    qzWorldObject* GetTarget() const { return m_target.GetOwner(); }
    void SetOffset(const Vec3& offset) { m_offset = offset; }
    void SetMaxSpeed(float speed) { m_maxSpeed = speed; }
    void SetReaimInterval(float seconds) { m_reaimInterval = seconds; }
    qzPidController& Controller(uint32_t axis) { return m_pid[axis < 3 ? axis : 0]; }
    const Vec3& GetGoal() const { return m_goal; }
    const Vec3& GetLastVelocity() const { return m_lastVelocity; }

private:
    void HandVelocity(const Vec3& velocity);

    qzStandLink m_target;
    Vec3 m_offset;
    Vec3 m_goal;
    float m_maxSpeed = 0.0f;
    float m_reaimInterval = 0.0f;
    float m_lastReaim = -FLT_MAX;
    float m_elapsed = 0.0f;
    qzPidController m_pid[3];
    Vec3 m_lastVelocity;
};
