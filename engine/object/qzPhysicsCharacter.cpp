/*
 * Moves a character by its own velocity and accelerations through a kinematic mover instead of a
 * simulated rigid body. CreateMover builds the mover and enters the character in one of the
 * world's buckets; DestroyMover undoes both. Update only records the step length. The motion
 * itself happens in PreStepPhase, where phase 1 integrates a displacement that later phases probe,
 * carry and move by, and PostStep then collects the contact flags and stops vertical velocity on
 * the ground.
 */
#include "engine/object/qzPhysicsCharacter.h"

#include <new>

#include "engine/object/qzEntity.h"
#include "engine/object/qzKinematicMover.h"
#include "engine/physics/qzPhysicsWorldSet.h"

namespace {

// Null tells the callers that body coordinates are world coordinates and need no conversion.
qzEntity* ParentSpaceEntity(qzGameObject* owner) {
    if (!owner || !owner->IsA(qzClassId::qzEntity)) return nullptr;
    auto* entity = static_cast<qzEntity*>(owner);
    return entity->KeepsBodyInParentSpace() ? entity : nullptr;
}

// A component that is not a number counts as moving.
bool IsZeroVector(const Vec3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

} // namespace

qzPhysicsCharacter::qzPhysicsCharacter() : m_world(qzPhysicsCurrent.bodyWorld) {}

// The world stays null, so CreateMover refuses until SetWorld has been called.
qzPhysicsCharacter::qzPhysicsCharacter(qzGameObject* owner) {
    m_owner = owner;
}

qzPhysicsCharacter::~qzPhysicsCharacter() {
    DestroyMover();
}

void qzPhysicsCharacter::SetWorld(qzPhysicsWorld* world) {
    // Fixed while a mover exists, because DestroyMover looks for the character's bucket in this
    // world.
    if (!m_mover) m_world = world;
}

bool qzPhysicsCharacter::CreateMover(const qzMoverParams& params) {
    // No world is the game's normal state: nothing is built, silently.
    if (m_mover || !m_world || !m_world->DynamicsWorld()) return false;
    if (params.bucket < 0 || params.bucket >= qzKinematicBodySet::kBucketCount) return false;
    m_mover = new (std::nothrow) qzKinematicMover(this, m_world, params);
    if (!m_mover) return false;
    if (!m_world->KinematicBodies().Add(this, params.bucket)) {
        DestroyMover();
        return false;
    }
    return true;
}

void qzPhysicsCharacter::DestroyMover() {
    if (!m_mover) return;
    // Must come before the delete: the bucket number is read from the mover.
    if (m_world) m_world->KinematicBodies().Remove(this, m_mover->Bucket());
    m_mover->Destroy();
    delete m_mover;
    m_mover = nullptr;
}

Vec3* qzPhysicsCharacter::GetPosition(Vec3* out) const {
    Vec3 p = m_mover ? m_mover->Position() : Vec3{};
    p = p - m_centreOffset;
    if (qzEntity* entity = ParentSpaceEntity(GetOwner())) p = entity->WorldToLocalPoint(p);
    *out = p;
    return out;
}

void qzPhysicsCharacter::SetPosition(const Vec3& position) {
    if (!m_mover) return;
    Vec3 p = position;
    if (qzEntity* entity = ParentSpaceEntity(GetOwner())) p = entity->ParentToWorld(p);
    m_mover->SetPosition(p + m_centreOffset);
}

Quat* qzPhysicsCharacter::GetRotation(Quat* out) const {
    // A character stores no rotation and SetRotation is empty, so the answer is the default
    // quaternion, converted for a parent-space entity.
    Quat q;
    if (qzEntity* entity = ParentSpaceEntity(GetOwner())) q = entity->LocalToWorldRotation(q);
    *out = q;
    return out;
}

void qzPhysicsCharacter::Translate(const Vec3& v) {
    m_stepImpulse = m_stepImpulse + v;
}

void qzPhysicsCharacter::Update(float step) {
    m_step = step;
    if (m_frozen) {
        // A velocity set during a freeze is lost here; Unfreeze brings back the one Freeze stored.
        m_velocity = Vec3{};
        m_accelerationB = Vec3{};
    }
}

void qzPhysicsCharacter::Freeze() {
    if (m_frozen) return;
    m_frozen = 1;
    m_savedVelocity = m_velocity;
    m_savedAccelerationB = m_accelerationB;
}

void qzPhysicsCharacter::Unfreeze() {
    if (!m_frozen) return;
    m_frozen = 0;
    m_velocity = m_savedVelocity;
    m_accelerationB = m_savedAccelerationB;
}

void qzPhysicsCharacter::SetFilter(uint64_t group, uint64_t mask) {
    if (group == m_group && mask == m_mask) return;
    m_group = group;
    m_mask = mask;
    if (m_mover) m_mover->RefreshFilter();
}

void qzPhysicsCharacter::GetFilter(uint64_t* group, uint64_t* mask) const {
    if (group) *group = m_group;
    if (mask) *mask = m_mask;
}

void qzPhysicsCharacter::GetBounds(Vec3* centre, Vec3* halfExtents) const {
    // The centre follows GetPosition, so it is without the centre offset and in parent space where
    // the entity keeps its body there.
    GetPosition(centre);
    *halfExtents = m_mover ? m_mover->HalfExtents() : Vec3{};
}

void qzPhysicsCharacter::SetCentreOffset(const Vec3& offset) {
    // Clearing the old offset makes GetPosition return the mover's own place, from which the new
    // offset is applied. Without a mover only the offset is stored.
    m_centreOffset = Vec3{};
    Vec3 position;
    GetPosition(&position);
    SetPosition(position + offset);
    m_centreOffset = offset;
}

void qzPhysicsCharacter::Integrate() {
    if (m_frozen) {
        m_previousVelocity = m_velocity;
        m_velocity = Vec3{};
        if (m_mover) m_mover->m_displacement = Vec3{};
    } else {
        // Half the acceleration before the displacement and half after: exact for constant acceleration.
        const Vec3 h = (m_accelerationA + m_accelerationB) * (m_step * 0.5f);
        m_previousVelocity = m_velocity;
        m_velocity = m_velocity + h;
        // From rest, with acceleration -10 and a step of 0.1, h is -0.5, the displacement -0.05
        // and the final velocity -1. The step impulse adds to the displacement but never enters
        // the velocity.
        if (m_mover) m_mover->m_displacement = (m_velocity + m_stepImpulse) * m_step;
        m_velocity = m_velocity + h;
    }
    // Cleared when frozen too, so movement requested during a freeze is dropped.
    m_stepImpulse = Vec3{};
}

void qzPhysicsCharacter::PreStepPhase(int phase) {
    qzKinematicMover* mover = m_mover;
    // Phases 2, 3 and 6 use the displacement phase 1 has written, so phase 1 must run first.
    // Clearing m_moves skips the probe and the carry, but phase 6 still moves the character.
    switch (phase) {
    case 1:
        Integrate();
        if (mover) mover->BeginStep();
        return;
    case 2:
        if (mover && m_moves) mover->Probe(mover->m_displacement, m_group, m_mask);
        return;
    case 3:
        if (mover && m_moves) mover->Carry(mover->m_displacement);
        return;
    case 4:
        // The push is split over two phases: (1, 2, 0) moves the character by (1, 0, 0) here and
        // by (0, 2, 0) in phase 5.
        if (mover && mover->AcceptsPushes() && !IsZeroVector(mover->m_push)) {
            Vec3 horizontal = mover->m_push;
            horizontal.y = 0.0f;
            mover->Move(horizontal, true, m_group, m_mask);
        }
        return;
    case 5:
        if (mover && mover->AcceptsPushes() && !IsZeroVector(mover->m_push)) {
            Vec3 vertical;
            vertical.y = mover->m_push.y;
            mover->Move(vertical, true, m_group, m_mask);
        }
        return;
    case 6:
        if (mover) mover->Move(mover->m_displacement, false, m_group, m_mask);
        return;
    default:
        return;
    }
}

void qzPhysicsCharacter::PostStep() {
    if (m_mover) {
        m_contactFlags = m_mover->m_contactFlags;
        m_mover->m_previousContactFlags = m_mover->m_contactFlags;
        // Emptied so that the next step gathers its own contacts; the character's copy stays
        // readable until then.
        m_mover->m_contactFlags = 0;
    }
    // Added before the ground test below, so an always grounded character loses its vertical
    // velocity there too, upward as well as downward, while m_stopOnGround is set.
    if (m_alwaysGrounded) m_contactFlags |= qzKinematicMover::kBelow;
    if (m_stopOnGround && (m_contactFlags & qzKinematicMover::kBelow)) m_velocity.y = 0.0f;
}
