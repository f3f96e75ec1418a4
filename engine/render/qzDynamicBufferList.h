// The dynamic GPU buffers, in registration order: the engine object owns one, guarded by its own lock
// (the engine lock of the frame loop). A dynamic buffer is in it from its creation until its release.
// Once per frame, before the layers record, Flip hands each buffer's written CPU copy to the frame being
// recorded and records its upload; a buffer not written this frame keeps what it uploaded last.
#pragma once

#include <cstdint>

#include "sys/os/os.h"

class qzGpuBuffer;

class qzDynamicBufferList {
public:
    static constexpr uint32_t kCapacity = 16384;

    qzDynamicBufferList();
    // Buffers still registered forget the list.
    ~qzDynamicBufferList();
    qzDynamicBufferList(const qzDynamicBufferList&) = delete;
    qzDynamicBufferList& operator=(const qzDynamicBufferList&) = delete;

    // The engine object's list, or none while there is no engine.
    static qzDynamicBufferList* EngineList();

    // Registration by the buffer's creation (a buffer registered elsewhere moves here; registering twice
    // changes nothing); false (with a log line) when the list is full.
    bool Add(qzGpuBuffer* buffer);
    // Swaps the last entry into the buffer's place; a buffer not in the list changes nothing.
    void Remove(qzGpuBuffer* buffer);
    // Engine thread, once per frame, for the render device's update-side frame index (nothing without a
    // device: no buffer can exist then).
    void Flip();
    // The same for a given update-side frame index: for each buffer, under the lock, a written buffer's
    // write copy becomes that frame's copy, its count is kept, the write copy alternates and its upload
    // is recorded into that frame's render context; an unwritten one keeps the other frame's copy.
    void Flip(uint32_t updateFrameIndex);
    uint32_t Count() const;

private:
    mutable sys::CriticalSection m_lock;
    qzGpuBuffer* m_buffers[kCapacity];
    uint32_t m_count = 0;
};
