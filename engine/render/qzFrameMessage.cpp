/*
 * Gives frame messages their storage from a fixed array of slots, each with an atomic in-use flag,
 * and falls back to the heap. operator new claims a free slot without a lock, and operator delete
 * tells by address where the memory came from.
 */
#include "engine/render/qzFrameMessage.h"

#include <atomic>
#include <new>

namespace {

struct alignas(std::max_align_t) Slot {
    unsigned char bytes[sizeof(qzFrameMessage)];
};

Slot g_slots[qzFrameMessage::kPoolSize];
std::atomic<bool> g_used[qzFrameMessage::kPoolSize];

} // namespace

void* qzFrameMessage::operator new(size_t size) {
    if (size <= sizeof(Slot)) {
        for (uint32_t i = 0; i < kPoolSize; ++i) {
            bool expected = false;
            // The plain load skips busy slots cheaply; the exchange decides between threads racing
            // for one slot. Its acquire pairs with the release in operator delete, so the last
            // owner's writes are finished before reuse.
            if (!g_used[i].load(std::memory_order_relaxed) &&
                g_used[i].compare_exchange_strong(expected, true, std::memory_order_acquire))
                return g_slots[i].bytes;
        }
    }
    return ::operator new(size);
}

void qzFrameMessage::operator delete(void* memory, size_t size) {
    if (!memory) return;
    const uintptr_t at = reinterpret_cast<uintptr_t>(memory);
    const uintptr_t first = reinterpret_cast<uintptr_t>(g_slots);
    if (at >= first && at < first + sizeof g_slots) {
        g_used[(at - first) / sizeof(Slot)].store(false, std::memory_order_release);
        return;
    }
    (void)size;
    ::operator delete(memory);
}

uint32_t qzFrameMessage::InUse() {
    uint32_t count = 0;
    for (const std::atomic<bool>& used : g_used) count += used.load() ? 1 : 0;
    return count;
}
