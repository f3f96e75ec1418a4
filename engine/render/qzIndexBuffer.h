// Index data on the GPU. For now the fields the command stream reads and the release of the device
// buffer; creation comes with the GPU-buffer work.
#pragma once

#include <cstdint>

#include "sys/gpu/gpu.h"

class qzIndexBuffer {
public:
    qzIndexBuffer() = default;
    ~qzIndexBuffer() { Release(); }
    qzIndexBuffer(const qzIndexBuffer&) = delete;
    qzIndexBuffer& operator=(const qzIndexBuffer&) = delete;

    void Release() {
        if (deviceBuffer) deviceBuffer->Release();
        deviceBuffer = nullptr;
    }

    uint32_t bytesPerIndex = 2;
    sys::gpu::Format format = sys::gpu::Format::kIndex16;
    uint32_t indexCount = 0;
    sys::gpu::IndexBuffer* deviceBuffer = nullptr;
};
