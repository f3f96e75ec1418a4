/*
 * Holds a position, scale and rotation that descriptor records load and save and that callers read
 * as copies. The setters store what they are given, with no range check or normalising, and each
 * replaces a single field.
 */
#include "engine/object/qzTransformComponent.h"

#include "engine/object/qzDescriptorRecords.h"

qzTransformComponent::qzTransformComponent(qzGameObject* owner) {
    m_owner = owner;
}

void qzTransformComponent::ApplyDescriptor(const void* record) {
    const auto r = qzReadRecord<qzTransformComponentRecord>(record);
    m_position = qzRecordVec3(r.position);
    m_scale = qzRecordVec3(r.scale);
    m_rotation = qzRecordQuat(r.rotation);
}

void qzTransformComponent::FillDescriptor(void* record) {
    // The record is read first so that r starts from its present contents; only the three fields
    // set here are written back, which leaves the rest of the record as it was.
    auto r = qzReadRecord<qzTransformComponentRecord>(record);
    qzSetRecordVec3(r.position, m_position);
    qzSetRecordVec3(r.scale, m_scale);
    qzSetRecordQuat(r.rotation, m_rotation);
    qzWriteRecordField(record, offsetof(qzTransformComponentRecord, position), r.position);
    qzWriteRecordField(record, offsetof(qzTransformComponentRecord, scale), r.scale);
    qzWriteRecordField(record, offsetof(qzTransformComponentRecord, rotation), r.rotation);
}

// Fills the caller's object and returns the same pointer, so the call can be used inside an
// expression; out must not be null.
Vec3* qzTransformComponent::GetPosition(Vec3* out) const {
    *out = m_position;
    return out;
}

Vec3* qzTransformComponent::GetScale(Vec3* out) const {
    *out = m_scale;
    return out;
}

Quat* qzTransformComponent::GetRotation(Quat* out) const {
    *out = m_rotation;
    return out;
}

void qzTransformComponent::SetPosition(const Vec3& position) {
    m_position = position;
}

void qzTransformComponent::SetScale(const Vec3& scale) {
    m_scale = scale;
}

void qzTransformComponent::SetRotation(const Quat& rotation) {
    m_rotation = rotation;
}

void qzTransformComponent::Translate(const Vec3& v) {
    m_position = m_position + v;
}
