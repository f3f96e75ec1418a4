/*
 * Streams the physics body of a combat object in and out as its position enters and leaves view.
 * Update drives this: BuildBody sizes a mover from the "world_collision" entry of the model or
 * animation, AttachBody hands it the position, and RemoveBody undoes both after a countdown. The
 * object owns the mover as a member, so the body must be detached before the object goes.
 */
#include "engine/object/qzPathCombatObject.h"

#include <cmath>
#include <cstring>

#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzKinematicMover.h"
#include "engine/object/qzLayerTable.h"
#include "engine/object/qzModel.h"
#include "engine/physics/qzPhysicsWorldSet.h"
#include "engine/render/qzAnimNamedSet.h"

qzPathCombatObject::qzPathCombatObject() : m_character(this) {}

qzPathCombatObject::~qzPathCombatObject() {
    // Runs while m_character still exists; members are destroyed after this body.
    RemoveBody();
}

void qzPathCombatObject::ApplyDescriptor(const void* record) {
    qzCombatObject::ApplyDescriptor(record);
    const auto r = qzReadRecord<qzPathCombatObjectRecord>(record);
    memcpy(storedValues, r.values, sizeof storedValues);
    contactDamage = r.parameter;
    storedValue = r.value;
    memcpy(storedName, r.storedName, sizeof storedName);
    // The reference is resolved in the record itself, so it is read there and not from the copy.
    m_pathRecord = qzRecordReference(record, kRecordPathOffset);
}

void qzPathCombatObject::FillDescriptor(void* record) {
    qzCombatObject::FillDescriptor(record);
    qzWriteRecordField(record, offsetof(qzPathCombatObjectRecord, values), storedValues);
    qzWriteRecordField(record, offsetof(qzPathCombatObjectRecord, parameter), contactDamage);
    qzWriteRecordField(record, offsetof(qzPathCombatObjectRecord, value), storedValue);
    qzWriteRecordField(record, offsetof(qzPathCombatObjectRecord, storedName), storedName);
}

// The position is mapped through the object's layer before testing. Without a tester nothing
// counts as in view, so no body is built.
bool qzPathCombatObject::InView(float radius) {
    qzPointTester* tester = qzGetPointTester();
    if (!tester) return false;
    Vec3 position, mapped;
    GetPosition(&position);
    qzLayerTransformPoint(position, GetLayerIndex(), &mapped, nullptr);
    return !qzLayerPointTest(tester, radius, mapped);
}

bool qzPathCombatObject::BuildBody() {
    if (m_character.HasBody()) return false;
    Vec3 half;
    bool found = false;
    if (qzModel* model = m_attack.Model()) {
        qzAnimEntryRef entry;
        model->FindNamedEntry(entry, "world_collision");
        float shape[6];
        if (qzReadModelShape(entry, shape)) {
            const Vec3& s = LocalScale();
            const Vec3 scaled = {shape[3] * s.x, shape[4] * s.y, shape[5] * s.z};
            const Vec3 turned = LocalRotation().Rotate(scaled);
            // Rotation can make components negative, but half extents are lengths. A quarter turn
            // about z takes (2, 1, 5) to (-1, 2, 5), which becomes (1, 2, 5).
            half = {std::fabs(turned.x), std::fabs(turned.y), std::fabs(turned.z)};
            found = true;
        }
    } else if (qzAnimInstance* anim = m_attack.AnimInstance()) {
        const uint8_t* entry = anim->FindNamedEntryByName("world_collision");
        if (entry && qzAnimNamedSet::Type(entry) == kAnimNamed_Box) {
            // A stored 640 at scale 2 gives 640 / 64 * 2 / 2 = 10 as half extent.
            half = {qzAnimNamedSet::Float(entry, 12) / 64.0f * LocalScale().x / 2.0f,
                    qzAnimNamedSet::Float(entry, 16) / 64.0f * LocalScale().y / 2.0f, 5.0f};
            found = true;
            if (contactDamage > 0.0f) SetOutgoingHit(qzHitRecord(contactDamage / 4.0f, 2.0f, 0.0f));
        }
    }
    // Without a usable shape no mover is created, and Update tries again on its next pass in view.
    if (!found) return false;
    m_character.SetWorld(qzPhysicsCurrent.bodyWorld);
    qzMoverParams params;
    params.stepHeight = 2.0f;
    params.slopeLimit = 0.0f;
    params.bucket = 0;
    params.listener = &GetContactDirection();
    params.halfExtents = half;
    return m_character.CreateMover(params);
}

void qzPathCombatObject::RemoveBody() {
    // Another body may be attached instead, and that one must stay.
    if (GetBody() == &m_character) DetachBody(&m_character);
    m_character.DestroyMover();
}

void qzPathCombatObject::Update(float step) {
    if (streaming) {
        if (InView(kShowRadius)) {
            if (!m_character.HasBody() && BuildBody()) {
                // The body takes the object's position over.
                AttachBody(&m_character);
                if (qzModel* model = m_attack.Model()) model->SetVisible(true);
                if (qzAnimInstance* anim = m_attack.AnimInstance()) anim->visible = 1;
            }
            m_countdown = 0;
        } else if (m_countdown) {
            // The test before the decrement keeps the counter from wrapping below 0. Set to 3, it
            // would remove the body on the third following update spent out of view.
            if (--m_countdown == 0) {
                RemoveBody();
                if (qzModel* model = m_attack.Model()) model->SetVisible(false);
            }
        } else if (!InView(kHideRadius) && m_character.HasBody()) {
            m_character.SetFilter(0, 0);
            m_countdown = kLeaveUpdates;
            m_attack.SetAnimInstance(nullptr);
        }
    }
    // The base update runs with or without streaming, after any change of body.
    qzCombatObject::Update(step);
}
