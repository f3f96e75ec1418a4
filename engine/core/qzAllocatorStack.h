// The allocators in effect, innermost last. Code that allocates on behalf of an allocator pushes it
// first and pops it afterwards. Single-threaded: it belongs to the engine thread.
#pragma once

#include <cstdint>

class qzAllocator;

class qzAllocatorStack {
public:
    static constexpr uint32_t kCapacity = 100;

    // Starts with one entry: the given bottom allocator (the engine passes the default allocator).
    explicit qzAllocatorStack(qzAllocator* bottom);

    // Refused with a log line when the stack is full or the allocator is null.
    bool Push(qzAllocator* allocator);
    // Refused with a log line when the stack is empty. The bottom entry itself may be popped: the
    // engine's boot does so once, and each frame pushes its own entry afterwards.
    bool Pop();
    // The innermost allocator, or null when the stack is empty.
    qzAllocator* Top() const { return m_count ? m_entries[m_count - 1] : nullptr; }
    uint32_t Count() const { return m_count; }

private:
    qzAllocator* m_entries[kCapacity] = {};
    uint32_t m_count = 0;
};
