/*
 * Filters a contact by the other entity's collision group, then sorts its normal, vertical before
 * horizontal, into m_contactFlags and may zero the velocity on that axis. Flags are only ever
 * added here, never cleared.
 */
#include "engine/object/qzContactResponder.h"

#include <cmath>

#include "engine/object/qzEntity.h"
#include "engine/object/qzPhysicsComponent.h"

int qzContactResponder::OnContact(qzEntity* other, const qzContactInfo* contact) {
    if (!contact) return 0;
    if (other) {
        qzTransformComponent* body = other->GetBody();
        if (!body || !body->IsA(qzClassId::qzPhysicsComponent)) return 0;
        // Without m_body the mask is 0, so every contact with another entity is refused.
        const uint64_t mask = m_body ? m_body->GetMask() : 0;
        if (!(static_cast<qzPhysicsComponent*>(body)->GetGroup() & mask)) return 0;
    }
    const float nx = contact->normal[0], ny = contact->normal[1];
    if (std::fabs(ny) > 0.5f && ny < 0.0f) {
        m_contactFlags |= 1;
        if (m_stopOnContact && m_velocityY > 0.0f) m_velocityY = 0.0f;
    } else if (std::fabs(ny) > 0.5f) {
        m_contactFlags |= 2;
        if (m_stopOnContact && m_velocityY < 0.0f) m_velocityY = 0.0f;
    } else if (std::fabs(nx) > 0.5f) {
        m_contactFlags |= 4;
        // Only motion into the surface stops: with nx = -1, a velocity of 3 becomes 0 but -3 is
        // kept.
        if (m_stopOnContact && ((nx < 0.0f && m_velocityX > 0.0f) || (nx > 0.0f && m_velocityX < 0.0f)))
            m_velocityX = 0.0f;
    }
    return 1;
}
