// The attack volume of an object: each frame the current animation frame's "attack_collision" entry
// (or a named shape of the owner's model) becomes a collision query in the combat world. Boxes and
// spheres go to the first query set, rays to the second; the owner reads the results a frame later.
// Without a combat world the component never queries.
#pragma once

#include <cstdint>

#include "engine/core/qzMath.h"
#include "engine/object/qzComponent.h"
#include "engine/physics/qzCollisionQuery.h"
#include "engine/render/qzAnimEntryRef.h"

class qzAnimInstance;
class qzCollisionQuerySet;
class qzEntity;
class qzModel;
class qzPhysicsWorld;

class qzAttackComponent : public qzComponent {
    QZ_OBJECT_CLASS(qzAttackComponent, qzComponent, qzClassId::qzAttackComponent)

public:
    static constexpr float kPixelsPerUnit = 64.0f;
    static constexpr float kDefaultHalfDepth = 8.5f;
    static constexpr float kDefaultRayLength = 100.0f;

    qzAttackComponent();
    explicit qzAttackComponent(qzGameObject* owner);
    ~qzAttackComponent() override;
    void Reset();

    // Slot 7: finds the owner's animation instance and model and the combat world, and builds the two
    // query sets in the current combat query context.
    void Start() override;
    // Slot 10.
    void Update(float step) override;

    void QueryFromFrame();
    void QueryFromModel();

    qzCollisionQuerySet* BoxSet() const { return m_sets[0]; }
    qzCollisionQuerySet* RaySet() const { return m_sets[1]; }
    qzAnimInstance* AnimInstance() const { return m_anim; }
    void SetAnimInstance(qzAnimInstance* anim) { m_anim = anim; }
    qzModel* Model() const { return m_model; }
    bool OwnerIsCombatObject() const { return m_ownerIsCombat != 0; }

    uint64_t group = 0;
    uint64_t mask = 0;
    float depth = 0.0f; // half depth of boxes; 0: the "attack_collision_z" entry, else 8.5
    Vec3 offset = kZeroVector;
    Quat rotation = kIdentityQuat;
    char name[36] = "attack_collision";
    uint8_t disabled = 0;
    const uint8_t* frameEntryOverride = nullptr; // used instead of the frame's entry
    float rayLength = kDefaultRayLength;

private:
    void OwnerTransform(Vec3* position, Quat* rotation, Vec3* scale) const;
    void DeleteSets();

    qzAnimInstance* m_anim = nullptr;
    qzModel* m_model = nullptr;
    qzAnimEntryRef m_modelEntry;
    qzModel* m_lastModel = nullptr;
    qzPhysicsWorld* m_world = nullptr;
    uint8_t m_ownsSets = 0;
    qzCollisionQuerySet* m_sets[2] = {};
    qzEntity* m_ownerEntity = nullptr;
    uint8_t m_ownerIsCombat = 0;
};

// A frame entry's box or circle in pixels. The bank's entries hold no angle, so it is 0 from them.
struct qzFrameShape {
    float x = 0.0f, y = 0.0f;
    float width = 0.0f, height = 0.0f; // box
    float radius = 0.0f;               // circle
    float angle = 0.0f;                // degrees
};

// The oriented box of a frame box for an owner at position p, rotation q and scale s; the half depth
// is left at 5 for the caller to replace. A mirrored owner (s.x < 0) turns the box the other way and
// keeps positive extents.
qzCollisionBox qzAttackBoxFromFrame(const qzFrameShape& box, const qzAnimInstance* anim, const Vec3& offset,
                                    const Quat& rotation, const Vec3& p, const Quat& q, const Vec3& s);
// The sphere of a frame circle; no rotation.
void qzAttackSphereFromFrame(const qzFrameShape& circle, const qzAnimInstance* anim, const Vec3& offset,
                             const Vec3& p, const Vec3& s, Vec3* centre, float* radius);
// Six floats of a model entry's "shape" value (position, then half extents); false without one.
bool qzReadModelShape(qzAnimEntryRef& entry, float out[6]);
