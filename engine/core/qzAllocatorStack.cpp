/*
 * Keeps a fixed array of allocator pointers whose live entries lie below m_count; a popped slot is
 * set back to null.
 */
#include "engine/core/qzAllocatorStack.h"

#include "engine/core/qzLog.h"

// Unlike Push, this takes a null: Count is then 1 while Top returns null.
qzAllocatorStack::qzAllocatorStack(qzAllocator* bottom) {
    m_entries[0] = bottom;
    m_count = 1;
}

bool qzAllocatorStack::Push(qzAllocator* allocator) {
    if (!allocator) {
        qzPrintf("qzAllocatorStack::Push(ERROR) : null allocator\n");
        return false;
    }
    if (m_count >= kCapacity) {
        qzPrintf("qzAllocatorStack::Push(ERROR) : stack full (%u entries)\n", kCapacity);
        return false;
    }
    m_entries[m_count++] = allocator;
    return true;
}

bool qzAllocatorStack::Pop() {
    if (m_count == 0) {
        qzPrintf("qzAllocatorStack::Pop(ERROR) : stack empty\n");
        return false;
    }
    m_entries[--m_count] = nullptr;
    return true;
}
