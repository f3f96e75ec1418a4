/*
 * Counts hits, remembers the last result and forwards each to a handler.
 */
#include "engine/object/qzHitListenerComponent.h"

void qzHitListenerComponent::OnHit(int result, const qzHitRecord& hit, uint32_t argument) {
    ++m_count;
    m_lastResult = result;
    if (m_handler) m_handler(m_context, result, hit, argument);
}
