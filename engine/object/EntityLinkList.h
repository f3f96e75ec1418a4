// A list of links to entities, each naming its target by the entity's link handle
// (qzEntity::GetLinkHandle), with a state and a kind. Link records come from one shared pool; while
// the pool is empty (the engine never fills it) nothing can be linked.
#pragma once

#include <cstdint>

struct EntityLink {
    uint32_t target = 0;
    uint8_t state = 0;
    uint8_t kind = 0;
    EntityLink* next = nullptr;
};

class EntityLinkList {
public:
    EntityLinkList() = default;
    EntityLinkList(const EntityLinkList&) = delete;
    EntityLinkList& operator=(const EntityLinkList&) = delete;
    // Gives its links back to the pool.
    ~EntityLinkList();

    // Whether a link of that kind to target is in the list.
    bool Contains(uint32_t target, uint8_t kind) const;
    // Appends a link taken from the shared pool; false when the pool is empty.
    bool Add(uint32_t target, uint8_t state, uint8_t kind);
    // Gives every link back to the pool.
    void Clear();

    uint32_t GetCount() const { return m_count; }
    const EntityLink* First() const { return m_head; }

    // Makes count records (kept alive by the caller) the shared pool; null or 0 empties it. Lists must
    // give their links back before the records go away.
    static void SetSharedPool(EntityLink* records, uint32_t count);
    // Records left in the shared pool.
    static uint32_t GetFreeCount();

private:
    EntityLink* m_head = nullptr;
    EntityLink* m_tail = nullptr;
    uint32_t m_count = 0;
};
