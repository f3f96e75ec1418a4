/*
 * Builds collision queries from the owner's attack shapes. Start looks up the animation instance,
 * the model and the combat world and creates two query sets; Update then adds at most one query
 * from the frame entry and one from the model's shape, with the component's group and mask. Frame
 * boxes and circles are in pixels and go through free functions that scale them to world units and
 * handle mirroring; model shapes are scaled by the owner alone.
 */
#include "engine/object/qzAttackComponent.h"

#include <cmath>
#include <cstring>

#include "engine/core/qzHash.h"
#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzCollisionQuerySet.h"
#include "engine/object/qzEntity.h"
#include "engine/object/qzModel.h"
#include "engine/physics/qzPhysicsWorldSet.h"
#include "engine/render/ModelFile.h"
#include "engine/render/qzAnimNamedSet.h"

namespace {

void AnimOffset(const qzAnimInstance* anim, Vec3* offset, float* sx, float* sy) {
    *offset = anim ? anim->offset.position : kZeroVector;
    *sx = anim ? anim->offset.scale.x : 1.0f;
    *sy = anim ? anim->offset.scale.y : 1.0f;
}

// A model entry's "active" integer: absent or of another type counts as active.
bool ModelEntryActive(qzAnimEntryRef& entry) {
    qzAnimLookupCache cache;
    entry.FindProperty(cache, "active");
    if (entry.GetValueType(cache) != ModelFile::kValue_Integer) return true;
    const uint8_t* value = entry.GetValueAtTime(cache, 4);
    return !value || ModelFile::U32(value, 0) == 1;
}

} // namespace

bool qzReadModelShape(qzAnimEntryRef& entry, float out[6]) {
    qzAnimLookupCache cache;
    entry.FindProperty(cache, "shape");
    if (entry.GetValueType(cache) == 255) return false;
    const uint8_t* value = entry.GetValueAtTime(cache, 24);
    if (!value) return false;
    for (int i = 0; i < 6; ++i) out[i] = ModelFile::F32(value, 4 * i);
    return true;
}

qzCollisionBox qzAttackBoxFromFrame(const qzFrameShape& box, const qzAnimInstance* anim, const Vec3& offset,
                                    const Quat& rotation, const Vec3& p, const Quat& q, const Vec3& s) {
    Vec3 ao;
    float asx, asy;
    AnimOffset(anim, &ao, &asx, &asy);
    const float k = qzAttackComponent::kPixelsPerUnit;
    // Pixels become units before the owner's turn: x 128 at scale -1 is 128 / 64 * -1 = -2, on the
    // mirrored side. The animation's and the component's offsets are added as they are, without
    // the owner's scale.
    const Vec3 local = {ao.x + offset.x + s.x * box.x * asx / k, ao.y + offset.y + s.y * box.y * asy / k,
                        ao.z + offset.z};
    const float half[3] = {std::fabs(box.width / k * asx * s.x) / 2.0f,
                           std::fabs(box.height / k * asy * s.y) / 2.0f, 5.0f};
    const Quat r1 = Quat::Multiply(rotation, q);
    const Vec3 c = r1.Rotate(local) + p;
    // Degrees to radians, turned the other way for a mirrored owner: 90 gives 1.5708, or -1.5708
    // when s.x is negative. The quaternion below turns about z and takes half of this angle, so 90
    // gives 0.7071 for both z and w.
    const float alpha = box.angle / 180.0f * 3.14159265f * (s.x > 0.0f ? 1.0f : -1.0f);
    const Quat turn = {0.0f, 0.0f, std::sin(alpha / 2.0f), std::cos(alpha / 2.0f)};
    const Quat r = Quat::Multiply(r1, turn);
    const float centre[3] = {c.x, c.y, c.z};
    return qzCollisionBox(centre, half, r.w, r.x, r.y, r.z);
}

// The centre is not turned with the owner, and the radius follows the x scales alone: 32 pixels at
// s.x = -2 give 32 / 64 * -2 = -1, made positive to 1.
void qzAttackSphereFromFrame(const qzFrameShape& circle, const qzAnimInstance* anim, const Vec3& offset,
                             const Vec3& p, const Vec3& s, Vec3* centre, float* radius) {
    Vec3 ao;
    float asx, asy;
    AnimOffset(anim, &ao, &asx, &asy);
    const float k = qzAttackComponent::kPixelsPerUnit;
    *centre = {p.x + ao.x + offset.x + s.x * circle.x * asx / k,
               p.y + ao.y + offset.y + s.y * circle.y * asy / k, p.z + ao.z + offset.z};
    // A mirrored owner would give a negative radius.
    *radius = std::fabs(circle.radius / k * asx * s.x);
}

qzAttackComponent::qzAttackComponent() {
    Reset();
}

qzAttackComponent::qzAttackComponent(qzGameObject* owner) {
    m_owner = owner;
    Reset();
}

qzAttackComponent::~qzAttackComponent() {
    DeleteSets();
}

void qzAttackComponent::Reset() {
    group = mask = 0;
    depth = 0.0f;
    offset = kZeroVector;
    rotation = kIdentityQuat;
    std::strcpy(name, "attack_collision");
    disabled = 0;
    frameEntryOverride = nullptr;
    rayLength = kDefaultRayLength;
}

// Leaves null pointers and no ownership behind, so Start can call it before building new sets, and
// the destructor can call it when Start never ran.
void qzAttackComponent::DeleteSets() {
    if (m_ownsSets) {
        delete m_sets[0];
        delete m_sets[1];
    }
    m_sets[0] = m_sets[1] = nullptr;
    m_ownsSets = 0;
}

void qzAttackComponent::Start() {
    qzGameObject* owner = GetOwner();
    m_anim = owner ? static_cast<qzAnimInstance*>(owner->FindComponent(qzClassId::qzAnimInstance)) : nullptr;
    m_model = owner ? static_cast<qzModel*>(owner->FindComponent(qzClassId::qzModel)) : nullptr;
    m_world = qzPhysicsCurrent.combatWorld;
    DeleteSets();
    m_sets[0] = new qzCollisionQuerySet(owner, qzPhysicsCurrent.combatQueries);
    m_sets[1] = new qzCollisionQuerySet(owner, qzPhysicsCurrent.combatQueries);
    m_ownsSets = 1;
    // The cast needs the class check first. For an owner that is no qzEntity the pointer stays
    // null and OwnerTransform gives the identity, so its shapes lie around the origin.
    m_ownerEntity = owner && owner->IsA(qzClassId::qzEntity) ? static_cast<qzEntity*>(owner) : nullptr;
    m_ownerIsCombat = owner && owner->IsA(qzClassId::qzCombatObject) ? 1 : 0;
}

void qzAttackComponent::Update(float) {
    // Both query methods use the first set without a test of their own, so they rely on this check
    // and on an earlier Start. One of group and mask is enough to go on.
    if (!m_world || !m_sets[0] || (!group && !mask) || disabled) return;
    if (GetOwner() && GetOwner()->IsDestroyRequested()) return;
    QueryFromFrame();
    QueryFromModel();
}

void qzAttackComponent::OwnerTransform(Vec3* p, Quat* q, Vec3* s) const {
    *p = kZeroVector;
    *q = kIdentityQuat;
    *s = {1.0f, 1.0f, 1.0f};
    if (m_ownerEntity) m_ownerEntity->GetWorldTransform(p, q, s);
}

void qzAttackComponent::QueryFromFrame() {
    Vec3 p, s;
    Quat q;
    OwnerTransform(&p, &q, &s);
    const uint8_t* entry = frameEntryOverride;
    if (!entry && m_anim) entry = m_anim->FindNamedEntryByName("attack_collision");
    if (!entry) return;
    const uint8_t* zEntry = m_anim ? m_anim->FindNamedEntryByName("attack_collision_z") : nullptr;
    qzFrameShape shape;
    shape.x = qzAnimNamedSet::Float(entry, 4);
    shape.y = qzAnimNamedSet::Float(entry, 8);
    switch (qzAnimNamedSet::Type(entry)) {
    case kAnimNamed_Point: {
        if (!m_sets[1] || !m_sets[1]->IsEnabled()) return;
        // Twice the arcsine of q.z is the owner's angle when it turns about z alone. With no turn
        // theta is 0 and the ray points along y, flipped by a negative s.y.
        const float theta = 2.0f * std::asin(q.z) - shape.angle / 57.295776f;
        const float origin[3] = {p.x + shape.x / kPixelsPerUnit * s.x, p.y + shape.y / kPixelsPerUnit * s.y,
                                 p.z};
        const float direction[3] = {std::sin(theta) * s.x, std::cos(theta) * s.y, 0.0f};
        m_sets[1]->AddRay(rayLength, origin, direction, group, mask);
        break;
    }
    case kAnimNamed_Box: {
        shape.width = qzAnimNamedSet::Float(entry, 12);
        shape.height = qzAnimNamedSet::Float(entry, 16);
        qzCollisionBox box = qzAttackBoxFromFrame(shape, m_anim, offset, rotation, p, q, s);
        float halfDepth = kDefaultHalfDepth;
        // A depth set on the component wins over the entry. The chosen value replaces the 5 that
        // came with the box and is not scaled by the owner.
        if (depth != 0.0f)
            halfDepth = depth;
        else if (zEntry && qzAnimNamedSet::Type(zEntry) == kAnimNamed_Float)
            halfDepth = qzAnimNamedSet::Float(zEntry, 4);
        box.halfExtents[2] = halfDepth;
        m_sets[0]->AddOrientedBox(box, group, mask);
        break;
    }
    case kAnimNamed_Circle: {
        shape.radius = qzAnimNamedSet::Float(entry, 12);
        Vec3 centre;
        float radius;
        qzAttackSphereFromFrame(shape, m_anim, offset, p, s, &centre, &radius);
        const float c[3] = {centre.x, centre.y, centre.z};
        m_sets[0]->AddSphere(c, radius, group, mask);
        break;
    }
    default:
        break;
    }
}

void qzAttackComponent::QueryFromModel() {
    if (!m_model) return;
    // The entry is searched for once per model, so name has to be set before the first query; a
    // later change takes effect when the model pointer changes.
    if (m_lastModel != m_model) {
        m_model->FindNamedEntry(m_modelEntry, name);
        m_lastModel = m_model;
    }
    if (!m_modelEntry.owner || !ModelEntryActive(m_modelEntry)) return;
    float shape[6];
    if (!qzReadModelShape(m_modelEntry, shape)) return;
    Vec3 p, s;
    Quat q;
    OwnerTransform(&p, &q, &s);
    const float centre[3] = {p.x, p.y, p.z};
    const float half[3] = {shape[3] * s.x, shape[4] * s.y, shape[5] * s.z};
    m_sets[0]->AddOrientedBox(qzCollisionBox(centre, half, q.w, q.x, q.y, q.z), group, mask);
}
