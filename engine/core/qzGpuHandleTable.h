// Shared GPU objects (textures, buffers, ...) keyed by two words, with holder counts. Engine thread
// only. The renderer fills slots through the loader callback and the create functions.
#pragma once

#include <cstdint>

struct qzResourceHandle;
class qzGpuHandleTable;

using qzGpuReleaseFn = void (*)(void* data);

// What a slot's object is made from. Kinds: 1 texture, 2 object made by the create function of
// objectType, 3 GPU buffer.
struct qzGpuHandleDescriptor {
    uint32_t kind = 0;
    uint32_t objectType = 0;
    const void* params = nullptr; // what the create function needs beyond the bytes
};

struct qzGpuHandleSlot {
    uint32_t key0 = 0; // both keys 0: free
    uint32_t key1 = 0;
    void* data = nullptr;
    int32_t refCount = 0;
    qzGpuReleaseFn release = nullptr;
    const qzGpuHandleDescriptor* descriptor = nullptr;
};

// Creates the slot for keys not in the table, holding one reference, or returns none.
using qzGpuLoaderFn = qzGpuHandleSlot* (*)(qzGpuHandleTable* table, void* context, uint32_t key0,
                                           uint32_t key1);
// Finds or creates the slot of a resource, holding one reference for the caller, or returns none.
using qzGpuResourceMapFn = qzGpuHandleSlot* (*)(qzGpuHandleTable* table, void* context,
                                                const qzResourceHandle* resource);
// Makes a GPU object from loaded bytes (which it does not keep); none when it cannot.
using qzGpuCreateFn = void* (*)(const qzGpuHandleDescriptor* descriptor, const uint8_t* bytes, uint32_t size);

// The default loader: no slot.
qzGpuHandleSlot* ReturnEmptyHandle(qzGpuHandleTable* table, void* context, uint32_t key0, uint32_t key1);

class qzGpuHandleTable {
public:
    static constexpr uint32_t kSlotCount = 2048;
    static constexpr uint32_t kMaxObjectTypes = 16;

    qzGpuHandleTable() = default;
    qzGpuHandleTable(const qzGpuHandleTable&) = delete;
    qzGpuHandleTable& operator=(const qzGpuHandleTable&) = delete;

    // The engine's table.
    static qzGpuHandleTable& Global();

    // The first free slot, holding one reference; none when the table is full or both keys are 0.
    qzGpuHandleSlot* Allocate(uint32_t key0, uint32_t key1, void* data, qzGpuReleaseFn release,
                              const qzGpuHandleDescriptor* descriptor);
    // The slot with both keys, one more reference; else whatever the loader callback creates.
    qzGpuHandleSlot* FindOrLoad(uint32_t key0, uint32_t key1);
    void AddRef(qzGpuHandleSlot* slot);
    // At 0 the release callback gets the data and the slot is free again.
    void Drop(qzGpuHandleSlot* slot);

    void SetLoader(qzGpuLoaderFn loader, void* context);
    qzGpuLoaderFn Loader() const { return m_loader; }
    void* LoaderContext() const { return m_loaderContext; }

    // How a resource maps to its slot; by default FindOrLoad with the name's HashString and the
    // resource's flags as keys. Null restores the default.
    void SetResourceMapper(qzGpuResourceMapFn mapper, void* context);
    qzGpuHandleSlot* FindForResource(const qzResourceHandle* resource);

    // Create functions for descriptor kinds 1 and 3 (objectType ignored) and for each object type of
    // kind 2. None registered by default: such pieces then stay without an object.
    bool SetCreateFunction(uint32_t kind, uint32_t objectType, qzGpuCreateFn create, qzGpuReleaseFn release);
    struct CreateFunction {
        qzGpuCreateFn create = nullptr;
        qzGpuReleaseFn release = nullptr;
    };
    const CreateFunction* FindCreateFunction(const qzGpuHandleDescriptor* descriptor) const;

    uint32_t UsedCount() const;
    qzGpuHandleSlot* SlotAt(uint32_t index) { return index < kSlotCount ? &m_slots[index] : nullptr; }

private:
    bool Owns(const qzGpuHandleSlot* slot) const;

    qzGpuHandleSlot m_slots[kSlotCount];
    qzGpuLoaderFn m_loader = ReturnEmptyHandle;
    void* m_loaderContext = nullptr;
    qzGpuResourceMapFn m_mapper = nullptr;
    void* m_mapperContext = nullptr;
    CreateFunction m_texture;
    CreateFunction m_buffer;
    CreateFunction m_objects[kMaxObjectTypes];
};

// A holder of one slot reference.
class qzGpuHandleRef {
public:
    explicit qzGpuHandleRef(qzGpuHandleTable* table = &qzGpuHandleTable::Global()) : m_table(table) {}
    ~qzGpuHandleRef() { Reset(); }
    qzGpuHandleRef(const qzGpuHandleRef&) = delete;
    qzGpuHandleRef& operator=(const qzGpuHandleRef&) = delete;

    // Holds the slot of the resource (looked up or created) instead of the one held before.
    void Assign(const qzResourceHandle* resource);
    void Reset();
    qzGpuHandleSlot* Get() const { return m_slot; }

private:
    qzGpuHandleTable* m_table;
    qzGpuHandleSlot* m_slot = nullptr;
};
