// The hurt volume of an object: a kinematic body whose box, sphere or capsule follows the current
// animation frame's "defense_collision" entry (or a named shape of the owner's model), and the list of
// hits the object took recently. A shape of the same kind is resized in place; a shape of another kind
// replaces it, and the replaced one lives until the next update (contacts of this step may still
// name it). Without an entry the volume stays where it was and its filter drops to zero.
#pragma once

#include <cstdint>

#include "engine/core/qzMath.h"
#include "engine/object/qzComponent.h"
#include "engine/object/qzPhysicsActor.h"
#include "engine/render/qzAnimEntryRef.h"

class qzAnimInstance;
class qzModel;

class qzDefenseComponent : public qzComponent {
    QZ_OBJECT_CLASS(qzDefenseComponent, qzComponent, qzClassId::qzDefenseComponent)

public:
    static constexpr uint32_t kHistorySize = 31;
    static constexpr float kDefaultHalfDepth = 4.0f;
    static constexpr float kPixelsPerUnit = 64.0f;
    enum ShapeKind : int32_t { kNoShape = -1, kBox = 3, kSphere = 4, kCapsule = 5 };
    struct HitEntry {
        float timeLeft = 0.0f;
        uint32_t id = 0;
    };

    qzDefenseComponent();
    explicit qzDefenseComponent(qzGameObject* owner);
    ~qzDefenseComponent() override;
    void Reset();

    // Slot 7: finds the owner's animation instance and model and gives the actor a kinematic box in
    // the combat world.
    void Start() override;
    // Slot 10.
    void Update(float step) override;
    void UpdateFromModel();

    // Counts every remembered hit down; one that runs out takes the last entry's place.
    void TickHistory(float step);
    // A full history overwrites the entry with the least time left.
    void RememberHit(float time, uint32_t id);
    const HitEntry* FindHit(uint32_t id) const;
    uint32_t HistoryCount() const { return m_historyCount; }

    qzPhysicsActor& Actor() { return m_actor; }
    int32_t ShapeKindNow() const { return m_shapeKind; }
    const btCollisionShape* OldShape() const { return m_oldShape; }
    bool OwnerIsCombatObject() const { return m_ownerIsCombat != 0; }

    float offsetX = 0.0f, offsetY = 0.0f;
    const uint8_t* frameEntryOverride = nullptr;
    uint32_t group = 0, mask = 0;
    float depth = 0.0f; // half depth of boxes; 0: "defense_collision_z", else 4
    uint8_t useOwnerRotation = 0;
    uint8_t alwaysFilter = 0;
    uint8_t keepFilter = 0;
    char name[36] = "defense_collision";

private:
    // Resizes the shape of this kind in place or replaces it; dims: box half extents, sphere
    // (radius), capsule (radius, height).
    void SetShape(int32_t kind, const btVector3& dims);
    void ApplyFilter(bool found);
    Quat OwnerRotation() const;

    qzPhysicsActor m_actor;
    uint8_t m_ownerIsCombat = 0;
    qzAnimInstance* m_anim = nullptr;
    qzModel* m_model = nullptr;
    qzAnimEntryRef m_modelEntry;
    qzModel* m_lastModel = nullptr;
    int32_t m_shapeKind = kNoShape;
    btCollisionShape* m_oldShape = nullptr;
    HitEntry m_history[kHistorySize];
    uint8_t m_historyCount = 0;
};
