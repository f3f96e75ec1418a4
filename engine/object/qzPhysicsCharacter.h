// A physics component around a kinematic mover: it integrates its own velocity each physics step and
// hands the mover the step's displacement. Without a mover (the normal case while no world exists)
// every operation does nothing or reports zeros.
#pragma once

#include <cstdint>

#include "engine/object/qzPhysicsComponent.h"
#include "engine/physics/qzPhysicsWorld.h"

class qzKinematicMover;
struct qzMoverParams;

class qzPhysicsCharacter : public qzPhysicsComponent, public qzKinematicBody {
    QZ_OBJECT_CLASS(qzPhysicsCharacter, qzPhysicsComponent, qzClassId::qzPhysicsCharacter)

public:
    // Takes its world from the current body world.
    qzPhysicsCharacter();
    // Starts with no world (a character embedded in another component).
    explicit qzPhysicsCharacter(qzGameObject* owner);
    ~qzPhysicsCharacter() override;

    Vec3* GetPosition(Vec3* out) const override;
    Quat* GetRotation(Quat* out) const override;
    void SetPosition(const Vec3& position) override;
    void SetRotation(const Quat&) override {}
    // Adds to the extra velocity of the next step.
    void Translate(const Vec3& v) override;
    void Update(float step) override;

    bool HasBody() const override { return m_mover != nullptr; }
    void Freeze() override;
    void Unfreeze() override;
    bool IsFrozen() const override { return m_frozen != 0; }
    void SaveVelocity() override { m_savedVelocity = m_velocity; }
    void SetFilter(uint64_t group, uint64_t mask) override;
    void GetFilter(uint64_t* group, uint64_t* mask) const override;
    uint64_t GetGroup() const override { return m_group; }
    uint64_t GetMask() const override { return m_mask; }
    void GetBounds(Vec3* centre, Vec3* halfExtents) const override;
    void OnContact(const qzContactInfo*) override {}
    void SetCentreOffset(const Vec3& offset) override;

    // The world a mover would be built in; only while there is no mover.
    void SetWorld(qzPhysicsWorld* world);
    qzPhysicsWorld* World() const { return m_world; }
    // Builds the mover in the character's world and enters it in the bucket the parameters name; false,
    // and nothing built, without a world or with a mover already there.
    bool CreateMover(const qzMoverParams& params);
    // Takes the character out of its bucket, then destroys and frees the mover.
    void DestroyMover();
    qzKinematicMover* Mover() const { return m_mover; }

    // Each physics step before the mover's phases: velocity and displacement from the accelerations.
    void Integrate();
    void PreStepPhase(int phase) override;
    void PostStep() override;

    const Vec3& Velocity() const { return m_velocity; }
    const Vec3& PreviousVelocity() const { return m_previousVelocity; }
    void SetVelocity(const Vec3& v) { m_velocity = v; }
    const Vec3& SavedVelocity() const { return m_savedVelocity; }
    void SetAccelerationA(const Vec3& a) { m_accelerationA = a; }
    void SetAccelerationB(const Vec3& a) { m_accelerationB = a; }
    const Vec3& AccelerationB() const { return m_accelerationB; }
    const Vec3& StepImpulse() const { return m_stepImpulse; }
    float Step() const { return m_step; }
    // 1 above, 2 below (on ground), 4 side: the contacts of the last physics step.
    uint32_t ContactFlags() const { return m_contactFlags; }

    uint8_t m_stopOnGround = 1;
    uint8_t m_alwaysGrounded = 0;
    uint8_t m_moves = 1; // the mover probes and carries

private:
    Vec3 m_centreOffset;
    qzPhysicsWorld* m_world = nullptr;
    qzKinematicMover* m_mover = nullptr;
    Vec3 m_accelerationA;
    Vec3 m_accelerationB;
    Vec3 m_velocity;
    Vec3 m_previousVelocity;
    Vec3 m_stepImpulse;
    uint8_t m_frozen = 0;
    Vec3 m_savedVelocity;
    Vec3 m_savedAccelerationB;
    float m_step = 0.0f;
    uint32_t m_contactFlags = 0;
    uint64_t m_group = 0;
    uint64_t m_mask = 0;
};
