/*
 * Start stores the move and its delay; Update first uses up the delay, then writes positions along
 * the curve until remaining runs out, sets the target and calls onDone.
 */
#include "engine/ui/qzUITranslateComponent.h"

#include "engine/object/qzGameObject.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/ui/qzUIEasing.h"

qzUITranslateComponent::qzUITranslateComponent() {
    easing.progress = 1.0f;
}

void qzUITranslateComponent::Start(const Vec3& from, const Vec3& to, float seconds, float wait, int32_t ease,
                                   qzUICallback done) {
    start = from;
    target = to;
    duration = seconds;
    remaining = seconds;
    delay = wait;
    onDone = done;
    BeginUnitEasing(easing, ease);
    stepDuration = seconds;
    pendingEnd = seconds <= 0.0f;
}

void qzUITranslateComponent::Update(float step) {
    if (!IsRunning() || !m_owner) return;
    qzTransformComponent* transform = m_owner->GetTransformComponent();
    if (!transform) return;
    // The update that ends the delay already moves by its whole step: a delay of 0.1 with steps of
    // 0.06 waits one update and slides on the second.
    delay -= step;
    if (delay > 0.0f) return;
    if (!pendingEnd) {
        AdvanceUnitEasing(easing, step, stepDuration);
        transform->SetPosition(start + (target - start) * easing.value);
        remaining -= step;
        if (remaining > 0.0f) return;
    }
    remaining = 0.0f;
    pendingEnd = false;
    transform->SetPosition(target);
    if (onDone) onDone(static_cast<qzUINode*>(m_owner), 0);
}
