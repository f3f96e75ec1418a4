/*
 * Keeps singly linked lists whose records come from one free list shared by all of them. Add moves
 * a record from the pool to the list's tail and Clear moves them back, so no memory is allocated.
 */
#include "engine/object/EntityLinkList.h"

namespace {

constinit EntityLink* g_free = nullptr;
constinit uint32_t g_freeCount = 0;

} // namespace

EntityLinkList::~EntityLinkList() {
    Clear();
}

bool EntityLinkList::Contains(uint32_t target, uint8_t kind) const {
    for (const EntityLink* link = m_head; link; link = link->next)
        if (link->target == target && link->kind == kind) return true;
    return false;
}

// Links keep the order they were added in. Duplicates are not looked for; a caller that wants none
// asks Contains first.
bool EntityLinkList::Add(uint32_t target, uint8_t state, uint8_t kind) {
    EntityLink* link = g_free;
    if (!link) return false;
    g_free = link->next;
    --g_freeCount;
    link->target = target;
    link->state = state;
    link->kind = kind;
    link->next = nullptr;
    if (m_tail)
        m_tail->next = link;
    else
        m_head = link;
    m_tail = link;
    ++m_count;
    return true;
}

void EntityLinkList::Clear() {
    while (EntityLink* link = m_head) {
        m_head = link->next;
        link->next = g_free;
        g_free = link;
        ++g_freeCount;
    }
    m_tail = nullptr;
    m_count = 0;
}

void EntityLinkList::SetSharedPool(EntityLink* records, uint32_t count) {
    g_free = nullptr;
    g_freeCount = 0;
    if (!records) return;
    // Runs backwards so that records[0] is handed out first.
    for (uint32_t i = count; i-- > 0;) {
        records[i] = {};
        records[i].next = g_free;
        g_free = &records[i];
        ++g_freeCount;
    }
}

uint32_t EntityLinkList::GetFreeCount() {
    return g_freeCount;
}
