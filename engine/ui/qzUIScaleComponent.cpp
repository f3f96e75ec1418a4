#include "engine/ui/qzUIScaleComponent.h"

#include <algorithm>

#include "engine/object/qzGameObject.h"
#include "engine/object/qzTransformComponent.h"

qzUIScaleComponent::qzUIScaleComponent() {
    easing.progress = 1.0f;
}

void qzUIScaleComponent::Start(float from, float to, float seconds, int32_t ease, qzUICallback done) {
    start = from;
    target = to;
    remaining = seconds;
    onDone = done;
    easing.type = ease;
    easing.value = 0.0f;
    easing.previousValue = 0.0f;
    easing.progress = 0.0f;
    easing.start = 0.0f;
    easing.change = 1.0f;
    easing.duration = 1.0f;
    stepDuration = seconds;
    pendingEnd = seconds <= 0.0f;
}

void qzUIScaleComponent::Update(float step) {
    if (!IsRunning() || !m_owner) return;
    qzTransformComponent* transform = m_owner->GetTransformComponent();
    if (!transform) return;
    if (!pendingEnd) {
        if (easing.progress != 1.0f) {
            easing.progress = std::min(easing.progress + step / stepDuration, 1.0f);
            easing.previousValue = easing.value;
            easing.value = easing.Evaluate(easing.progress);
        }
        const float s = start + (target - start) * easing.value;
        transform->SetScale({s, s, s});
        remaining -= step;
        if (remaining > 0.0f) return;
    }
    remaining = 0.0f;
    pendingEnd = false;
    transform->SetScale({target, target, target});
    if (onDone) onDone(static_cast<qzUINode*>(m_owner), 0);
}
