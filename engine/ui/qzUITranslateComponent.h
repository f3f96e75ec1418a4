// Slides its owner from a start to a target position along an easing curve, after a delay; lands
// exactly on the target and calls back once.
#pragma once

#include "engine/core/qzEasingCurve.h"
#include "engine/core/qzMath.h"
#include "engine/object/qzComponent.h"
#include "engine/ui/qzUINode.h"

class qzUITranslateComponent : public qzComponent {
    QZ_OBJECT_CLASS(qzUITranslateComponent, qzComponent, qzClassId::qzUITranslateComponent)

public:
    using qzComponent::Start; // the tween's Start below takes its own arguments
    qzUITranslateComponent();

    // Starts a move from start to target over duration seconds after delay seconds. A duration of 0
    // or less lands on the target at the next update.
    void Start(const Vec3& start, const Vec3& target, float duration, float delay, int32_t ease,
               qzUICallback onDone);
    void Update(float step) override;
    bool IsRunning() const { return remaining > 0.0f || pendingEnd; }

    Vec3 target = kZeroVector;
    Vec3 start = kZeroVector;
    float duration = 0.0f;
    float remaining = 0.0f;
    float delay = 0.0f;
    qzUICallback onDone = nullptr;
    qzEasingCurve easing;
    float stepDuration = 1.0f;
    // A started tween without time left: it ends at the next update.
    bool pendingEnd = false;
};
