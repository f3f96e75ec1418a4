// An entity with a class id of its own that adds nothing to qzEntity.
#pragma once

#include "engine/object/qzEntity.h"

class qzEntityVariant : public qzEntity {
    QZ_OBJECT_CLASS(qzEntityVariant, qzEntity, qzClassId::qzEntityVariant)
};
