// The messages of the per-frame hand-over (frame posted to the render thread, frame finished on the GPU
// for the GPU worker). Whoever receives one deletes it as any message; its storage comes from a small
// fixed pool, so an ordinary frame allocates nothing. Only when more are in flight than the pool holds
// does one come from the heap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/qzMessageQueue.h"

class qzFrameMessage : public qzMessage {
public:
    static constexpr uint32_t kPoolSize = 16;

    qzFrameMessage(int32_t kind, int32_t priority, uintptr_t arg0 = 0) : qzMessage(kind, priority, arg0) {}

    static void* operator new(size_t size);
    static void operator delete(void* memory, size_t size);
    // Pool slots in use now (for tests).
    static uint32_t InUse();
};
