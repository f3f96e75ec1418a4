/*
 * Hands out light slots from fixed parallel arrays and keeps the taken indices packed at the front
 * of the active list. Setting a light fills its slot but does not switch it on, as a fresh slot
 * carries the allocated flag alone.
 */
#include "engine/render/qzLightTable.h"

qzLightTable& qzLightTable::Get() {
    static qzLightTable table;
    return table;
}

void qzLightTable::Clear() {
    Get() = qzLightTable();
}

int32_t qzLightTable::Allocate() {
    qzLightTable& table = Get();
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        if (table.flags[slot] & kFlag_Allocated) continue;
        // The active list can only be full when every slot is allocated.
        if (table.activeCount >= kSlotCount) return -1;
        table.flags[slot] = kFlag_Allocated;
        table.nameHash[slot] = 0;
        table.active[table.activeCount++] = slot;
        return int32_t(slot);
    }
    return -1;
}

void qzLightTable::Free(int32_t slot) {
    qzLightTable& table = Get();
    // The search comes before any write to the flags, so -1 or a slot already given back matches
    // nothing and is never used as an index.
    for (uint32_t i = 0; i < table.activeCount; ++i) {
        if (int32_t(table.active[i]) != slot) continue;
        // The last entry fills the gap, so order is not kept: freeing 4 from {4, 7, 9} leaves {9,
        // 7}.
        table.active[i] = table.active[--table.activeCount];
        table.flags[slot] = 0;
        return;
    }
}

bool qzLightTable::Set(SlotRef* ref, float radius, const Vec3& position, const float color[4]) {
    if (!ref) return false;
    if (ref->index < 0 || ref->reallocate) {
        ref->index = Allocate();
        ref->reallocate = 0;
    }
    if (ref->index < 0 || ref->index >= int32_t(kSlotCount)) return false;
    qzLightTable& table = Get();
    const uint32_t slot = uint32_t(ref->index);
    table.position[slot] = position;
    table.shader[slot].position[3] = radius;
    for (int i = 0; i < 4; ++i) table.shader[slot].color[i] = color[i];
    table.kindMask[slot] = 1;
    table.bounds[slot].centre = position;
    table.bounds[slot].half = {radius, radius, radius};
    return true;
}
