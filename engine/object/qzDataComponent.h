// A component that only carries three words for whoever attached it; it reads nothing from its record.
#pragma once

#include <cstdint>

#include "engine/object/qzComponent.h"

class qzDataComponent : public qzComponent {
    QZ_OBJECT_CLASS(qzDataComponent, qzComponent, qzClassId::qzDataComponent)

public:
    uint32_t words[3] = {};
};
