/*
 * Sorts contacts by the side they come from, OR-ing the other body's filter bits into a write
 * buffer that Update swaps with the one readers see. OnContact then forwards the record to the
 * callbacks, while AllowsLink only asks a filter callback and stores nothing.
 */
#include "engine/object/qzContactDirection.h"

#include "engine/object/qzPhysicsComponent.h"

void qzContactDirection::Update(float) {
    const int read = m_read;
    m_read = m_write;
    m_write = read;
    for (Slot& slot : m_buffers[m_write]) slot = {};
}

// Y is tested before X and Z, so (0.6, 0.7, 0) gives kBelow. The normal points towards the
// receiver, so an upward one means the other body is underneath.
qzContactDirection::Side qzContactDirection::SideOfNormal(const Vec3& n) {
    if (n.y > 0.5f) return kBelow;
    if (n.y < -0.5f) return kAbove;
    if (n.x > 0.5f) return kNegativeX;
    if (n.x < -0.5f) return kPositiveX;
    if (n.z > 0.5f) return kNegativeZ;
    if (n.z < -0.5f) return kPositiveZ;
    return kSideCount;
}

void qzContactDirection::OnContact(const qzContactRecord& record) {
    uint64_t group = 0, mask = 0;
    if (record.other) record.other->GetFilter(&group, &mask);
    const Side side = SideOfNormal(record.normal);
    if (side != kSideCount) {
        Slot& slot = m_buffers[m_write][side];
        slot.groups |= group;
        slot.masks |= mask;
    }
    // The callbacks run even when no side was found or record.other is null.
    if (m_ownerCallback) m_ownerCallback(GetOwner(), &record);
    if (m_userCallback) m_userCallback(m_user, &record);
}

bool qzContactDirection::AllowsLink(const qzContactRecord& record) const {
    return !m_filterCallback || m_filterCallback(&record);
}

void qzContactDirection::Clear() {
    m_ownerCallback = nullptr;
    m_userCallback = nullptr;
    m_user = nullptr;
    m_filterCallback = nullptr;
    for (auto& buffer : m_buffers)
        for (Slot& slot : buffer) slot = {};
}
