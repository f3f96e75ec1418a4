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

    // Slot 2: the world object's record, then four parameter groups and four names.
    void ApplyDescriptor(const void* record) override;
    // Slot 3: writes them back.
    void FillDescriptor(void* record) override;
    // Slot 11.
    void Update(float step) override;

    SubObject subObjects[kMaxSubObjects];
    // Each sub-object without an object is the entity of its name, searched once at the first update.
    char subObjectNames[kMaxSubObjects][65] = {};
    // The record's parameter groups, kept and written back: what they mean is not known here.
    struct Group {
        float values[2] = {};
        uint32_t word = 0;
    };
    Group groups[kMaxSubObjects];
    qzCamera* camera = nullptr; // overrides the default camera

private:
    const qzCamera* CurrentCamera() const;
    void FindSubObjects();

    bool m_searched = false;
};
