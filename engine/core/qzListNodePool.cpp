/*
 * Hands out list nodes from heap blocks and keeps the unused ones on a doubly linked free list
 * that runs across all blocks. Take grows the pool when needed and removes the head; Give appends
 * at the tail. Shrink is a separate step that empties and frees the last block, so node addresses
 * are stable only until it runs. A null owner is what marks a node as free there.
 */
#include "engine/core/qzListNodePool.h"

#include <cstdlib>

#include "engine/core/qzCoreGlobals.h"
#include "engine/core/qzLog.h"

// Allocated zeroed, never constructed, so every node starts with a null owner.
struct qzListNodePool::Block {
    qzListNode nodes[kBlockNodes];
    Block* prev;
    Block* next;
};

qzListNodePool::~qzListNodePool() {
    while (Block* block = m_firstBlock) {
        m_firstBlock = block->next;
        std::free(block);
    }
}

qzListNodePool& qzListNodePool::Shared() {
    return qzCoreGlobals::Get().listNodes;
}

bool qzListNodePool::Grow() {
    if (m_inUse < m_allocated) return true;
    Block* block = static_cast<Block*>(std::calloc(1, sizeof(Block)));
    if (!block) {
        qzPrintf("qzListNodePool::Grow(ERROR) : out of memory\n");
        return false;
    }
    for (uint32_t i = 0; i < kBlockNodes; ++i) {
        block->nodes[i].prev = i > 0 ? &block->nodes[i - 1] : nullptr;
        block->nodes[i].next = i + 1 < kBlockNodes ? &block->nodes[i + 1] : nullptr;
    }
    block->prev = m_lastBlock;
    if (m_lastBlock)
        m_lastBlock->next = block;
    else
        m_firstBlock = block;
    m_lastBlock = block;
    m_allocated += kBlockNodes;
    // Every older node is in use, so the free list is empty and becomes this block.
    m_freeHead = &block->nodes[0];
    m_freeTail = &block->nodes[kBlockNodes - 1];
    return true;
}

bool qzListNodePool::Release() {
    if (m_inUse) {
        qzPrintf("qzListNodePool::Release(ERROR) : %u nodes still in use\n", m_inUse);
        return false;
    }
    while (Block* block = m_firstBlock) {
        m_firstBlock = block->next;
        std::free(block);
    }
    // The loop leaves m_firstBlock null; with these cleared too, the next Grow starts again from
    // an empty pool.
    m_lastBlock = nullptr;
    m_freeHead = m_freeTail = nullptr;
    m_allocated = 0;
    return true;
}

// Works at any position, as Shrink removes nodes from the middle. The node must be on the free
// list: a missing neighbour moves the list's head or tail.
void qzListNodePool::TakeOffFreeList(qzListNode* node) {
    if (node->prev)
        node->prev->next = node->next;
    else
        m_freeHead = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        m_freeTail = node->prev;
    node->prev = node->next = nullptr;
}

// The node comes back with a null owner. The caller must set it before Shrink runs, or the node is
// treated as free.
qzListNode* qzListNodePool::Take() {
    if (!Grow()) return nullptr;
    qzListNode* node = m_freeHead;
    TakeOffFreeList(node);
    ++m_inUse;
    return node;
}

// The node's links are overwritten, so it must already be unlinked from its list.
void qzListNodePool::Give(qzListNode* node) {
    node->value = 0;
    node->owner = nullptr;
    node->next = nullptr;
    node->prev = m_freeTail;
    if (m_freeTail)
        m_freeTail->next = node;
    else
        m_freeHead = node;
    m_freeTail = node;
    --m_inUse;
}

// With 192 nodes allocated and 95 in use, 97 are free: one block goes back, 33 stay free and the
// loop ends. The first block is never given back.
qzListNode* qzListNodePool::Shrink(qzListNode* follow) {
    if (m_noShrink) return follow;
    while (FreeCount() > kMaxFreeNodes && m_firstBlock != m_lastBlock) {
        Block* last = m_lastBlock;
        // Free nodes of the earlier blocks are only consumed here, so one forward scan serves the block.
        Block* target = m_firstBlock;
        uint32_t index = 0;
        for (qzListNode& node : last->nodes) {
            if (!node.owner) {
                TakeOffFreeList(&node);
                continue;
            }
            // More than 96 free nodes means the live nodes of the last block fit into the earlier ones.
            while (target->nodes[index].owner) {
                if (++index == kBlockNodes) {
                    target = target->next;
                    index = 0;
                }
            }
            qzListNode* into = &target->nodes[index];
            TakeOffFreeList(into);
            *into = node;
            // Both neighbours must be non-null. One that also sits in the last block gets its link
            // corrected here, before its own turn to be copied.
            into->prev->next = into;
            into->next->prev = into;
            if (follow == &node) follow = into;
        }
        m_lastBlock = last->prev;
        m_lastBlock->next = nullptr;
        m_allocated -= kBlockNodes;
        std::free(last);
    }
    return follow;
}
