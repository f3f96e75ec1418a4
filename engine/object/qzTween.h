// Eases its owner's transform component from a start to an end position, rotation and scale along an
// easing curve, then applies the end values and removes and deletes itself. One tween per object.
#pragma once

#include <cstdint>

#include "engine/core/qzEasingCurve.h"
#include "engine/core/qzMath.h"
#include "engine/object/qzComponent.h"
#include "engine/render/qzTransformStack.h"

class qzTween : public qzComponent {
    QZ_OBJECT_CLASS(qzTween, qzComponent, qzClassId::qzTween)

public:
    enum Flag : uint8_t { kMovePosition = 1, kMoveByVelocity = 2, kRotate = 4, kScale = 8, kKeepY = 16 };

    qzTween();

    // Slot 10: progress moves on by step / duration; at 1 the tween finishes (Finish).
    void Update(float step) override;

    // The owner's tween applies its end values, leaves the owner and is deleted; nothing without one.
    static void Finish(qzGameObject* owner);

    // Starts over from progress 0 with these ends, the curve type and duration.
    void Begin(const qzTransform& start, const qzTransform& end, int32_t curveType, float duration,
               uint8_t flags);

    float GetProgress() const { return m_curve.progress; }
    float GetEased() const { return m_curve.value; }
    uint8_t GetFlags() const { return m_flags; }

private:
    // Applies the values at eased value e, or the end values themselves; the velocity rule divides by
    // step.
    void Apply(float e, float step, bool atEnd);

    Vec3 m_startPosition;
    Quat m_startRotation = kIdentityQuat;
    Vec3 m_startScale = {1.0f, 1.0f, 1.0f};
    Vec3 m_endPosition;
    Quat m_endRotation = kIdentityQuat;
    Vec3 m_endScale = {1.0f, 1.0f, 1.0f};
    qzEasingCurve m_curve;
    float m_progressStep = 0.0f;
    float m_lastStep = 0.0f;
    float m_duration = 1.0f;
    uint8_t m_flags = 0;
};
