/*
 * Keeps GPU objects in a fixed array of slots, found by linear search over two key words, and
 * counts their holders. A lookup by resource goes through the mapper or, without one, through
 * FindOrLoad, which asks the loader callback on a miss. A lookup that finds a slot gives the
 * caller one reference, to be returned with Drop.
 */
#include "engine/core/qzGpuHandleTable.h"

#include <cstring>

#include "engine/core/qzHash.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzResourceHandle.h"

qzGpuHandleSlot* ReturnEmptyHandle(qzGpuHandleTable*, void*, uint32_t, uint32_t) {
    return nullptr;
}

qzGpuHandleTable& qzGpuHandleTable::Global() {
    static qzGpuHandleTable table;
    return table;
}

// A plain address range test; AddRef and Drop use it to ignore slots that are not part of this
// table.
bool qzGpuHandleTable::Owns(const qzGpuHandleSlot* slot) const {
    return slot >= m_slots && slot < m_slots + kSlotCount;
}

qzGpuHandleSlot* qzGpuHandleTable::Allocate(uint32_t key0, uint32_t key1, void* data, qzGpuReleaseFn release,
                                            const qzGpuHandleDescriptor* descriptor) {
    if (key0 == 0 && key1 == 0) {
        qzPrintf("qzGpuHandleTable::Allocate(ERROR) : keys 0, 0 mark a free slot\n");
        return nullptr;
    }
    // Keys already in use are not looked for: of two slots with equal keys, FindOrLoad finds the
    // one at the lower index.
    for (qzGpuHandleSlot& slot : m_slots) {
        if (slot.key0 != 0 || slot.key1 != 0) continue;
        slot = {key0, key1, data, 1, release, descriptor};
        return &slot;
    }
    qzPrintf("qzGpuHandleTable::Allocate(ERROR) : all %u slots in use\n", kSlotCount);
    return nullptr;
}

qzGpuHandleSlot* qzGpuHandleTable::FindOrLoad(uint32_t key0, uint32_t key1) {
    if (key0 == 0 && key1 == 0) return nullptr;
    for (qzGpuHandleSlot& slot : m_slots) {
        if (slot.key0 == key0 && slot.key1 == key1) {
            ++slot.refCount;
            return &slot;
        }
    }
    qzGpuHandleSlot* slot = m_loader ? m_loader(this, m_loaderContext, key0, key1) : nullptr;
    if (!slot) return nullptr;
    // The loader's reference becomes the caller's.
    AddRef(slot);
    // On a fresh slot the count goes 1, 2, 1; dropping first would reach 0 and release the object.
    Drop(slot);
    return slot;
}

void qzGpuHandleTable::AddRef(qzGpuHandleSlot* slot) {
    if (slot && Owns(slot)) ++slot->refCount;
}

void qzGpuHandleTable::Drop(qzGpuHandleSlot* slot) {
    if (!slot || !Owns(slot) || slot->refCount <= 0) return;
    if (--slot->refCount > 0) return;
    // Copied out before the slot is cleared, so that the callback runs with the slot already free
    // and may use the table itself.
    qzGpuReleaseFn release = slot->release;
    void* data = slot->data;
    *slot = {};
    if (release) release(data);
}

void qzGpuHandleTable::SetLoader(qzGpuLoaderFn loader, void* context) {
    // The loader is never null this way, and a context without its loader is not kept.
    m_loader = loader ? loader : ReturnEmptyHandle;
    m_loaderContext = loader ? context : nullptr;
}

void qzGpuHandleTable::SetResourceMapper(qzGpuResourceMapFn mapper, void* context) {
    m_mapper = mapper;
    m_mapperContext = mapper ? context : nullptr;
}

qzGpuHandleSlot* qzGpuHandleTable::FindForResource(const qzResourceHandle* resource) {
    if (!resource) return nullptr;
    // A mapper replaces the default lookup entirely: when it returns none, the name is not tried.
    if (m_mapper) return m_mapper(this, m_mapperContext, resource);
    const char* name = resource->name ? resource->name : "";
    // The flags are the second key, so one name with two different flag values gets two slots.
    return FindOrLoad(HashString(name, std::strlen(name)), sys::AtomicLoad(resource->flags));
}

bool qzGpuHandleTable::SetCreateFunction(uint32_t kind, uint32_t objectType, qzGpuCreateFn create,
                                         qzGpuReleaseFn release) {
    switch (kind) {
    case 1:
        m_texture = {create, release};
        return true;
    case 3:
        m_buffer = {create, release};
        return true;
    case 2:
        if (objectType < kMaxObjectTypes) {
            m_objects[objectType] = {create, release};
            return true;
        }
        break;
    default:
        break;
    }
    qzPrintf("qzGpuHandleTable::SetCreateFunction(ERROR) : no room for kind %u type %u\n", kind, objectType);
    return false;
}

const qzGpuHandleTable::CreateFunction*
qzGpuHandleTable::FindCreateFunction(const qzGpuHandleDescriptor* descriptor) const {
    if (!descriptor) return nullptr;
    const CreateFunction* function = nullptr;
    if (descriptor->kind == 1)
        function = &m_texture;
    else if (descriptor->kind == 3)
        function = &m_buffer;
    else if (descriptor->kind == 2 && descriptor->objectType < kMaxObjectTypes)
        function = &m_objects[descriptor->objectType];
    // An entry nobody registered has a null create function and counts as not found.
    return function && function->create ? function : nullptr;
}

uint32_t qzGpuHandleTable::UsedCount() const {
    uint32_t used = 0;
    for (const qzGpuHandleSlot& slot : m_slots) used += (slot.key0 != 0 || slot.key1 != 0) ? 1 : 0;
    return used;
}

// A null resource finds no slot, so assigning it only drops the one held.
void qzGpuHandleRef::Assign(const qzResourceHandle* resource) {
    // Take the new slot before dropping the old one, so assigning the same resource keeps it alive.
    qzGpuHandleSlot* slot = m_table->FindForResource(resource);
    m_table->Drop(m_slot);
    m_slot = slot;
}

void qzGpuHandleRef::Reset() {
    m_table->Drop(m_slot);
    m_slot = nullptr;
}
