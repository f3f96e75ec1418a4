/*
 * Keeps the registered dynamic buffers in a packed array and, at a flip, decides which of a
 * buffer's two CPU copies the recorded frame uploads. Add and Remove change the array together
 * with the buffer's registeredList pointer. Flip walks the array under the same lock, so
 * registration waits until it has finished.
 */
#include "engine/render/qzDynamicBufferList.h"

#include "engine/core/qzEngineServices.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzMessageQueue.h"
#include "engine/render/qzGpuBuffer.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"

qzDynamicBufferList::qzDynamicBufferList() : m_lock(kEngineLockSpinCount) {}

qzDynamicBufferList::~qzDynamicBufferList() {
    sys::Lock lock(m_lock);
    for (uint32_t i = 0; i < m_count; ++i)
        if (m_buffers[i]->registeredList == this) m_buffers[i]->registeredList = nullptr;
    m_count = 0;
}

qzDynamicBufferList* qzDynamicBufferList::EngineList() {
    return qzEngineServices::DynamicBuffers();
}

bool qzDynamicBufferList::Add(qzGpuBuffer* buffer) {
    if (!buffer) return false;
    if (buffer->registeredList == this) return true;
    // The buffer leaves its old list before this list's lock is taken, so the two locks are not
    // held together and cannot deadlock.
    if (qzDynamicBufferList* other = buffer->registeredList) other->Remove(buffer);
    sys::Lock lock(m_lock);
    if (m_count >= kCapacity) {
        qzPrintf("qzDynamicBufferList::Add(ERROR) : list full (%u buffers)\n", kCapacity);
        return false;
    }
    m_buffers[m_count++] = buffer;
    buffer->registeredList = this;
    return true;
}

void qzDynamicBufferList::Remove(qzGpuBuffer* buffer) {
    sys::Lock lock(m_lock);
    for (uint32_t i = 0; i < m_count; ++i) {
        if (m_buffers[i] != buffer) continue;
        // The last entry fills the gap: removing index 1 of 4 moves entry 3 there and leaves a
        // count of 3.
        m_buffers[i] = m_buffers[--m_count];
        buffer->registeredList = nullptr;
        return;
    }
}

void qzDynamicBufferList::Flip() {
    if (qzRenderDevice* device = qzRenderDevice::Instance()) Flip(device->updateFrameIndex);
}

void qzDynamicBufferList::Flip(uint32_t updateFrameIndex) {
    const uint32_t u = updateFrameIndex & 1;
    qzRenderContext& context = qzRenderContext::Get(u);
    sys::Lock lock(m_lock);
    for (uint32_t i = 0; i < m_count; ++i) {
        qzGpuBuffer* buffer = m_buffers[i];
        if (buffer->written) {
            // With writeCopy 0 and u 1, frame 1 takes copy 0 and the next write goes to copy 1.
            // The count is stored with the copy because vertexCount may change again before the
            // upload runs.
            const uint8_t w = buffer->writeCopy & 1;
            buffer->frameCopy[u] = w;
            buffer->writtenCounts[w] = buffer->vertexCount;
            buffer->writeCopy = uint8_t(1 - w);
            buffer->written = 0;
            context.WriteUploadDynamicBuffer(buffer);
        } else {
            buffer->frameCopy[u] = buffer->frameCopy[1 - u];
        }
    }
}

uint32_t qzDynamicBufferList::Count() const {
    sys::Lock lock(m_lock);
    return m_count;
}
