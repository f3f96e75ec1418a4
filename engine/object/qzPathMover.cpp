/*
 * Steps a point along a spline path and passes its movement to the owning object. SetPath checks
 * the path record, and Begin then starts the first leg. Each Update adds the step to the time in
 * the current state, ComputeMotion turns that time into a path parameter, and Sample gives the
 * motion since the last point. Advance picks the next state when a leg or a wait ends; time beyond
 * that end is carried on in m_leftover.
 */
#include "engine/object/qzPathMover.h"

#include <cmath>

#include "engine/core/qzLog.h"
#include "engine/object/qzEntity.h"
#include "engine/object/qzTransformComponent.h"

namespace {

constexpr float kHalfPi = float(M_PI) / 2.0f;
// A loop whose ends lie further apart than this jumps back to its start.
constexpr float kLoopJump = 1.0f;

} // namespace

bool qzPathMover::SetPath(const uint8_t* path, std::span<const uint8_t> file) {
    m_path = PathSpline::Check(path, file);
    if (m_path.IsValid()) return true;
    qzPrintf("qzPathMover::SetPath(ERROR) : the path record is refused; the mover stops\n");
    ChangeState(kStopped);
    return false;
}

void qzPathMover::Begin() {
    if (!m_path.IsValid()) {
        ChangeState(kStopped);
        return;
    }
    ChangeState(kForward);
    m_leftover = 0.0f;
    m_lastParameter = 0.0f;
    // Only the reference point is set here; the owner is not moved to the path's start.
    m_lastPoint = PathSpline::Evaluate(m_path, 0.0f);
    m_lastMotion = kZeroVector;
}

void qzPathMover::ChangeState(int32_t state) {
    m_previousState = m_state;
    m_state = state;
    m_time = 0.0f;
}

float qzPathMover::Ease(float x, float d, float e) {
    if (!(e > 0.0f) || !(d > 0.0f)) return x;
    // A sine rise up to E, a straight middle and a sine slow-down from F; dividing by g makes the
    // pieces meet with equal slope and end at 1. With d = 4 and e = 1, E is 0.25, F is 0.75 and g
    // about 1.285, so the middle runs from about 0.19 to 0.81.
    const float E = e / d, F = (d - e) / d;
    const float g = (F - E) * (kHalfPi - 1.0f) + 1.0f;
    if (x <= E) return (E / g) * std::sin((x - E) * kHalfPi / E) + E / g;
    if (x < F) return float(M_PI) / (2.0f * g) * (x - E) + E / g;
    return ((1.0f - F) / g) * std::sin((x - F) * kHalfPi / (1.0f - F)) + (F - 1.0f) / g + 1.0f;
}

Vec3 qzPathMover::Sample(float u, float step) {
    const Vec3 point = PathSpline::Evaluate(m_path, u);
    Vec3 motion = point - m_lastPoint;
    if (!m_rawDelta) motion = step > 0.0f ? motion * (1.0f / step) : kZeroVector;
    m_lastPoint = point;
    m_lastParameter = u;
    return motion;
}

void qzPathMover::Advance() {
    // The leg just finished: the moving state, or the one a wait follows.
    const int32_t leg = m_state == kWaiting ? m_previousState : m_state;
    switch (m_endMode) {
    case kOnce:
        ChangeState(leg == kBackward ? kForward : kStopped);
        break;
    case kLoop: {
        ChangeState(kForward);
        const Vec3 start = PathSpline::Evaluate(m_path, 0.0f);
        const Vec3 apart = PathSpline::Evaluate(m_path, 1.0f) - start;
        if (apart.Dot(apart) > kLoopJump * kLoopJump) {
            if (qzTransformComponent* transform = m_owner ? m_owner->GetTransformComponent() : nullptr)
                transform->SetPosition(start);
            else if (m_owner && m_owner->IsEntity())
                static_cast<qzEntity*>(m_owner)->SetPosition(start);
            // Without this the next Sample would count the jump back to the start as motion.
            m_lastPoint = start;
            m_lastMotion = kZeroVector;
        }
        break;
    }
    case kPingPong:
        ChangeState(leg == kForward ? kBackward : kForward);
        break;
    default:
        ChangeState(kStopped);
        break;
    }
}

Vec3 qzPathMover::ComputeMotion(float step) {
    switch (m_state) {
    case kForward:
    case kBackward: {
        float c = m_time + m_leftover;
        float d = Duration(m_state);
        if (c >= d) {
            if (m_pause <= 0.0f) {
                Advance();
            } else {
                ChangeState(kWaiting);
            }
            // The finished leg's duration comes off before d is read again for the new leg: with d
            // = 2 and c = 2.1, the next leg or wait begins 0.1 in.
            c -= d;
            m_leftover = c;
            if (m_state == kWaiting || m_state == kStopped)
                return Sample(m_previousState == kForward ? 1.0f : 0.0f, step);
            d = Duration(m_state);
        }
        float x = d > 0.0f ? c / d : 1.0f;
        if (m_easeTime > 0.0f) x = Ease(x, d, m_easeTime);
        return Sample(m_state == kForward ? x : 1.0f - x, step);
    }
    case kWaiting: {
        const Vec3 motion = Sample(m_previousState == kForward ? 1.0f : 0.0f, step);
        if (m_pause <= m_time + m_leftover) {
            // Taken before Advance, whose state change sets m_time to 0.
            const float over = m_time + m_leftover - m_pause;
            Advance();
            m_leftover = over;
        }
        return motion;
    }
    default:
        return kZeroVector;
    }
}

void qzPathMover::Update(float step) {
    if (m_paused) return;
    m_time += step;
    const Vec3 motion = ComputeMotion(step);
    if (qzTransformComponent* transform = m_owner ? m_owner->GetTransformComponent() : nullptr) {
        transform->Translate(motion);
    } else if (m_owner && m_owner->IsEntity()) {
        // A velocity from Sample times the step is a distance again.
        static_cast<qzEntity*>(m_owner)->Move(m_velocityOutput ? motion * step : motion);
    }
    m_lastMotion = motion;
}
