// Index data on the GPU: 16- or 32-bit indices in a write-only device buffer of the default pool.
// A buffer the GPU may still read is released through the GPU release list (kind 3, ReleaseLater),
// never deleted directly.
#pragma once

#include <cstdint>

#include "sys/gpu/gpu.h"

class qzIndexBuffer {
public:
    qzIndexBuffer() = default;
    ~qzIndexBuffer() { Release(); }
    qzIndexBuffer(const qzIndexBuffer&) = delete;
    qzIndexBuffer& operator=(const qzIndexBuffer&) = delete;

    // count indices of 4 bytes (is32) or 2 bytes; usage is added to write-only (sys::gpu::usage::kDynamic
    // for a buffer rewritten often). With data, count indices are copied in. False, with a log line and
    // the buffer left empty, when there is no device or it refuses.
    bool Create(bool is32, uint32_t count, uint32_t usage, const void* data);
    // A new buffer made by Create, or none.
    static qzIndexBuffer* Make(bool is32, uint32_t count, uint32_t usage, const void* data);
    void Release();

    // The whole buffer for writing (lock flags as the device takes them), or none.
    void* Lock(uint32_t lockFlags = 0);
    void Unlock();

    // Engine thread, instead of deleting: queues the buffer for deletion after the GPU has finished the
    // update-side frame. False (with a log line, the buffer kept) when the release list is full.
    bool ReleaseLater();

    uint32_t bytesPerIndex = 2;
    sys::gpu::Format format = sys::gpu::Format::kIndex16;
    uint32_t indexCount = 0;
    sys::gpu::IndexBuffer* deviceBuffer = nullptr;
};
