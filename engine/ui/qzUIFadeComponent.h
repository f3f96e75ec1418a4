// Fades the alpha of its owner's first sprite linearly from one value to another; lands exactly on
// the final alpha and calls back once (also without a sprite).
#pragma once

#include "engine/object/qzComponent.h"
#include "engine/ui/qzUINode.h"

class qzUIFadeComponent : public qzComponent {
    QZ_OBJECT_CLASS(qzUIFadeComponent, qzComponent, qzClassId::qzUIFadeComponent)

public:
    using qzComponent::Start; // the tween's Start below takes its own arguments
    // A duration of 0 or less sets the final alpha at the next update.
    void Start(float from, float to, float duration, qzUICallback onDone);
    void Update(float step) override;
    bool IsRunning() const { return remaining > 0.0f || pendingEnd; }

    float duration = 0.0f;
    float remaining = 0.0f;
    float fromAlpha = 0.0f;
    float toAlpha = 0.0f;
    qzUICallback onDone = nullptr;
    bool pendingEnd = false;
};
