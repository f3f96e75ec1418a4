// Told of every hit its combat object applies: the result kind, the hit and the hit's argument. A
// combat object looks for it once, at the first hit it applies.
#pragma once

#include <cstdint>

#include "engine/object/qzComponent.h"
#include "engine/object/qzHitRecord.h"

class qzHitListenerComponent : public qzComponent {
    QZ_OBJECT_CLASS(qzHitListenerComponent, qzComponent, qzClassId::qzHitListenerComponent)

public:
    using Handler = void (*)(void* context, int result, const qzHitRecord& hit, uint32_t argument);

    qzHitListenerComponent() = default;
    qzHitListenerComponent(Handler handler, void* context) : m_handler(handler), m_context(context) {}

    // Slot 15: after the hit was applied; calls the handler, when there is one.
    virtual void OnHit(int result, const qzHitRecord& hit, uint32_t argument);

    uint32_t HitCount() const { return m_count; }
    int LastResult() const { return m_lastResult; }

private:
    Handler m_handler = nullptr;
    void* m_context = nullptr;
    uint32_t m_count = 0;
    int m_lastResult = 0;
};
