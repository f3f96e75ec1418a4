// A list of values in nodes from the shared node pool, sortable with a comparator.
// Single-threaded (engine thread).
//
// A free or a clear on any list of the pool may move live nodes of every list of that pool, so a node
// pointer is only good until then; FreeNode hands back where the following node went.
#pragma once

#include <cstdint>

#include "engine/core/qzListNodePool.h"

class TimedEventList {
public:
    // True when a goes before b.
    using Compare = bool (*)(void* context, uintptr_t a, uintptr_t b);

    explicit TimedEventList(Compare compare = nullptr, void* context = nullptr,
                            qzListNodePool& pool = qzListNodePool::Shared());
    ~TimedEventList();
    TimedEventList(const TimedEventList&) = delete;
    TimedEventList& operator=(const TimedEventList&) = delete;

    void SetComparator(Compare compare, void* context) {
        m_compare = compare;
        m_context = context;
    }

    // Appends the value; null, with a log line, when no node could be had.
    qzListNode* Insert(uintptr_t value);
    // Returns the node to the pool and returns the node that followed it (null at the end). A node of
    // another list is refused with a log line (null).
    qzListNode* FreeNode(qzListNode* node);
    void Clear();
    // Stable: values that compare equal keep their order. The values move, the nodes stay.
    void Sort();

    qzListNode* First() const { return Wrap(m_sentinel.next); }
    qzListNode* Next(const qzListNode* node) const { return Wrap(node->next); }
    uint32_t Count() const { return m_count; }

private:
    qzListNode* Wrap(qzListNode* node) const { return node == &m_sentinel ? nullptr : node; }

    void* m_context;
    // The list is a ring through this node, so moving a node only touches its two neighbours.
    qzListNode m_sentinel;
    uint32_t m_count = 0;
    Compare m_compare;
    qzListNodePool& m_pool;
};
