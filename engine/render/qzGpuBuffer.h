// Vertex data on the GPU: static buffers filled once, and dynamic buffers whose CPU side is
// double-buffered so the engine thread writes one copy while the other is uploaded. Built here: the
// fields, the per-frame upload the command stream runs and the release. Creation (device buffer, CPU
// copies, registration in the engine's dynamic-buffer list) comes with the GPU-buffer work; it allocates
// the CPU copies with new[].
#pragma once

#include <cstdint>

#include "engine/render/qzGpuReleaseList.h"
#include "sys/gpu/gpu.h"

class qzGpuBuffer : public qzGpuReleasable {
public:
    static constexpr uint32_t kFlag_InitialData = 1;
    static constexpr uint32_t kFlag_StaticEmpty = 2;
    static constexpr uint32_t kFlag_Dynamic = 4;

    qzGpuBuffer() = default;
    ~qzGpuBuffer() override { Release(); }
    qzGpuBuffer(const qzGpuBuffer&) = delete;
    qzGpuBuffer& operator=(const qzGpuBuffer&) = delete;

    // Releases the device buffer and frees the CPU copies; the buffer is empty again.
    void Release();
    // Render thread: copies the CPU copy chosen for frameIndex into the device buffer (discarding its
    // old contents). A buffer without that CPU copy uploads nothing.
    void Upload(uint32_t frameIndex);

    uint32_t writtenCounts[2] = {}; // vertices written into CPU copy 0 and 1
    uint8_t frameCopy[2] = {};      // which CPU copy frame index 0 and 1 upload
    uint8_t writeCopy = 0;          // the copy the engine writes this frame
    uint8_t written = 0;            // set by the writer once it filled the write copy this frame
    int32_t vertexFormat = -1;
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    uint32_t capacity = 0; // vertices
    uint32_t flags = 0;
    sys::gpu::VertexBuffer* deviceBuffer = nullptr;
    uint8_t* cpuCopies[2] = {};
};
