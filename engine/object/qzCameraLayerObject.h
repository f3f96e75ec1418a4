// Keeps up to four objects with the camera: each update they are put at the camera's eye, turned on
// by their spin rates and scaled with the camera's depth range (a sky or backdrop that never comes
// nearer).
#pragma once

#include <cstdint>

#include "engine/core/qzMath.h"
#include "engine/object/qzWorldObject.h"

class qzCamera;

class qzCameraLayerObject : public qzWorldObject {
    QZ_OBJECT_CLASS(qzCameraLayerObject, qzWorldObject, qzClassId::qzCameraLayerObject)

public:
    static constexpr uint32_t kMaxSubObjects = 4;
    struct SubObject {
        qzEntity* object = nullptr;
        Vec3 spin;          // radians per second about x, y and z
        float scale = 1.0f; // times the mean of the camera's near and far distances
    };

    // Slot 11.
    void Update(float step) override;

    SubObject subObjects[kMaxSubObjects];
    qzCamera* camera = nullptr; // overrides the default camera

private:
    const qzCamera* CurrentCamera() const;
};
