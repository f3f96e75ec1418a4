// A physics component around a rigid body of the dynamics world. Without a body (the normal case
// while no world exists) every operation does nothing or reports zeros.
#pragma once

#include <cstdint>

#include "engine/object/qzPhysicsComponent.h"
#include "engine/physics/qzPhysicsWorld.h"

class qzPhysicsActor : public qzPhysicsComponent {
    QZ_OBJECT_CLASS(qzPhysicsActor, qzPhysicsComponent, qzClassId::qzPhysicsActor)

public:
    using ContactCallback = void (*)(void* user, const qzContactInfo* contact);

    // Takes its world from the current body world.
    qzPhysicsActor();
    // Starts with no world (an actor embedded in another component).
    explicit qzPhysicsActor(qzGameObject* owner);
    ~qzPhysicsActor() override;
    void Teardown();

    Vec3* GetPosition(Vec3* out) const override;
    Quat* GetRotation(Quat* out) const override;
    void SetPosition(const Vec3& position) override;
    void SetRotation(const Quat& rotation) override;
    void Translate(const Vec3& v) override;
    void Update(float step) override;

    bool HasBody() const override { return m_parts.body != nullptr; }
    void Freeze() override;
    void Unfreeze() override;
    bool IsFrozen() const override { return m_frozen != 0; }
    void SaveVelocity() override;
    void SetFilter(uint64_t group, uint64_t mask) override;
    void GetFilter(uint64_t* group, uint64_t* mask) const override;
    uint64_t GetGroup() const override { return m_group; }
    uint64_t GetMask() const override { return m_mask; }
    void GetBounds(Vec3* centre, Vec3* halfExtents) const override;
    void OnContact(const qzContactInfo* contact) override;
    void SetCentreOffset(const Vec3& offset) override;
    // Slots 34 and 35.
    virtual void AfterSaveVelocity() {}
    virtual void SaveVelocityAndNotify();

    // Removes the body's pairs from the pair cache.
    void ResetPairs();
    // Gives the actor a box body in the current combat world; false, and nothing built, without one.
    bool CreateBoxBody(float hx, float hy, float hz);
    void SetContactCallback(ContactCallback callback, void* user) {
        m_contactCallback = callback;
        m_contactUser = user;
    }
    // The body takes shape as its collision shape and the actor owns it; the shape it had is handed
    // back for the caller to delete.
    btCollisionShape* ReplaceShape(btCollisionShape* shape);
    btCollisionShape* Shape() const { return m_parts.shape; }
    // An embedded actor learns its owner when its container does.
    void SetEmbeddedOwner(qzGameObject* owner) { m_owner = owner; }
    btRigidBody* Body() const { return m_parts.body; }
    qzPhysicsWorld* World() const { return m_world; }
    const Vec3& SavedLinearVelocity() const { return m_savedLinear; }

private:
    void Wake();

    Vec3 m_centreOffset;
    uint64_t m_group = 0;
    uint64_t m_mask = 0;
    qzPhysicsWorld* m_world = nullptr;
    qzBoxBodyParts m_parts;
    Vec3 m_savedLinear;
    Vec3 m_savedAngular;
    Vec3 m_pending;
    uint8_t m_frozen = 0;
    ContactCallback m_contactCallback = nullptr;
    void* m_contactUser = nullptr;

public:
    // The component an embedded actor belongs to (a defense volume), or null.
    qzComponent* container = nullptr;
};
