/*
 * Steers by velocity: the goal is sampled from the target at intervals, and three independent
 * controllers turn the owner's distance from it into one velocity component each. The speed limit
 * applies to the combined vector. Without a target the last goal stays in force.
 */
#include "engine/object/qzFollowComponent.h"

#include <cmath>

#include "engine/object/qzTransformComponent.h"
#include "engine/object/qzWorldObject.h"

float qzPidController::Update(float current, float step) {
    const float error = goal - current;
    const uint32_t n = historyCount < kMaxHistory ? historyCount : kMaxHistory;
    float sum = 0.0f;
    if (n) {
        // The integral covers only the last n samples. Shifting from the oldest end copies each
        // value before it is overwritten.
        for (uint32_t k = n - 1; k > 0; --k) history[k] = history[k - 1];
        history[0] = error * step;
        for (uint32_t k = 0; k < n; ++k) sum += history[k];
    }
    float output = i * sum + p * error;
    if (step > 0.0f) output += d * (error - lastError) / step;
    lastError = error;
    if (clamp) output = output < minimum ? minimum : (output > maximum ? maximum : output);
    return output;
}

void qzFollowComponent::HandVelocity(const Vec3& velocity) {
    m_lastVelocity = velocity;
    if (m_owner && m_owner->IsA(qzWorldObject::kClassId))
        static_cast<qzWorldObject*>(m_owner)->SetVelocity(velocity);
}

void qzFollowComponent::OnDetach() {
    HandVelocity(kZeroVector);
}

void qzFollowComponent::Update(float step) {
    m_elapsed += step;
    if (qzWorldObject* target = m_target.GetOwner()) {
        // m_lastReaim starts at -FLT_MAX, so the first update with a target aims at once.
        if (m_reaimInterval <= 0.0f || m_elapsed >= m_lastReaim + m_reaimInterval) {
            Vec3 at;
            target->GetPosition(&at);
            m_goal = at + m_offset;
            m_lastReaim = m_elapsed;
        }
    }
    m_pid[0].goal = m_goal.x;
    m_pid[1].goal = m_goal.y;
    m_pid[2].goal = m_goal.z;

    Vec3 current;
    if (m_owner && m_owner->IsEntity())
        static_cast<qzEntity*>(m_owner)->GetPosition(&current);
    else if (qzTransformComponent* transform = m_owner ? m_owner->GetTransformComponent() : nullptr)
        transform->GetPosition(&current);
    Vec3 v;
    v.z = m_pid[2].Update(current.z, step);
    v.y = m_pid[1].Update(current.y, step);
    v.x = m_pid[0].Update(current.x, step);
    const float speed = v.Length();
    // Scaling the whole vector keeps its direction: at speed 10 and limit 4 each component is
    // multiplied by 0.4.
    if (speed > m_maxSpeed && speed > 0.0f) v = v * (m_maxSpeed / speed);
    HandVelocity(v);
}
