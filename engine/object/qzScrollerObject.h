// Moves a named entity along x at a constant speed and wraps it between two limits (a scrolling
// backdrop): past the upper limit it starts again at the lower, below the lower at the upper.
#pragma once

#include <cstdint>

#include "engine/object/qzWorldObject.h"

class qzScrollerObject : public qzWorldObject {
    QZ_OBJECT_CLASS(qzScrollerObject, qzWorldObject, qzClassId::qzScrollerObject)

public:
    // Slot 2: the world object's record, then limits, speed and the moved entity's name.
    void ApplyDescriptor(const void* record) override;
    // Slot 11.
    void Update(float step) override;

    qzEntity* Target() const { return m_target; }

    float minimumX = 0.0f;
    float maximumX = 0.0f;
    float speed = 0.0f;
    char movedName[33] = {}; // the record's 32 bytes and an end

private:
    qzEntity* m_target = nullptr;
    bool m_searched = false;
};
