// A group of radio buttons: a pointer press presses the first radio button under it without moving
// the focus or setting a trigger.
#pragma once

#include <cstdint>

#include "engine/ui/qzUIGroup.h"

class qzUIRadioGroup : public qzUIGroup {
    QZ_OBJECT_CLASS(qzUIRadioGroup, qzUIGroup, qzClassId::qzUIRadioGroup)

public:
    // Slot 19.
    bool HitTest(const Vec3& point) override;

    uint32_t word = 0;
};
