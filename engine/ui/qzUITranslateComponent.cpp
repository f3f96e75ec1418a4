#include "engine/ui/qzUITranslateComponent.h"

#include <algorithm>

#include "engine/object/qzGameObject.h"
#include "engine/object/qzTransformComponent.h"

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

void qzUITranslateComponent::Update(float step) {
    if (!IsRunning() || !m_owner) return;
    qzTransformComponent* transform = m_owner->GetTransformComponent();
    if (!transform) return;
    delay -= step;
    if (delay > 0.0f) return;
    if (!pendingEnd) {
        if (easing.progress != 1.0f) {
            easing.progress = std::min(easing.progress + step / stepDuration, 1.0f);
            easing.previousValue = easing.value;
            easing.value = easing.Evaluate(easing.progress);
        }
        transform->SetPosition(start + (target - start) * easing.value);
        remaining -= step;
        if (remaining > 0.0f) return;
    }
    remaining = 0.0f;
    pendingEnd = false;
    transform->SetPosition(target);
    if (onDone) onDone(static_cast<qzUINode*>(m_owner), 0);
}
