/*
 * Owns a device vertex buffer and, for a dynamic one, two CPU copies that take turns. A write
 * fills one copy, MarkWritten flags it, the list's Flip assigns it to a frame and records the
 * upload, and Upload later moves it to the device buffer. MarkRecorded does the assigning and
 * recording itself, without waiting for a flip. The frame indices are used by their lowest bit, so
 * two frames can hold different copies.
 */
#include "engine/render/qzGpuBuffer.h"

#include <algorithm>
#include <cstring>

#include "engine/core/qzLog.h"
#include "engine/render/qzDynamicBufferList.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"

namespace gpu = sys::gpu;

bool qzGpuBuffer::Create(uint32_t byteSize, uint32_t createFlags, const void* data,
                         qzDynamicBufferList* list) {
    flags = createFlags;
    qzRenderDevice* renderDevice = qzRenderDevice::Instance();
    gpu::Device* device = renderDevice ? renderDevice->Device() : nullptr;
    if (!device) {
        qzPrintf("qzGpuBuffer::Create(ERROR) : no render device\n");
        Release();
        return false;
    }
    const bool dynamic = (createFlags & kFlag_Dynamic) != 0;
    if (dynamic && !list) list = qzDynamicBufferList::EngineList();
    if (dynamic && !list) {
        qzPrintf("qzGpuBuffer::Create(ERROR) : no dynamic-buffer list to register in\n");
        Release();
        return false;
    }

    const uint32_t use = gpu::usage::kWriteOnly | (dynamic ? gpu::usage::kDynamic : 0u);
    gpu::VertexBuffer* buffer = nullptr;
    const gpu::Result r = device->CreateVertexBuffer(byteSize, use, gpu::Pool::kDefault, &buffer);
    if (gpu::Failed(r) || !buffer) {
        qzPrintf("qzGpuBuffer::Create(ERROR) : no vertex buffer of %u bytes (%s)\n", byteSize,
                 gpu::ResultName(r));
        Release();
        return false;
    }
    if (deviceBuffer) deviceBuffer->Release();
    deviceBuffer = buffer;

    if (dynamic) {
        // Creating again replaces the old copies. The new ones start zeroed, and the counts and
        // indices below go back to copy 0 with no vertices.
        for (uint8_t*& copy : cpuCopies) {
            delete[] copy;
            copy = new uint8_t[byteSize ? byteSize : 1]();
        }
        writtenCounts[0] = writtenCounts[1] = 0;
        frameCopy[0] = frameCopy[1] = 0;
        writeCopy = 0;
        written = 0;
        // Registration follows the set-up, so Flip does not meet a new buffer before its copies
        // and indices are ready.
        if (!list->Add(this)) {
            Release();
            return false;
        }
    }

    // capacity and stride must be set before Create, as they give the size of the data: 100
    // vertices of 20 bytes copy 2000 bytes, or 1024 if byteSize is 1024.
    if ((createFlags & kFlag_InitialData) && data) {
        // Never past the device buffer, whatever capacity and stride say.
        const uint64_t bytes = std::min<uint64_t>(uint64_t(capacity) * stride, byteSize);
        void* target = nullptr;
        if (bytes && gpu::Succeeded(deviceBuffer->Lock(0, 0, &target, 0)) && target) {
            std::memcpy(target, data, size_t(bytes));
            deviceBuffer->Unlock();
        }
    }
    return true;
}

void qzGpuBuffer::Release() {
    // Leaving the list first keeps Flip from recording an upload for a buffer whose copies are
    // being freed.
    if (qzDynamicBufferList* list = registeredList) list->Remove(this);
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
    // A buffer without these flags uses the count stored with its copy, since vertexCount may
    // already describe a later write.
    uint32_t vertices = (flags & (kFlag_InitialData | kFlag_StaticEmpty)) ? vertexCount : writtenCounts[copy];
    // A count past the buffer's size would read beyond the copy.
    vertices = std::min(vertices, capacity);
    void* data = nullptr;
    // Discard gives up the old contents, so the copy starts at the first vertex instead of
    // patching a range.
    if (gpu::Failed(deviceBuffer->Lock(0, 0, &data, gpu::lock::kDiscard)) || !data) return;
    std::memcpy(data, source, size_t(vertices) * stride);
    deviceBuffer->Unlock();
}

void qzGpuBuffer::MarkWritten(uint32_t count) {
    vertexCount = std::min(count, capacity);
    written = 1;
}

void qzGpuBuffer::MarkRecorded(qzRenderContext& context, uint32_t updateFrameIndex, uint32_t count) {
    const uint32_t u = updateFrameIndex & 1;
    // Takes the copy the other frame does not hold, so that frame's pending upload keeps its data.
    // If u is 1 and frame 0 holds copy 0, frame 1 gets copy 1 and writeCopy becomes 0. The
    // vertices must already be in the chosen copy.
    const uint8_t copy = uint8_t(1 - (frameCopy[u ^ 1u] & 1));
    frameCopy[u] = copy;
    writtenCounts[copy] = vertexCount = std::min(count, capacity);
    writeCopy = uint8_t(1 - copy);
    context.WriteUploadDynamicBuffer(this);
}

bool qzGpuBuffer::ReleaseLater() {
    // The buffer leaves the list now, so later flips pass it by while it waits in the release
    // list.
    if (qzDynamicBufferList* list = registeredList) list->Remove(this);
    return qzGpuReleaseList::Current().Queue(qzGpuReleaseList::kKind_VertexBuffer, this);
}
