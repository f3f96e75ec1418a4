// A physics body for the object tests: a collision filter and a box around its position, and nothing
// that simulates.
#pragma once

#include <cstdint>

#include "engine/object/qzPhysicsComponent.h"
#include "engine/object/qzWorldObject.h"

// Gives object tests a body with a collision filter and a box but no simulation: freezing,
// velocity, contacts and centre offsets do nothing, and IsFrozen stays false even after Freeze.
// SetFilter stores the two words that GetFilter, GetGroup and GetMask hand back.
class BoxBody : public qzPhysicsComponent {
    QZ_OBJECT_CLASS_SHARED_ID(BoxBody)

public:
    BoxBody() = default;
    BoxBody(uint64_t g, uint64_t m) : group(g), mask(m) {}
    bool HasBody() const override { return true; }
    void Freeze() override {}
    void Unfreeze() override {}
    bool IsFrozen() const override { return false; }
    void SaveVelocity() override {}
    void SetFilter(uint64_t g, uint64_t m) override {
        group = g;
        mask = m;
    }
    void GetFilter(uint64_t* g, uint64_t* m) const override {
        *g = group;
        *m = mask;
    }
    uint64_t GetGroup() const override { return group; }
    uint64_t GetMask() const override { return mask; }
    // The centre is read anew through GetPosition, so the box follows the body. At the origin it
    // spans -1 to 1 in x and z.
    void GetBounds(Vec3* centre, Vec3* halfExtents) const override {
        GetPosition(centre);
        *halfExtents = half;
    }
    void OnContact(const qzContactInfo*) override {}
    void SetCentreOffset(const Vec3&) override {}

    uint64_t group = qzWorldObject::kStandableGroup;
    uint64_t mask = 0;
    Vec3 half = {1.0f, 0.5f, 1.0f};
};
