// Gathers, per physics step, which collision groups touch its owner from which side, and passes each
// contact on to up to two callbacks. Contacts of the running step are written into one buffer while
// readers see the other: Update (once a frame) exchanges them and clears the new write buffer, so a
// reader sees the contacts of the last completed step.
#pragma once

#include <cstdint>

#include "engine/core/qzMath.h"
#include "engine/object/qzComponent.h"

class qzPhysicsComponent;

// What a kinematic mover hands the contact listeners of the bodies it touches.
struct qzContactRecord {
    Vec3 normal; // towards the receiver
    float distance = 0.0f;
    Vec3 point;
    qzPhysicsComponent* receiver = nullptr;
    qzPhysicsComponent* other = nullptr;
    uint8_t flag = 0; // 0 from sweeps, 1 from probes
};

class qzContactDirection : public qzComponent {
    QZ_OBJECT_CLASS(qzContactDirection, qzComponent, qzClassId::qzContactDirection)

public:
    // Sides in slot order.
    enum Side { kAbove, kNegativeX, kPositiveX, kBelow, kNegativeZ, kPositiveZ, kSideCount };
    struct Slot {
        uint64_t groups = 0;
        uint64_t masks = 0;
    };

    using OwnerCallback = void (*)(qzGameObject* owner, const qzContactRecord* record);
    using UserCallback = void (*)(void* user, const qzContactRecord* record);
    // Answering false vetoes a link the mover's probe would make.
    using FilterCallback = bool (*)(const qzContactRecord* record);

    // Slot 10: the write buffer becomes the read buffer; the former read buffer is cleared for writing.
    void Update(float step) override;

    // Adds the other body's group and mask to the side the normal names (none when no component of
    // the normal exceeds 0.5 in magnitude), then calls the owner callback and the user callback.
    void OnContact(const qzContactRecord& record);
    // The filter callback's answer; true without one.
    bool AllowsLink(const qzContactRecord& record) const;

    // What touched the owner from a side in the last completed step.
    const Slot& GetSide(Side side) const { return m_buffers[m_read][side]; }
    // The side a contact normal names, or kSideCount for none.
    static Side SideOfNormal(const Vec3& normal);

    void SetOwnerCallback(OwnerCallback callback) { m_ownerCallback = callback; }
    void SetUserCallback(UserCallback callback, void* user) {
        m_userCallback = callback;
        m_user = user;
    }
    void SetFilterCallback(FilterCallback callback) { m_filterCallback = callback; }
    // Forgets the callbacks and clears both buffers.
    void Clear();

private:
    OwnerCallback m_ownerCallback = nullptr;
    UserCallback m_userCallback = nullptr;
    void* m_user = nullptr;
    FilterCallback m_filterCallback = nullptr;
    Slot m_buffers[2][kSideCount] = {};
    int m_read = 0;
    int m_write = 1;
};
