// The vertex buffers the engine creates: quads for sprites and widgets (format 4, 24-byte vertices),
// static or dynamic, and mesh geometry in one of nine layouts, chosen by the vertex-layout kind of a
// GPU-handle descriptor. Each constructor returns a buffer made with new (none, with a log line, when
// the device refuses); release it through the GPU release list (qzGpuBuffer::ReleaseLater).
#pragma once

#include <cstdint>

#include "engine/render/qzGpuBuffer.h"

class qzVertexBuffer : public qzGpuBuffer {
public:
    static constexpr uint32_t kQuadFormat = 4;
    static constexpr uint32_t kQuadStride = 24;
    static constexpr uint32_t kMeshLayoutCount = 9;

    ~qzVertexBuffer() override = default;

    // n vertices of format 4, static without data: the owner fills them by locking the device buffer.
    static qzVertexBuffer* InitStatic(uint32_t n);
    // n vertices of format 4, dynamic, registered in list (none: the engine's dynamic-buffer list).
    static qzVertexBuffer* InitDynamic(uint32_t n, qzDynamicBufferList* list = nullptr);
    // Mesh factory layoutKind (0-8): n vertices of that layout's format, copied from data, which holds
    // n x MeshStride(layoutKind) bytes. None for a layout outside 0-8.
    static qzVertexBuffer* CreateMesh(uint32_t layoutKind, uint32_t n, const void* data);
    // The vertex format and stride of a mesh layout; false for a layout outside 0-8.
    static bool MeshLayout(uint32_t layoutKind, int32_t* format, uint32_t* stride);
    // n vertices of any of the 34 vertex formats, copied from data (n x the format's stride bytes).
    static qzVertexBuffer* CreateWithData(int32_t format, uint32_t n, const void* data);

private:
    static qzVertexBuffer* Make(int32_t format, uint32_t stride, uint32_t n, uint32_t flags, const void* data,
                                qzDynamicBufferList* list);
};
