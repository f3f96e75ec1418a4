// Moves its owner along a placement-file path: forward over one duration, backward over another,
// waiting at the ends and easing in and out with a sine, and at each end going on by its end mode
// (once, loop, ping-pong or stop). Each update hands the owner the motion from the last point of the
// path to the new one: its transform component is translated by it, or an entity owner moved.
#pragma once

#include <cstdint>
#include <span>

#include "engine/core/qzMath.h"
#include "engine/object/PathSpline.h"
#include "engine/object/qzComponent.h"

class qzPathMover : public qzComponent {
    QZ_OBJECT_CLASS_SHARED_ID(qzPathMover)

public:
    enum State : int32_t { kForward = 0, kBackward = 1, kWaiting = 2, kStopped = 3 };
    enum EndMode : uint32_t { kOnce = 0, kLoop = 1, kPingPong = 2, kStop = 3 };

    qzPathMover() = default;

    // Slot 10: the timers advance by step, the motion is computed and handed to the owner.
    void Update(float step) override;

    // Takes the path record at path, checked against the file it lies in; a bad record stops the
    // mover with a log line (false).
    bool SetPath(const uint8_t* path, std::span<const uint8_t> file);
    void SetTiming(float forward, float backward, float pause, float ease) {
        m_forwardDuration = forward;
        m_backwardDuration = backward;
        m_pause = pause;
        m_easeTime = ease;
    }
    void SetEndMode(uint32_t mode) { m_endMode = mode; }
    // Moving forward from the path's start, which becomes the last point.
    void Begin();

    // The end-of-leg transition by the end mode.
    void Advance();
    // The motion to the path's point at u: the difference from the last point, divided by the step
    // unless raw delta is set (no motion for a step of 0); the point becomes the last point.
    Vec3 Sample(float u, float step);
    // The sine-eased parameter of x in [0, 1] for a leg of duration d with ease time e.
    static float Ease(float x, float d, float e);

    int32_t GetState() const { return m_state; }
    int32_t GetPreviousState() const { return m_previousState; }
    float GetTimeInState() const { return m_time; }
    float GetLastParameter() const { return m_lastParameter; }
    const Vec3& GetLastPoint() const { return m_lastPoint; }
    const Vec3& GetLastMotion() const { return m_lastMotion; }
    const qzPath& GetPath() const { return m_path; }
    void SetPaused(bool paused) { m_paused = paused; }
    void SetRawDelta(bool raw) { m_rawDelta = raw; }
    void SetVelocityOutput(bool velocity) { m_velocityOutput = velocity; }

private:
    Vec3 ComputeMotion(float step);
    void ChangeState(int32_t state);
    float Duration(int32_t state) const { return state == kForward ? m_forwardDuration : m_backwardDuration; }

    bool m_velocityOutput = false;
    qzPath m_path;
    float m_forwardDuration = 0.0f;
    float m_backwardDuration = 0.0f;
    float m_pause = 0.0f;
    float m_easeTime = 0.0f;
    uint32_t m_endMode = kStop;
    bool m_paused = false;
    float m_lastParameter = 0.0f;
    float m_leftover = 0.0f;
    int32_t m_state = kStopped;
    int32_t m_previousState = kStopped;
    float m_time = 0.0f;
    Vec3 m_lastPoint;
    Vec3 m_lastMotion;
    bool m_rawDelta = false;
};
