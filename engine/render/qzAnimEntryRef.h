// Named property groups of a model's frame data, and references that read their keyed values. A
// frame-data block has four slots, each a record of a model file whose property-group children
// (kind 10) are searched, slot 3 first; references into the block sit in its live list, and the owner
// marks them for a new lookup whenever its slots change. Engine thread only.
#pragma once

#include <cstddef>
#include <cstdint>

class qzAnimEntryRef;

// What a caller keeps between reads of one property: the group it was found in, the property, its key.
struct qzAnimLookupCache {
    const uint8_t* group = nullptr;
    const uint8_t* property = nullptr;
    uint32_t key = 0;
};

struct qzAnimPropertyTriple {
    const uint8_t* group;
    const uint8_t* property;
    uint32_t key;
};

struct qzAnimFrameData {
    static constexpr uint32_t kSlotCount = 4;
    static constexpr uint32_t kMaxEntries = 10;
    static constexpr uint32_t kMaxProperties = 5;

    const uint8_t* slots[kSlotCount] = {};
    qzAnimEntryRef* live = nullptr;
    float currentTime = 0.0f;
    // The file the slots' records lie in; value reads stay inside it.
    const uint8_t* fileStart = nullptr;
    const uint8_t* fileEnd = nullptr;

    // The first property group with the key: slots 3 down to 0, each record's children in order.
    static const uint8_t* FindEntry(const qzAnimFrameData& block, uint32_t key);
    // Every such group, at most 10, linked into the block as live references; the number found.
    static uint32_t FindEntries(qzAnimFrameData& block, uint32_t key, qzAnimEntryRef* references,
                                const char* name);
    // Up to five (group, property, key) triples of the reference's current group, in child order.
    static uint32_t GetProperties(const qzAnimEntryRef& reference, qzAnimPropertyTriple* out);
    // Sets the new-lookup bit of every live reference.
    void MarkLive();
};

class qzAnimEntryRef {
public:
    static constexpr uint8_t kFlag_Refind = 0x1;

    qzAnimEntryRef() = default;
    ~qzAnimEntryRef() { Unlink(); }
    qzAnimEntryRef(const qzAnimEntryRef&) = delete;
    qzAnimEntryRef& operator=(const qzAnimEntryRef&) = delete;

    // Joins block's live list for the group with key (found now).
    void Link(qzAnimFrameData* block, uint32_t key);
    // Leaves this owner's list and joins other's, with its group, key and flags.
    void Assign(const qzAnimEntryRef& other);
    void Unlink();

    // The property of the current group with HashString(name), noted in the cache.
    const uint8_t* FindProperty(qzAnimLookupCache& cache, const char* name);
    // The property child of the current group with key, or none.
    const uint8_t* FindByHash(uint32_t key) const;
    // The value type of the cached property (looked up again when the group changed); 255 without one.
    uint8_t GetValueType(qzAnimLookupCache& cache);
    // The element of elementSize bytes that holds at the block's current time; none without the
    // property or when the element does not lie inside the file.
    const uint8_t* GetValueAtTime(qzAnimLookupCache& cache, uint32_t elementSize);

    qzAnimFrameData* owner = nullptr;
    const uint8_t* group = nullptr;
    uint32_t key = 0;
    uint8_t flags = 0;
    qzAnimEntryRef* next = nullptr;

private:
    void Refresh();
};

// Live lists of frame-data blocks.
struct NodeList {
    // Empties every reference of the block's list (its model is going away) and the list itself.
    static void ClearNodes(qzAnimFrameData& block);
};
