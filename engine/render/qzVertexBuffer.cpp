/*
 * Creates vertex buffers for quads, mesh layouts and numbered vertex formats. The public functions
 * only settle format, stride, flags and data; all of them go through Make, which checks the size,
 * fills in the fields and creates the device buffer. A null result means the request was invalid
 * or creation failed.
 */
#include "engine/render/qzVertexBuffer.h"

#include "engine/core/qzLog.h"
#include "engine/render/qzVertexFormats.h"

namespace {

struct MeshLayoutEntry {
    int32_t format;
    uint32_t stride;
};

// Indexed by the vertex-layout kind of a GPU-handle descriptor.
constexpr MeshLayoutEntry kMeshLayouts[qzVertexBuffer::kMeshLayoutCount] = {
    {9, 24}, {20, 32}, {24, 28}, {22, 36}, {11, 40}, {21, 48}, {25, 44}, {23, 52}, {10, 28},
};

} // namespace

qzVertexBuffer* qzVertexBuffer::Make(int32_t format, uint32_t stride, uint32_t n, uint32_t flags,
                                     const void* data, qzDynamicBufferList* list) {
    // Multiplied in 64 bits so that the range check sees the true size: 268435456 vertices of 24
    // bytes are 6442450944 bytes, which would wrap to 2147483648 in 32 bits and pass.
    const uint64_t bytes = uint64_t(n) * stride;
    if (bytes == 0 || bytes > 0xFFFFFFFFu) {
        qzPrintf("qzVertexBuffer(ERROR) : no buffer for %u vertices of %u bytes\n", n, stride);
        return nullptr;
    }
    qzVertexBuffer* buffer = new qzVertexBuffer;
    buffer->vertexFormat = format;
    buffer->stride = stride;
    buffer->capacity = n;
    // A dynamic buffer starts with no vertices in use; the others count as full from the start,
    // even when created without data.
    buffer->vertexCount = (flags & kFlag_Dynamic) ? 0 : n;
    if (!buffer->Create(uint32_t(bytes), flags, data, list)) {
        delete buffer;
        return nullptr;
    }
    return buffer;
}

qzVertexBuffer* qzVertexBuffer::InitStatic(uint32_t n) {
    return Make(kQuadFormat, kQuadStride, n, kFlag_StaticEmpty, nullptr, nullptr);
}

qzVertexBuffer* qzVertexBuffer::InitDynamic(uint32_t n, qzDynamicBufferList* list) {
    return Make(kQuadFormat, kQuadStride, n, kFlag_Dynamic, nullptr, list);
}

// Either output may be null, and both are left untouched when the result is false.
bool qzVertexBuffer::MeshLayout(uint32_t layoutKind, int32_t* format, uint32_t* stride) {
    if (layoutKind >= kMeshLayoutCount) return false;
    if (format) *format = kMeshLayouts[layoutKind].format;
    if (stride) *stride = kMeshLayouts[layoutKind].stride;
    return true;
}

qzVertexBuffer* qzVertexBuffer::CreateMesh(uint32_t layoutKind, uint32_t n, const void* data) {
    int32_t format = -1;
    uint32_t stride = 0;
    if (!MeshLayout(layoutKind, &format, &stride)) {
        qzPrintf("qzVertexBuffer::CreateMesh(ERROR) : no vertex layout %u\n", layoutKind);
        return nullptr;
    }
    return Make(format, stride, n, kFlag_InitialData, data, nullptr);
}

qzVertexBuffer* qzVertexBuffer::CreateWithData(int32_t format, uint32_t n, const void* data) {
    // A negative format is caught before the cast to unsigned; one past the table gets stride 0
    // from Stride, so both end in the error below.
    const uint32_t stride = format >= 0 ? qzVertexFormats::Stride(uint32_t(format)) : 0;
    if (stride == 0) {
        qzPrintf("qzVertexBuffer(ERROR) : no vertex format %d\n", format);
        return nullptr;
    }
    return Make(format, stride, n, kFlag_InitialData, data, nullptr);
}
