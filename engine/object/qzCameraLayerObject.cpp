/*
 * Loads and saves four sub-object slots, turns their names into entities, and places those
 * entities around the camera. ApplyDescriptor copies names and parameter groups and clears
 * m_searched, so the next Update runs FindSubObjects before it places anything. Only slots without
 * an object are looked up, so an object already set survives a new descriptor. The descriptor
 * methods here leave spin, scale and the object pointers alone.
 */
#include "engine/object/qzCameraLayerObject.h"

#include <cmath>
#include <cstring>

#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzEntity.h"
#include "engine/object/qzSceneRoot.h"
#include "engine/render/qzCamera.h"
#include "engine/render/qzDefaultCamera.h"

namespace {

// The turn by Euler angles x, then y, then z.
Quat EulerTurn(const Vec3& a) {
    // A quaternion holds the sine and cosine of half the angle: a turn of pi about x gives about
    // (1, 0, 0, 0).
    const Quat x = {std::sin(a.x / 2.0f), 0.0f, 0.0f, std::cos(a.x / 2.0f)};
    const Quat y = {0.0f, std::sin(a.y / 2.0f), 0.0f, std::cos(a.y / 2.0f)};
    const Quat z = {0.0f, 0.0f, std::sin(a.z / 2.0f), std::cos(a.z / 2.0f)};
    return Quat::Multiply(z, Quat::Multiply(y, x));
}

} // namespace

void qzCameraLayerObject::ApplyDescriptor(const void* record) {
    qzWorldObject::ApplyDescriptor(record);
    const auto r = qzReadRecord<qzCameraLayerObjectRecord>(record);
    for (uint32_t i = 0; i < kMaxSubObjects; ++i) {
        memcpy(groups[i].values, r.groups[i].values, sizeof groups[i].values);
        groups[i].word = r.groups[i].word;
        const std::string_view name = qzRecordText(r.names[i]);
        // The buffer is 65 bytes against the 64 written by FillDescriptor, so a name that fills
        // its field still gets a terminator.
        memcpy(subObjectNames[i], name.data(), name.size());
        subObjectNames[i][name.size()] = '\0';
    }
    m_searched = false;
}

void qzCameraLayerObject::FillDescriptor(void* record) {
    qzWorldObject::FillDescriptor(record);
    qzCameraLayerObjectRecord::Group stored[kMaxSubObjects];
    char names[kMaxSubObjects][64];
    for (uint32_t i = 0; i < kMaxSubObjects; ++i) {
        memcpy(stored[i].values, groups[i].values, sizeof stored[i].values);
        stored[i].word = groups[i].word;
        qzSetRecordText(names[i], subObjectNames[i]);
    }
    qzWriteRecordField(record, offsetof(qzCameraLayerObjectRecord, groups), stored);
    qzWriteRecordField(record, offsetof(qzCameraLayerObjectRecord, names), names);
}

void qzCameraLayerObject::FindSubObjects() {
    // Set before the search, so a name that matches nothing is not searched again until another
    // descriptor is applied.
    m_searched = true;
    // From the top of the tree the layer object lives in, as the scroller searches.
    qzGameObject* top = this;
    while (top->GetParent()) top = top->GetParent();
    if (GetSceneRoot() && GetSceneRoot()->RootEntity()) top = GetSceneRoot()->RootEntity();
    for (uint32_t i = 0; i < kMaxSubObjects; ++i)
        if (!subObjects[i].object && subObjectNames[i][0])
            subObjects[i].object = FindEntityByName(top, subObjectNames[i]);
}

const qzCamera* qzCameraLayerObject::CurrentCamera() const {
    return camera ? camera : &qzDefaultCamera::Get();
}

void qzCameraLayerObject::Update(float step) {
    if (!m_searched) FindSubObjects();
    const qzCamera* current = CurrentCamera();
    // Near 1 and far 999 give a depth of 500, and a sub-object scale of 0.5 then gives 250 on each
    // axis.
    const float depth = (current->nearDistance + current->farDistance) * 0.5f;
    for (SubObject& sub : subObjects) {
        if (!sub.object) continue;
        // The step's turn is the left factor, so it is applied after the rotation the object
        // already has.
        if (!(sub.spin == kZeroVector))
            sub.object->SetLocalRotation(
                Quat::Multiply(EulerTurn(sub.spin * step), sub.object->LocalRotation()));
        sub.object->SetPosition(current->eye);
        const float s = sub.scale * depth;
        sub.object->SetLocalScale({s, s, s});
    }
    qzWorldObject::Update(step);
}
