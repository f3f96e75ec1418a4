// Turns an entity's contacts into contact flags (1 above, 2 below, 4 side) and, when asked to,
// stops the velocity that points into the surface touched.
#pragma once

#include <cstdint>

#include "engine/object/qzComponent.h"

class qzEntity;
class qzPhysicsComponent;
struct qzContactInfo;

class qzContactResponder : public qzComponent {
    QZ_OBJECT_CLASS(qzContactResponder, qzComponent, qzClassId::qzContactResponder)

public:
    // 1 when the contact counted: the other entity's body is one the mask names, or there is no other.
    int OnContact(qzEntity* other, const qzContactInfo* contact);

    qzPhysicsComponent* m_body = nullptr; // whose mask picks the bodies responded to
    float m_velocityX = 0.0f;
    float m_velocityY = 0.0f;
    uint32_t m_contactFlags = 0;
    uint8_t m_stopOnContact = 0;
};
