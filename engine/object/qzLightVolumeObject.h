// A world object that marks a box of the 2D light system: built, it joins the light manager's volume
// list; destroyed, it leaves it.
#pragma once

#include "engine/object/qzWorldObject.h"
#include "engine/render/qzLightManager.h"

class qzLightVolumeObject : public qzWorldObject {
    QZ_OBJECT_CLASS(qzLightVolumeObject, qzWorldObject, qzClassId::qzLightVolumeObject)

public:
    qzLightVolumeObject() { volume.Link(); }
    // Slot 2: the world object's record and the three values.
    void ApplyDescriptor(const void* record) override;

    qzLightVolume volume;
    float values[3] = {};
};
