/*
 * A circular doubly linked list around a sentinel, with nodes drawn from a pool. Insert appends at
 * the tail without regard to order; only Sort puts the values in order, so it has to run after
 * inserting wherever order matters.
 */
#include "engine/core/TimedEventList.h"

#include "engine/core/qzLog.h"

TimedEventList::TimedEventList(Compare compare, void* context, qzListNodePool& pool)
    : m_context(context), m_compare(compare), m_pool(pool) {
    // An empty list is the sentinel linked to itself, which spares the linking code any null
    // checks.
    m_sentinel = {0, &m_sentinel, &m_sentinel, this};
    m_pool.Grow();
}

TimedEventList::~TimedEventList() {
    Clear();
}

qzListNode* TimedEventList::Insert(uintptr_t value) {
    qzListNode* node = m_pool.Take();
    if (!node) {
        qzPrintf("TimedEventList::Insert(ERROR) : no free node\n");
        return nullptr;
    }
    node->value = value;
    node->owner = this;
    node->prev = m_sentinel.prev;
    node->next = &m_sentinel;
    m_sentinel.prev->next = node;
    m_sentinel.prev = node;
    ++m_count;
    return node;
}

qzListNode* TimedEventList::FreeNode(qzListNode* node) {
    if (!node || node == &m_sentinel || node->owner != this) {
        qzPrintf("TimedEventList::FreeNode(ERROR) : node is not in this list\n");
        return nullptr;
    }
    // The successor is read before the node goes back to the pool; what Shrink returns for it is
    // the caller's result.
    qzListNode* following = Wrap(node->next);
    node->prev->next = node->next;
    node->next->prev = node->prev;
    --m_count;
    m_pool.Give(node);
    return m_pool.Shrink(following);
}

void TimedEventList::Clear() {
    for (qzListNode* node = m_sentinel.next; node != &m_sentinel;) {
        qzListNode* next = node->next;
        m_pool.Give(node);
        node = next;
    }
    m_sentinel.next = m_sentinel.prev = &m_sentinel;
    m_count = 0;
    m_pool.Shrink(nullptr);
}

void TimedEventList::Sort() {
    if (!m_compare) {
        qzPrintf("TimedEventList::Sort(ERROR) : no comparator\n");
        return;
    }
    // Insertion sort on the values; a strict comparator keeps equal values in order.
    for (qzListNode* node = m_sentinel.next->next; node != &m_sentinel; node = node->next) {
        // Values move while nodes stay linked as they are, so a node kept from Insert may hold
        // another value after sorting. The values 5, 2, 4 become 2, 5, 4 and then 2, 4, 5.
        uintptr_t value = node->value;
        qzListNode* slot = node;
        while (slot->prev != &m_sentinel && m_compare(m_context, value, slot->prev->value)) {
            slot->value = slot->prev->value;
            slot = slot->prev;
        }
        slot->value = value;
    }
}
