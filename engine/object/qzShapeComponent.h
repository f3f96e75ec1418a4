// Pins its owner to a named point of the parent's model or animation frame. With a body the owner is
// driven there (a velocity that arrives in one step), without one it is put there.
#pragma once

#include <cstdint>

#include "engine/core/qzMath.h"
#include "engine/object/qzComponent.h"
#include "engine/render/qzAnimEntryRef.h"

class qzShapeComponent : public qzComponent {
    QZ_OBJECT_CLASS(qzShapeComponent, qzComponent, qzClassId::qzShapeComponent)

public:
    static constexpr float kPixelsPerUnit = 64.0f;

    // Slot 10: only while the owner inherits anything.
    void Update(float step) override;

    const char* name = nullptr; // the attachment point; none: the offset alone
    Vec3 offset = kZeroVector;
    Vec3 lastPosition = kZeroVector;
    Quat lastRotation = kIdentityQuat;

private:
    // The attachment point on the parent and its turn; zero and identity when there is none.
    void AttachmentPoint(Vec3* point, Quat* rotation);

    qzAnimEntryRef m_modelEntry;
};
