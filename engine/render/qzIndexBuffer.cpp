/*
 * Owns one device index buffer, from creation and filling to its release. Create replaces an
 * earlier buffer and copies optional data in through Lock and Unlock, and Make wraps it for heap
 * objects. ReleaseLater hands the whole object to the current release list, whose run deletes it
 * and so reaches Release through the destructor.
 */
#include "engine/render/qzIndexBuffer.h"

#include <cstring>

#include "engine/core/qzLog.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzRenderDevice.h"

namespace gpu = sys::gpu;

bool qzIndexBuffer::Create(bool is32, uint32_t count, uint32_t usage, const void* data) {
    Release();
    bytesPerIndex = is32 ? 4 : 2;
    format = is32 ? gpu::Format::kIndex32 : gpu::Format::kIndex16;
    indexCount = count;
    // The product is taken in 64 bits so that the limit below can catch it: 0x40000000 indices of
    // 4 bytes are 0x100000000 bytes, which would wrap to 0 in 32 bits.
    const uint64_t bytes = uint64_t(count) * bytesPerIndex;
    qzRenderDevice* renderDevice = qzRenderDevice::Instance();
    gpu::Device* device = renderDevice ? renderDevice->Device() : nullptr;
    if (!device || bytes == 0 || bytes > 0xFFFFFFFFu) {
        qzPrintf("qzIndexBuffer::Create(ERROR) : no index buffer for %u indices%s\n", count,
                 device ? "" : " (no render device)");
        indexCount = 0;
        return false;
    }
    const gpu::Result r = device->CreateIndexBuffer(uint32_t(bytes), usage | gpu::usage::kWriteOnly, format,
                                                    gpu::Pool::kDefault, &deviceBuffer);
    if (gpu::Failed(r) || !deviceBuffer) {
        qzPrintf("qzIndexBuffer::Create(ERROR) : the device refused %u indices (%s)\n", count,
                 gpu::ResultName(r));
        deviceBuffer = nullptr;
        indexCount = 0;
        return false;
    }
    if (data) {
        if (void* target = Lock()) {
            std::memcpy(target, data, size_t(bytes));
            Unlock();
        }
    }
    return true;
}

qzIndexBuffer* qzIndexBuffer::Make(bool is32, uint32_t count, uint32_t usage, const void* data) {
    qzIndexBuffer* buffer = new qzIndexBuffer;
    if (buffer->Create(is32, count, usage, data)) return buffer;
    delete buffer;
    return nullptr;
}

void qzIndexBuffer::Release() {
    if (deviceBuffer) deviceBuffer->Release();
    // Cleared so that a second Release, such as the one in the destructor, finds nothing to do.
    deviceBuffer = nullptr;
}

void* qzIndexBuffer::Lock(uint32_t lockFlags) {
    void* data = nullptr;
    if (!deviceBuffer || gpu::Failed(deviceBuffer->Lock(0, 0, &data, lockFlags))) return nullptr;
    return data;
}

void qzIndexBuffer::Unlock() {
    if (deviceBuffer) deviceBuffer->Unlock();
}

// The object must come from new, since the list deletes it. After true it belongs to the list and
// must not be queued or deleted again; after false the caller still owns it.
bool qzIndexBuffer::ReleaseLater() {
    return qzGpuReleaseList::Current().Queue(qzGpuReleaseList::kKind_IndexBuffer, this);
}
