// Vertex data on the GPU: static buffers filled once at creation (or by locking the device buffer),
// and dynamic buffers whose CPU side is double-buffered so that the engine thread writes frame N+1
// while frame N is uploaded and drawn.
//
// Dynamic buffers, per frame: the owner fills WriteCopy() with up to capacity vertices and calls
// MarkWritten(count); the engine's qzDynamicBufferList::Flip then hands that copy to the frame being
// recorded and records its upload (command 37), which the render thread runs through Upload. A buffer
// not written in a frame records no upload and keeps drawing what it uploaded last.
//
// A buffer the GPU may still read is never deleted directly: take it out of its dynamic-buffer list
// and queue it as kind 2 into the update-side frame's qzGpuReleaseList (ReleaseLater does both).
#pragma once

#include <cstdint>

#include "engine/render/qzGpuReleaseList.h"
#include "sys/gpu/gpu.h"

class qzDynamicBufferList;
class qzRenderContext;

class qzGpuBuffer : public qzGpuReleasable {
public:
    static constexpr uint32_t kFlag_InitialData = 1; // data copied into the device buffer at creation
    static constexpr uint32_t kFlag_StaticEmpty = 2; // static, filled by its owner through the device buffer
    static constexpr uint32_t kFlag_Dynamic = 4;     // two CPU copies, uploaded per frame

    qzGpuBuffer() = default;
    ~qzGpuBuffer() override { Release(); }
    qzGpuBuffer(const qzGpuBuffer&) = delete;
    qzGpuBuffer& operator=(const qzGpuBuffer&) = delete;

    // Creates the device buffer of byteSize bytes (write-only, dynamic for flag 4, default pool); the
    // caller has set the vertex format, stride, capacity and vertex count. Flag 4 also allocates both CPU
    // copies of byteSize bytes and registers the buffer in list (none: the engine's). Flag 1 copies
    // capacity x stride bytes of data (never more than byteSize) into the device buffer. False, with a
    // log line and the buffer left empty, when there is no device, the device refuses, or a dynamic
    // buffer cannot be registered. Any thread; the device is multithreaded.
    bool Create(uint32_t byteSize, uint32_t flags, const void* data, qzDynamicBufferList* list = nullptr);
    // Leaves the dynamic-buffer list it is in, releases the device buffer and frees the CPU copies; the
    // buffer is empty again (format -1, stride 0).
    void Release();
    // Render thread (command 37): copies the CPU copy chosen for frameIndex into the device buffer,
    // discarding its old contents. A buffer without that CPU copy uploads nothing.
    void Upload(uint32_t frameIndex);

    // ---- the owner's side of a dynamic buffer (engine thread) ----
    // The CPU copy to fill this frame (capacity x stride bytes), or none for a buffer without copies.
    uint8_t* WriteCopy() const { return cpuCopies[writeCopy & 1]; }
    // The write copy now holds count vertices (at most capacity); the next flip uploads them.
    void MarkWritten(uint32_t count);
    bool IsDynamic() const { return (flags & kFlag_Dynamic) != 0; }

    // ---- a writer that fills the buffer while the frame is recorded, after the flip ----
    // The copy to fill: never the one the frame before may still be uploading on the render thread.
    uint8_t* RecordingCopy(uint32_t updateFrameIndex) const {
        return cpuCopies[1 - (frameCopy[(updateFrameIndex & 1) ^ 1u] & 1)];
    }
    // That copy now holds count vertices: the frame recorded into context uploads it (the upload is
    // recorded here, before the draws that follow), and the next update-side writer takes the other.
    void MarkRecorded(qzRenderContext& context, uint32_t updateFrameIndex, uint32_t count);

    // Engine thread, instead of deleting: leaves the dynamic-buffer list and queues the buffer for
    // deletion after the GPU has finished the update-side frame. False (with a log line, the buffer
    // kept) when the release list is full.
    bool ReleaseLater();

    uint32_t writtenCounts[2] = {}; // vertices written into CPU copy 0 and 1
    uint8_t frameCopy[2] = {};      // which CPU copy frame index 0 and 1 upload
    uint8_t writeCopy = 0;          // the copy the engine writes this frame
    uint8_t written = 0;            // set by the writer once it filled the write copy this frame
    int32_t vertexFormat = -1;      // one of the 34 vertex formats; -1 when empty
    uint32_t stride = 0;            // bytes per vertex
    uint32_t vertexCount = 0;       // vertices in use (a dynamic writer sets it each frame)
    uint32_t capacity = 0;          // vertices the buffer was created for
    uint32_t flags = 0;
    sys::gpu::VertexBuffer* deviceBuffer = nullptr;
    uint8_t* cpuCopies[2] = {}; // dynamic only, allocated with new[]
    // The list the buffer is registered in; kept by qzDynamicBufferList.
    qzDynamicBufferList* registeredList = nullptr;
};
