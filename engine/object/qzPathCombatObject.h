// A combat object that travels with a kinematic character body built from its "world_collision"
// entry. The body exists only while the object is in view: it is built inside 6 units of the view and
// taken away two updates after the object has left 8 units. It takes no hits.
#pragma once

#include <cstdint>

#include "engine/object/qzCombatObject.h"
#include "engine/object/qzPhysicsCharacter.h"

class qzPathCombatObject : public qzCombatObject {
    QZ_OBJECT_CLASS(qzPathCombatObject, qzCombatObject, qzClassId::qzPathCombatObject)

public:
    static constexpr float kShowRadius = 6.0f;
    static constexpr float kHideRadius = 8.0f;
    static constexpr uint8_t kLeaveUpdates = 2;

    qzPathCombatObject();
    ~qzPathCombatObject() override;

    // Slot 2: the combat object's record, then the stored values, the contact damage and the path
    // record reference.
    void ApplyDescriptor(const void* record) override;
    // Slot 3: writes the stored values and the contact damage back; the path reference stays as it is.
    void FillDescriptor(void* record) override;
    // Slot 11.
    void Update(float step) override;
    // Slot 42: no hits.
    bool CanBeHit(const qzHitRecord&) override { return false; }
    // Slot 68: the character's mover in the current body world; false, and nothing built, without a
    // world or a "world_collision" entry.
    virtual bool BuildBody();

    qzPhysicsCharacter& Character() { return m_character; }
    uint8_t Countdown() const { return m_countdown; }
    // The placement file's path record the descriptor names, null for none.
    const void* PathRecord() const { return m_pathRecord; }

    uint8_t streaming = 1; // the body follows the view
    float contactDamage = 0.0f;
    // Kept from the record and written back; nothing reads them.
    uint32_t storedValues[4] = {};
    uint32_t storedValue = 0;
    char storedName[64] = {};

private:
    // Within radius of the view; out of view without a tester.
    bool InView(float radius);
    void RemoveBody();

    qzPhysicsCharacter m_character;
    uint8_t m_countdown = 0;
    const void* m_pathRecord = nullptr;
};
