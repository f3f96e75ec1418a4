// The dynamic GPU buffers written this frame, in registration order: the engine object owns one. Once
// per frame, before the layers record, Flip hands each buffer's written CPU copy to the frame being
// recorded and records its upload; a buffer not written this frame keeps what it uploaded last.
#pragma once

#include <cstdint>

#include "sys/os/os.h"

class qzGpuBuffer;

class qzDynamicBufferList {
public:
    static constexpr uint32_t kCapacity = 16384;

    qzDynamicBufferList();
    qzDynamicBufferList(const qzDynamicBufferList&) = delete;
    qzDynamicBufferList& operator=(const qzDynamicBufferList&) = delete;

    // Registration by the buffer's creation; false (with a log line) when the list is full.
    bool Add(qzGpuBuffer* buffer);
    // Swaps the last entry into the buffer's place; a buffer not in the list changes nothing.
    void Remove(qzGpuBuffer* buffer);
    // Engine thread, once per frame, for the render device's update-side frame index (nothing without a
    // device: no buffer can exist then).
    void Flip();
    // The same for a given update-side frame index.
    void Flip(uint32_t updateFrameIndex);
    uint32_t Count() const;

private:
    mutable sys::CriticalSection m_lock;
    qzGpuBuffer* m_buffers[kCapacity];
    uint32_t m_count = 0;
};
