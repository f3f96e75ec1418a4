/*
 * Start stores the tween and hands the curve to BeginUnitEasing; Update then advances the curve,
 * writes the interpolated scale and counts remaining down, and the update that uses it up writes
 * the target itself.
 */
#include "engine/ui/qzUIScaleComponent.h"

#include "engine/object/qzGameObject.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/ui/qzUIEasing.h"

qzUIScaleComponent::qzUIScaleComponent() {
    easing.progress = 1.0f;
}

void qzUIScaleComponent::Start(float from, float to, float seconds, int32_t ease, qzUICallback done) {
    start = from;
    target = to;
    remaining = seconds;
    onDone = done;
    BeginUnitEasing(easing, ease);
    stepDuration = seconds;
    pendingEnd = seconds <= 0.0f;
}

void qzUIScaleComponent::Update(float step) {
    if (!IsRunning() || !m_owner) return;
    qzTransformComponent* transform = m_owner->GetTransformComponent();
    if (!transform) return;
    if (!pendingEnd) {
        AdvanceUnitEasing(easing, step, stepDuration);
        const float s = start + (target - start) * easing.value;
        transform->SetScale({s, s, s});
        remaining -= step;
        if (remaining > 0.0f) return;
    }
    // Both are cleared before the callback, so onDone may call Start again and the new tween
    // survives.
    remaining = 0.0f;
    pendingEnd = false;
    transform->SetScale({target, target, target});
    if (onDone) onDone(static_cast<qzUINode*>(m_owner), 0);
}
