/*
 * Drives a timed move of the owner's transform: Begin stores both ends and resets the curve,
 * Update turns time into an eased value for Apply, and Finish ends the run. Apply looks the
 * transform component up on each call and does nothing without one.
 */
#include "engine/object/qzTween.h"

#include "engine/object/qzGameObject.h"
#include "engine/object/qzTransformComponent.h"

qzTween::qzTween() {
    // Finished until started.
    m_curve.progress = 1.0f;
}

void qzTween::Begin(const qzTransform& start, const qzTransform& end, int32_t curveType, float duration,
                    uint8_t flags) {
    m_startPosition = start.position;
    m_startRotation = start.rotation;
    m_startScale = start.scale;
    m_endPosition = end.position;
    m_endRotation = end.rotation;
    m_endScale = end.scale;
    m_curve = qzEasingCurve{};
    m_curve.type = curveType;
    m_curve.progress = 0.0f;
    m_duration = duration;
    m_flags = flags;
}

void qzTween::Apply(float e, float step, bool atEnd) {
    qzTransformComponent* transform = m_owner ? m_owner->GetTransformComponent() : nullptr;
    if (!transform) return;
    if (m_flags & kMovePosition) {
        Vec3 current;
        transform->GetPosition(&current);
        Vec3 target = atEnd ? m_endPosition : m_startPosition + (m_endPosition - m_startPosition) * e;
        // Taking over the present height leaves y alone in both modes: by velocity, the y
        // difference becomes 0.
        if (m_flags & kKeepY) target.y = current.y;
        // The remaining offset becomes a rate: 0.5 units left with a step of 0.02 gives 25 units
        // per second.
        if (m_flags & kMoveByVelocity) {
            // A step of 0 has no velocity to give.
            if (step > 0.0f) transform->Translate((target - current) * (1.0f / step));
        } else {
            transform->SetPosition(target);
        }
    }
    if (m_flags & kRotate) {
        Quat rotation = m_endRotation;
        if (!atEnd) QuatSlerp(m_startRotation, m_endRotation, e, &rotation);
        transform->SetRotation(rotation);
    }
    if (m_flags & kScale)
        transform->SetScale(atEnd ? m_endScale : m_startScale + (m_endScale - m_startScale) * e);
}

void qzTween::Update(float step) {
    // A duration of 0 or less completes in the first update; otherwise a step of 0.5 in a duration
    // of 2 adds 0.25.
    m_progressStep = m_duration > 0.0f ? step / m_duration : 1.0f;
    m_lastStep = step;
    if (m_curve.progress != 1.0f) {
        // Capped at exactly 1, because the checks before and after compare progress with 1 for
        // equality.
        m_curve.progress =
            m_curve.progress + m_progressStep < 1.0f ? m_curve.progress + m_progressStep : 1.0f;
        m_curve.previousValue = m_curve.value;
        m_curve.value = m_curve.Evaluate(m_curve.progress);
    }
    if (m_curve.progress == 1.0f) {
        // Finish deletes the owner's tween, so no member may be touched once it returns.
        Finish(m_owner);
        return;
    }
    Apply(m_curve.value, step, false);
}

void qzTween::Finish(qzGameObject* owner) {
    if (!owner) return;
    auto* tween = static_cast<qzTween*>(owner->FindComponent(kClassId));
    if (!tween) return;
    // Finish can be called outside an update, so the velocity rule gets the step of the last one.
    tween->Apply(1.0f, tween->m_lastStep, true);
    owner->RemoveComponent(tween);
    delete tween;
}
