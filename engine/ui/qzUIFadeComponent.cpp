/*
 * Runs a linear alpha tween on the owner's sprite: Start stores the range and time, and Update
 * counts the time down.
 */
#include "engine/ui/qzUIFadeComponent.h"

#include <algorithm>

#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzGameObject.h"

namespace {

void SetAlpha(qzGameObject* owner, float alpha) {
    auto* sprite = static_cast<qzAnimInstance*>(owner->FindComponent(qzClassId::qzAnimInstance));
    if (!sprite) return;
    // The clamp keeps the byte in range: 0.5 gives 127, and 1.7 gives 255.
    const uint32_t byte = uint32_t(std::clamp(alpha, 0.0f, 1.0f) * 255.0f);
    sprite->Quad().color = (sprite->Quad().color & 0x00FFFFFFu) | (byte << 24);
}

} // namespace

void qzUIFadeComponent::Start(float from, float to, float seconds, qzUICallback done) {
    duration = seconds;
    remaining = seconds;
    fromAlpha = from;
    toAlpha = to;
    onDone = done;
    pendingEnd = seconds <= 0.0f;
}

void qzUIFadeComponent::Update(float step) {
    if (!IsRunning() || !m_owner) return;
    if (!pendingEnd) {
        // Fading 1 to 0 over 2 seconds with 0.5 left gives 0.25.
        SetAlpha(m_owner, remaining / duration * (fromAlpha - toAlpha) + toAlpha);
        remaining -= step;
        if (remaining > 0.0f) return;
    }
    // Cleared before the callback, so that it can start a new fade.
    remaining = 0.0f;
    pendingEnd = false;
    SetAlpha(m_owner, toAlpha);
    if (onDone) onDone(static_cast<qzUINode*>(m_owner), 0);
}
