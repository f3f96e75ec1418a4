/*
 * Works out a target position for the owner from the parent's attachment point, and moves the
 * owner only when that target differs from the previous one. lastPosition holds the last target,
 * not where the owner really is, so an owner moved by other code is not pulled back until the
 * target changes.
 */
#include "engine/object/qzShapeComponent.h"

#include <cmath>

#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzAttackComponent.h"
#include "engine/object/qzEntity.h"
#include "engine/object/qzModel.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/render/qzAnimNamedSet.h"

void qzShapeComponent::AttachmentPoint(Vec3* point, Quat* rotation) {
    *point = kZeroVector;
    *rotation = kIdentityQuat;
    qzGameObject* parent = GetOwner() ? GetOwner()->GetParent() : nullptr;
    if (!parent || !parent->IsA(qzClassId::qzEntity)) return;
    // A parent with a model is answered by the model alone; its animation is not tried, even when
    // the name is missing or the entry has no shape.
    if (auto* model = static_cast<qzModel*>(parent->FindComponent(qzClassId::qzModel))) {
        if (!name) return;
        model->FindNamedEntry(m_modelEntry, name);
        float shape[6];
        if (qzReadModelShape(m_modelEntry, shape)) *point = {shape[0], shape[1], shape[2]};
        return;
    }
    auto* anim = static_cast<qzAnimInstance*>(parent->FindComponent(qzClassId::qzAnimInstance));
    if (!anim) return;
    *point = anim->offset.position;
    // Without a name or a matching entry the point stays at the animation's own offset.
    const uint8_t* entry = name ? anim->FindNamedEntryByName(name) : nullptr;
    if (!entry) return;
    // The entry's values are added to that offset in units: 32 and -16 become 0.5 and -0.25. An
    // entry of another type adds nothing.
    const uint32_t type = qzAnimNamedSet::Type(entry);
    // Points carry no angle in the bank, so the turn stays the identity.
    if (type == 0 || type == kAnimNamed_Point)
        *point = *point + Vec3{qzAnimNamedSet::Float(entry, 4) / kPixelsPerUnit,
                               qzAnimNamedSet::Float(entry, 8) / kPixelsPerUnit, 0.0f};
}

void qzShapeComponent::Update(float step) {
    qzGameObject* owner = GetOwner();
    if (!owner || !owner->IsA(qzClassId::qzEntity) || owner->GetInheritFlags() == 0) return;
    auto* entity = static_cast<qzEntity*>(owner);
    Vec3 point;
    Quat rotation;
    AttachmentPoint(&point, &rotation);
    const auto* ownAnim = static_cast<qzAnimInstance*>(owner->FindComponent(qzClassId::qzAnimInstance));
    const Vec3 animOffset = ownAnim ? ownAnim->offset.position : kZeroVector;
    // The owner's own animation offset is taken off: a point at x 3 with an animation offset of 1
    // and no further offset gives a target of x 2.
    const Vec3 position = offset - animOffset + point;
    if (!(position == lastPosition)) {
        // The body takes a velocity, so the change is divided by the step: 0.5 units in a step of
        // 0.02 asks for 25 units a second.
        if (qzTransformComponent* body = entity->GetBody()) {
            // A step of 0 would ask for an endless velocity.
            if (step > 0.0f) body->Translate((position - lastPosition) * (1.0f / step));
        } else {
            entity->SetPosition(position);
        }
    }
    if (Quat::NotEqual(rotation, lastRotation)) {
        entity->SetLocalRotation(rotation);
        if (entity->UpdatingComponents()) entity->PushTransform();
    }
    lastPosition = position;
    lastRotation = rotation;
}
