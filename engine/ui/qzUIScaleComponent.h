// Grows or shrinks its owner uniformly from a start to a target scale along an easing curve; lands
// exactly on the target and calls back once.
#pragma once

#include "engine/core/qzEasingCurve.h"
#include "engine/object/qzComponent.h"
#include "engine/ui/qzUINode.h"

class qzUIScaleComponent : public qzComponent {
    QZ_OBJECT_CLASS(qzUIScaleComponent, qzComponent, qzClassId::qzUIScaleComponent)

public:
    using qzComponent::Start; // the tween's Start below takes its own arguments
    qzUIScaleComponent();

    // A duration of 0 or less lands on the target at the next update.
    void Start(float from, float to, float duration, int32_t ease, qzUICallback onDone);
    void Update(float step) override;
    bool IsRunning() const { return remaining > 0.0f || pendingEnd; }

    float start = 0.0f;
    float target = 0.0f;
    float remaining = 0.0f;
    qzUICallback onDone = nullptr;
    qzEasingCurve easing;
    float stepDuration = 1.0f;
    bool pendingEnd = false;
};
