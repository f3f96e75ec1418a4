#include "engine/render/qzGpuBuffer.h"

#include <algorithm>
#include <cstring>

void qzGpuBuffer::Release() {
    if (deviceBuffer) deviceBuffer->Release();
    deviceBuffer = nullptr;
    for (uint8_t*& copy : cpuCopies) {
        delete[] copy;
        copy = nullptr;
    }
    vertexFormat = -1;
    stride = 0;
}

void qzGpuBuffer::Upload(uint32_t frameIndex) {
    const uint8_t copy = frameCopy[frameIndex & 1] & 1;
    const uint8_t* source = cpuCopies[copy];
    if (!deviceBuffer || !source) return;
    uint32_t vertices = (flags & (kFlag_InitialData | kFlag_StaticEmpty)) ? vertexCount : writtenCounts[copy];
    // A count past the buffer's size would read beyond the copy.
    vertices = std::min(vertices, capacity);
    void* data = nullptr;
    if (sys::gpu::Failed(deviceBuffer->Lock(0, 0, &data, sys::gpu::lock::kDiscard)) || !data) return;
    std::memcpy(data, source, size_t(vertices) * stride);
    deviceBuffer->Unlock();
}
