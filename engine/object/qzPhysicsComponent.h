// The base of the physics bodies an entity carries (the rigid-body actor and the kinematic character):
// a transform component whose position and rotation are the body's, with a 64-bit collision filter.
// It owns its body as the body's user pointer. It has no instances of its own. The operations below continue
// the transform component's slots.
#pragma once

#include <cstdint>

#include "engine/core/qzMath.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/physics/qzPhysicsWorld.h"

class qzPhysicsComponent : public qzTransformComponent, public qzBodyOwner {
    QZ_OBJECT_CLASS(qzPhysicsComponent, qzTransformComponent, qzClassId::qzPhysicsComponent)

public:
    // Slot 22: whether the simulated body (or mover) exists.
    virtual bool HasBody() const = 0;
    // Slots 23-25: freezing keeps the velocities to give back on unfreezing.
    virtual void Freeze() = 0;
    virtual void Unfreeze() = 0;
    virtual bool IsFrozen() const = 0;
    // Slot 26.
    virtual void SaveVelocity() = 0;
    // Slots 27-30: the collision filter, a 64-bit group and a 64-bit mask.
    virtual void SetFilter(uint64_t group, uint64_t mask) = 0;
    virtual void GetFilter(uint64_t* group, uint64_t* mask) const = 0;
    uint64_t GetGroup() const override = 0;
    uint64_t GetMask() const override = 0;
    // Slot 31: the body's bounds as centre and half extents; zeros without a shape.
    virtual void GetBounds(Vec3* centre, Vec3* halfExtents) const = 0;
    // Slot 32: one contact of the body.
    void OnContact(const qzContactInfo* contact) override = 0;
    // Slot 33: moves the body's origin against its reported position; the reported position stays.
    virtual void SetCentreOffset(const Vec3& offset) = 0;
};
