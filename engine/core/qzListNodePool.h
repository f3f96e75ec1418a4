// A process-wide pool of list nodes, allocated in blocks of 64. It grows when every node is in use
// and gives a block back when more than 96 nodes stand free, moving live nodes out of the last block.
// Single-threaded (engine thread).
#pragma once

#include <cstdint>

struct qzListNode {
    uintptr_t value; // wide enough for a pointer
    qzListNode* next;
    qzListNode* prev;
    const void* owner; // the list holding the node; none while it is free
};

class qzListNodePool {
public:
    static constexpr uint32_t kBlockNodes = 64;
    static constexpr uint32_t kMaxFreeNodes = 96;

    qzListNodePool() = default;
    ~qzListNodePool();
    qzListNodePool(const qzListNodePool&) = delete;
    qzListNodePool& operator=(const qzListNodePool&) = delete;

    // The pool every list uses unless it is given another.
    static qzListNodePool& Shared();

    // Adds a block of free nodes when every node is in use. False, with a log line, when the heap refuses.
    bool Grow();
    // Frees every block. Refused, with a log line, while any node is in use.
    bool Release();
    // While set, frees never give blocks back.
    void SetNoShrink(bool noShrink) { m_noShrink = noShrink; }

    uint32_t InUse() const { return m_inUse; }
    uint32_t Allocated() const { return m_allocated; }
    uint32_t FreeCount() const { return m_allocated - m_inUse; }

private:
    friend class TimedEventList;
    struct Block;

    // A free node taken off the free list (growing first when needed), or null.
    qzListNode* Take();
    // Returns a node that no list holds any more to the end of the free list.
    void Give(qzListNode* node);
    // Gives back blocks while too many nodes stand free. Live nodes may move: the result is where the
    // node `follow` lives afterwards (null stays null).
    qzListNode* Shrink(qzListNode* follow);
    void TakeOffFreeList(qzListNode* node);

    Block* m_firstBlock = nullptr;
    Block* m_lastBlock = nullptr;
    qzListNode* m_freeHead = nullptr;
    qzListNode* m_freeTail = nullptr;
    uint32_t m_inUse = 0;
    uint32_t m_allocated = 0;
    bool m_noShrink = false;
};
