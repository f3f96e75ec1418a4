/*
 * Ties an object's position, rotation, velocity and contacts to a Bullet rigid body. The body's
 * origin lies m_centreOffset away from the reported position, and positions are converted for an
 * entity that keeps its body in parent space. Translate only collects movement; Update applies it
 * through SetPosition and clears it. Freeze stores the velocities, Update holds the body at zero
 * while frozen, and Unfreeze puts them back. Shape and filter changes drop the body's cached pairs
 * so that Bullet finds them anew.
 */
#include "engine/object/qzPhysicsActor.h"

#include "engine/object/qzEntity.h"
#include "engine/physics/qzPhysicsWorldSet.h"

namespace {

btVector3 ToBullet(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}

Vec3 FromBullet(const btVector3& v) {
    Vec3 out;
    out.Set(v.x(), v.y(), v.z());
    return out;
}

Vec3 Add(const Vec3& a, const Vec3& b) {
    Vec3 out;
    out.Set(a.x + b.x, a.y + b.y, a.z + b.z);
    return out;
}

} // namespace

qzPhysicsActor::qzPhysicsActor() : m_world(qzPhysicsCurrent.bodyWorld) {}

qzPhysicsActor::qzPhysicsActor(qzGameObject* owner) {
    m_owner = owner;
}

qzPhysicsActor::~qzPhysicsActor() {
    Teardown();
}

void qzPhysicsActor::Teardown() {
    qzDestroyBoxBody(m_world ? m_world->DynamicsWorld() : nullptr, &m_parts);
}

bool qzPhysicsActor::CreateBoxBody(float hx, float hy, float hz) {
    if (m_parts.body) return false;
    if (!qzCreateBoxBody(this, hx, hy, hz, &m_parts)) return false;
    // Set only once the body exists: Teardown, ReplaceShape and ResetPairs must reach the world
    // that holds it, not the body world the constructor may have taken.
    m_world = qzPhysicsCurrent.combatWorld;
    return true;
}

Vec3* qzPhysicsActor::GetPosition(Vec3* out) const {
    Vec3 origin;
    if (m_parts.motionState) {
        btTransform t;
        m_parts.motionState->getWorldTransform(t);
        origin = FromBullet(t.getOrigin());
    } else if (m_parts.body) {
        origin = FromBullet(m_parts.body->getWorldTransform().getOrigin());
    }
    // With the body at y = 3 and an offset of 1, the position is 2. SetPosition goes the other
    // way: it converts first, then adds the offset.
    origin.Set(origin.x - m_centreOffset.x, origin.y - m_centreOffset.y, origin.z - m_centreOffset.z);
    auto* entity =
        GetOwner() && GetOwner()->IsA(qzClassId::qzEntity) ? static_cast<qzEntity*>(GetOwner()) : nullptr;
    if (entity && entity->KeepsBodyInParentSpace()) origin = entity->WorldToLocalPoint(origin);
    *out = origin;
    return out;
}

// Needs a body; the callers check for one. In Bullet a body with deactivation disabled never
// sleeps and one with simulation disabled is not simulated, so both states are kept.
void qzPhysicsActor::Wake() {
    const int state = m_parts.body->getActivationState();
    if (state != DISABLE_DEACTIVATION && state != DISABLE_SIMULATION)
        m_parts.body->setActivationState(ACTIVE_TAG);
    m_parts.body->setDeactivationTime(0);
}

void qzPhysicsActor::SetPosition(const Vec3& position) {
    if (!m_parts.body) return;
    Vec3 p = position;
    auto* entity =
        GetOwner() && GetOwner()->IsA(qzClassId::qzEntity) ? static_cast<qzEntity*>(GetOwner()) : nullptr;
    if (entity && entity->KeepsBodyInParentSpace()) p = entity->ParentToWorld(p);
    Wake();
    const btVector3 origin = ToBullet(Add(p, m_centreOffset));
    if (m_parts.motionState) {
        btTransform t;
        m_parts.motionState->getWorldTransform(t);
        t.setOrigin(origin);
        // GetPosition reads the motion state first, so moving the body alone would leave the old
        // position reported.
        m_parts.motionState->setWorldTransform(t);
        m_parts.body->setCenterOfMassTransform(t);
    } else {
        btTransform t = m_parts.body->getWorldTransform();
        t.setOrigin(origin);
        m_parts.body->setWorldTransform(t);
    }
}

Quat* qzPhysicsActor::GetRotation(Quat* out) const {
    Quat q;
    if (m_parts.body) {
        btQuaternion r;
        m_parts.body->getWorldTransform().getBasis().getRotation(r);
        q.x = r.x();
        q.y = r.y();
        q.z = r.z();
        q.w = r.w();
    }
    auto* entity =
        GetOwner() && GetOwner()->IsA(qzClassId::qzEntity) ? static_cast<qzEntity*>(GetOwner()) : nullptr;
    if (entity && entity->KeepsBodyInParentSpace()) q = entity->LocalToWorldRotation(q);
    *out = q;
    return out;
}

void qzPhysicsActor::SetRotation(const Quat& rotation) {
    if (!m_parts.body) return;
    Quat q = rotation;
    auto* entity =
        GetOwner() && GetOwner()->IsA(qzClassId::qzEntity) ? static_cast<qzEntity*>(GetOwner()) : nullptr;
    if (entity && entity->KeepsBodyInParentSpace()) q = entity->WorldToLocalRotation(q);
    Wake();
    // Starting from the current transform keeps the origin, so the body turns in place.
    btTransform t;
    if (m_parts.motionState)
        m_parts.motionState->getWorldTransform(t);
    else
        t = m_parts.body->getWorldTransform();
    // setRotation scales by 2 / |q|^2, so an unnormalised quaternion still gives a rotation.
    t.getBasis().setRotation(btQuaternion(q.x, q.y, q.z, q.w));
    m_parts.body->setCenterOfMassTransform(t);
    if (m_parts.motionState) m_parts.motionState->setWorldTransform(t);
}

void qzPhysicsActor::Translate(const Vec3& v) {
    if (!m_parts.body || m_frozen) return;
    // The sum is a velocity: calls with 2 and 4 before an Update of 0.5 move the object by 3.
    m_pending = Add(m_pending, v);
}

void qzPhysicsActor::Update(float step) {
    if (!m_parts.body) return;
    // Movement collected before the freeze stays in m_pending and is applied by the first update
    // after Unfreeze.
    if (m_frozen) {
        m_parts.body->setLinearVelocity(btVector3(0, 0, 0));
        m_parts.body->setAngularVelocity(btVector3(0, 0, 0));
        return;
    }
    // Leaving here lets a resting body sleep on, since SetPosition wakes it.
    if (m_pending.x == 0.0f && m_pending.y == 0.0f && m_pending.z == 0.0f) return;
    Vec3 position;
    GetPosition(&position);
    position.Set(position.x + m_pending.x * step, position.y + m_pending.y * step,
                 position.z + m_pending.z * step);
    SetPosition(position);
    m_pending = Vec3{};
}

void qzPhysicsActor::Freeze() {
    // A second pass would replace the stored velocities with the zeros Update has set since the
    // first.
    if (m_frozen) return;
    m_frozen = 1;
    if (!m_parts.body) return;
    m_savedLinear = FromBullet(m_parts.body->getLinearVelocity());
    m_savedAngular = FromBullet(m_parts.body->getAngularVelocity());
}

void qzPhysicsActor::Unfreeze() {
    if (!m_frozen) return;
    m_frozen = 0;
    if (!m_parts.body) return;
    // Setting a velocity does not wake a sleeping body in Bullet.
    Wake();
    m_parts.body->setLinearVelocity(ToBullet(m_savedLinear));
    m_parts.body->setAngularVelocity(ToBullet(m_savedAngular));
}

void qzPhysicsActor::SaveVelocity() {
    // Freeze uses the same field, so Unfreeze restores whichever linear velocity was stored last.
    m_savedLinear = m_parts.body ? FromBullet(m_parts.body->getLinearVelocity()) : Vec3{};
}

void qzPhysicsActor::SaveVelocityAndNotify() {
    SaveVelocity();
    AfterSaveVelocity();
}

btCollisionShape* qzPhysicsActor::ReplaceShape(btCollisionShape* shape) {
    // On this null the new shape has not been taken and still belongs to the caller.
    if (!m_parts.body || !shape) return nullptr;
    btCollisionShape* old = m_parts.shape;
    m_parts.body->setCollisionShape(shape);
    m_parts.shape = shape;
    // Cached pairs hold collision algorithms chosen for the old shape. Once they are gone, the
    // bounds are refreshed so that the broadphase works with the new shape's size.
    ResetPairs();
    if (m_world && m_world->DynamicsWorld()) m_world->DynamicsWorld()->updateSingleAabb(m_parts.body);
    return old;
}

void qzPhysicsActor::ResetPairs() {
    if (!m_parts.body || !m_world || !m_world->DynamicsWorld()) return;
    btBroadphaseProxy* proxy = m_parts.body->getBroadphaseHandle();
    if (!proxy) return;
    btDiscreteDynamicsWorld* world = m_world->DynamicsWorld();
    world->getBroadphase()->getOverlappingPairCache()->removeOverlappingPairsContainingProxy(
        proxy, world->getDispatcher());
}

void qzPhysicsActor::SetFilter(uint64_t group, uint64_t mask) {
    if (group == m_group && mask == m_mask) return;
    m_group = group;
    m_mask = mask;
    // The proxy's own fields stay all ones: the pair filter reads the 64-bit values from here. The proxy
    // is entered again so that bodies it already overlaps meet the new filter at the next step.
    ResetPairs();
    if (m_parts.body && m_world && m_world->DynamicsWorld())
        m_world->DynamicsWorld()->refreshBroadphaseProxy(m_parts.body);
}

void qzPhysicsActor::GetFilter(uint64_t* group, uint64_t* mask) const {
    if (group) *group = m_group;
    if (mask) *mask = m_mask;
}

void qzPhysicsActor::GetBounds(Vec3* centre, Vec3* halfExtents) const {
    *centre = Vec3{};
    *halfExtents = Vec3{};
    if (!m_parts.shape || !m_parts.body) return;
    btVector3 lo, hi;
    // This is a world-space box around the body itself; unlike GetPosition, it takes off no centre
    // offset and does no parent-space conversion. On one axis, lo = 1 and hi = 5 give centre 3 and
    // half extent 2.
    m_parts.shape->getAabb(m_parts.body->getWorldTransform(), lo, hi);
    *centre = FromBullet((lo + hi) * 0.5f);
    *halfExtents = FromBullet((hi - lo) * 0.5f);
}

void qzPhysicsActor::OnContact(const qzContactInfo* contact) {
    // A callback replaces the entity's notifications altogether.
    if (m_contactCallback) {
        m_contactCallback(m_contactUser, contact);
        return;
    }
    qzGameObject* owner = GetOwner();
    if (!owner || !owner->IsA(qzClassId::qzEntity)) return;
    auto* entity = static_cast<qzEntity*>(owner);
    // Bodies are owned by physics components; the other's owner is handed on when it is an entity.
    auto* other = contact && contact->other ? static_cast<qzPhysicsComponent*>(contact->other) : nullptr;
    if (other && other->GetOwner()) {
        qzGameObject* otherOwner = other->GetOwner();
        entity->OnContact(otherOwner->IsA(qzClassId::qzEntity) ? static_cast<qzEntity*>(otherOwner) : nullptr,
                          contact);
    }
    // Also reached when the contact is null or the other side has no owner.
    entity->OnBodyContact(contact);
}

void qzPhysicsActor::SetCentreOffset(const Vec3& offset) {
    // With the offset cleared, GetPosition gives the body's own origin, and the new offset is
    // added to that. A body at y = 3 given an offset of 1 moves to 4 and reports 3. An earlier
    // offset is not taken back out of the body's place.
    m_centreOffset = Vec3{};
    Vec3 position;
    GetPosition(&position);
    SetPosition(Add(position, offset));
    m_centreOffset = offset;
}
