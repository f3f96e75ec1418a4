// A render context: one frame's command stream plus the cache of the state it has recorded. There are
// two, one per frame in flight: the engine thread records into the context of the update-side frame
// index while the render thread executes the other. Recording only appends (no lock, no allocation);
// a record that would not fit is refused with a log line and leaves the cache as it was.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/render/qzCommandBuffer.h"
#include "engine/render/qzRenderCommands.h"
#include "engine/render/qzRenderStateCache.h"

class qzRenderDevice;

class qzRenderContext : public qzCommandBuffer {
public:
    explicit qzRenderContext(uint32_t capacity = kDefaultCapacity);
    qzRenderContext(uint8_t* block, uint32_t capacity);

    // The context of frame index 0 or 1 (only the low bit counts), each over its own static block.
    static qzRenderContext& Get(uint32_t frameIndex);
    // The context that code recording outside a layer's draw uses: that of the render device's
    // update-side frame index (context 0 before the device exists).
    static qzRenderContext& Current();

    // Back to the unknown device state of a new frame.
    void Reset() override;
    // Render thread: performs every record from the start to the cursor on the device and returns how
    // many ran. A record that cannot be read (code outside 0-38, cut short, a jump that is not to a later
    // record of this stream) stops execution with a log line.
    uint32_t Execute(qzRenderDevice& device);

    const qzRenderStateCache& Cache() const { return m_cache; }

    // ---- recording operations: each records unless the cache shows the state current ----
    // The setters a sprite batch calls for every item are defined inline below.
    void SetShaderPair(const qzShaderPair* pair);
    void SetPixelConstant(uint32_t reg, const float vector[4]);
    // An A8R8G8B8 colour as the vector (red, green, blue, alpha) / 255.
    void SetColorConstant(uint32_t reg, uint32_t color);
    void SetVertexConstants(uint32_t first, const float* vectors, uint32_t count);
    void SetIndexBuffer(qzIndexBuffer* buffer);
    void SetVertexBuffer(qzGpuBuffer* buffer);
    // The geometry is always the static textured quad.
    void SetInstancedStreams(qzGpuBuffer* instances, uint32_t instanceCount, uint32_t firstInstance);
    void SetTexture(uint32_t stage, qzTexture* texture);
    void SetRenderTargetTexture(uint32_t stage, int32_t index);
    void ClearTextureStage(uint32_t stage);
    void SetBlendState(const qzBlendBlock* block);
    void SetDepthState(const qzDepthBlock* block);
    void SetRasterState(const qzRasterBlock* block);
    void SetViewport(uint16_t x, uint16_t y, uint16_t width, uint16_t height, float minZ, float maxZ);
    // Never skipped.
    void DrawIndexedTriangles(uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount);

    // ---- writers of the codes that have no recording operation; they keep the cache true ----
    // Fields a flag does not select are left unwritten.
    void WriteClear(bool clearColor, bool clearDepthStencil, uint32_t color, float depth, uint8_t stencil);
    // Carries the current shader pair.
    void WriteSkip4();
    void WriteBoolConstants(uint32_t mask, uint32_t count);
    // Also forgets the cached index, vertex and instance buffers.
    void WriteResetStreams();
    void WriteSamplerFilter(uint32_t stage, uint32_t minFilter, uint32_t magFilter);
    void WriteVertexTexture(uint32_t sampler, qzTexture* texture);
    void WriteClearVertexTexture(uint32_t sampler);
    void WriteDraw(uint32_t primitiveType, uint32_t startVertex, uint32_t primitiveCount);
    void WriteApplyRenderTargets();
    void WriteSelectRenderTargets(const int32_t indices[4]);
    void WriteResolveRenderTargets(uint8_t flag);
    void WriteSkip30();
    void WriteBrightness(float brightness);
    // A callback that changes device state behind the stream's back resets the cache after its record.
    void WriteCallback(qzRenderCallback function, void* argument, bool changesDeviceState = false);
    void WriteUploadDynamicBuffer(qzGpuBuffer* buffer);
    void WriteDebugMarker(const char* text);
    // Codes the engine itself does not record; for tools and tests.
    void WriteSkip14(uint32_t word);
    void WriteSetRenderTarget(int32_t index, uint32_t slot);
    void WriteCallback2(qzRenderCallback2 function, void* a, void* b);
    void WriteSetWindow(SDL_Window* window);
    // The caller sets the returned record's target once it has written the records to skip. None when
    // the stream is full.
    qzCmdSkipIfTextureNotReady* WriteSkipIfTextureNotReady(qzTexture* texture);
    qzCmdSkipIfNotLoaded* WriteSkipIfNotLoaded(qzAnimPage* page);

private:
    // The logged refusals of the inline setters.
    static void LogStageOutOfRange(const char* operation, uint32_t stage);
    static void LogPixelRegisterOutOfRange(uint32_t reg);
    static void LogVertexRegistersOutOfRange(uint32_t first, uint32_t count);

    friend void RecordStageStatePair(qzRenderContext& context, uint32_t stage, uint32_t addressU,
                                     uint32_t addressV);
    // True when target is a record boundary at or after next and not past the cursor.
    bool IsLaterBoundary(const uint8_t* next, const uint8_t* target) const;

    qzRenderStateCache m_cache;
};

// Records the address modes of a stage unless both are current.
void RecordStageStatePair(qzRenderContext& context, uint32_t stage, uint32_t addressU, uint32_t addressV);

// ---- the inline setters ----

inline void qzRenderContext::SetShaderPair(const qzShaderPair* pair) {
    if (pair == m_cache.shaderPair) return;
    qzCmdShaderPair* record = Append<qzCmdShaderPair>(kCmd_SetShaderPair);
    if (!record) return;
    record->pair = pair;
    m_cache.shaderPair = pair;
}

inline void qzRenderContext::SetPixelConstant(uint32_t reg, const float vector[4]) {
    if (reg >= qzRenderStateCache::kPixelConstantCount) {
        LogPixelRegisterOutOfRange(reg);
        return;
    }
    if (std::memcmp(m_cache.pixelConstants[reg], vector, kConstantRegisterBytes) == 0) return;
    uint8_t* at = Reserve(sizeof(qzCmdConstants) + kConstantRegisterBytes);
    if (!at) return;
    *new (at) qzCmdConstants = {kCmd_PixelConstants, reg, 1};
    std::memcpy(at + sizeof(qzCmdConstants), vector, kConstantRegisterBytes);
    Advance(sizeof(qzCmdConstants) + kConstantRegisterBytes);
    std::memcpy(m_cache.pixelConstants[reg], vector, kConstantRegisterBytes);
}

inline void qzRenderContext::SetVertexConstants(uint32_t first, const float* vectors, uint32_t count) {
    if (first > qzRenderStateCache::kVertexConstantCount ||
        count > qzRenderStateCache::kVertexConstantCount - first) {
        LogVertexRegistersOutOfRange(first, count);
        return;
    }
    // Register by register: a compare or copy of a variable size becomes a library call or a string
    // move, slow to start for the few registers (mostly a matrix) that a write carries.
    uint32_t same = 0;
    while (same < count && std::memcmp(m_cache.vertexConstants[first + same], vectors + 4 * same,
                                       kConstantRegisterBytes) == 0)
        ++same;
    if (same == count) return;
    const uint32_t bytes = count * kConstantRegisterBytes;
    uint8_t* at = Reserve(sizeof(qzCmdConstants) + bytes);
    if (!at) return;
    *new (at) qzCmdConstants = {kCmd_VertexConstants, first, count};
    for (uint32_t i = 0; i < count; ++i) {
        std::memcpy(at + sizeof(qzCmdConstants) + i * kConstantRegisterBytes, vectors + 4 * i,
                    kConstantRegisterBytes);
        std::memcpy(m_cache.vertexConstants[first + i], vectors + 4 * i, kConstantRegisterBytes);
    }
    Advance(sizeof(qzCmdConstants) + bytes);
}

inline void qzRenderContext::SetIndexBuffer(qzIndexBuffer* buffer) {
    if (buffer == m_cache.indexBuffer) return;
    qzCmdIndexBuffer* record = Append<qzCmdIndexBuffer>(kCmd_SetIndexBuffer);
    if (!record) return;
    record->buffer = buffer;
    m_cache.indexBuffer = buffer;
}

inline void qzRenderContext::SetVertexBuffer(qzGpuBuffer* buffer) {
    if (buffer == m_cache.vertexBuffer) return;
    qzCmdVertexBuffer* record = Append<qzCmdVertexBuffer>(kCmd_SetVertexBuffer);
    if (!record) return;
    record->buffer = buffer;
    m_cache.vertexBuffer = buffer;
    m_cache.instanceBuffer = nullptr;
}

inline void qzRenderContext::SetTexture(uint32_t stage, qzTexture* texture) {
    if (stage >= qzRenderStateCache::kStageCount) {
        LogStageOutOfRange("SetTexture", stage);
        return;
    }
    qzRenderStateCache::Stage& cached = m_cache.stages[stage];
    // A stage showing a render target holds no texture: binding none must still be recorded.
    if (texture == cached.texture && cached.word == qzRenderStateCache::kPlainTexture) return;
    qzCmdTexture* record = Append<qzCmdTexture>(kCmd_SetTexture);
    if (!record) return;
    record->stage = stage;
    record->texture = texture;
    cached = {texture, qzRenderStateCache::kPlainTexture};
}

inline void qzRenderContext::SetBlendState(const qzBlendBlock* block) {
    if (block == m_cache.blend) return;
    qzCmdBlendState* record = Append<qzCmdBlendState>(kCmd_SetBlendState);
    if (!record) return;
    record->block = block;
    m_cache.blend = block;
}

inline void qzRenderContext::DrawIndexedTriangles(uint32_t vertexCount, uint32_t startIndex,
                                                  uint32_t primitiveCount) {
    qzCmdDrawIndexed* record = Append<qzCmdDrawIndexed>(kCmd_DrawIndexed);
    if (!record) return;
    record->primitiveType = uint32_t(sys::gpu::PrimitiveType::kTriangleList);
    record->vertexCount = vertexCount;
    record->startIndex = startIndex;
    record->primitiveCount = primitiveCount;
}

inline void qzRenderContext::WriteSamplerFilter(uint32_t stage, uint32_t minFilter, uint32_t magFilter) {
    qzCmdSamplerPair* record = Append<qzCmdSamplerPair>(kCmd_SamplerFilter);
    if (!record) return;
    record->stage = stage;
    record->first = minFilter;
    record->second = magFilter;
}

inline void qzRenderContext::WriteDebugMarker(const char* text) {
    if (qzCmdDebugMarker* record = Append<qzCmdDebugMarker>(kCmd_DebugMarker)) record->text = text;
}

inline void RecordStageStatePair(qzRenderContext& context, uint32_t stage, uint32_t addressU,
                                 uint32_t addressV) {
    if (stage >= qzRenderStateCache::kStageCount) {
        qzRenderContext::LogStageOutOfRange("RecordStageStatePair", stage);
        return;
    }
    qzRenderStateCache& cache = context.m_cache;
    if (cache.addressU[stage] == addressU && cache.addressV[stage] == addressV) return;
    qzCmdSamplerPair* record = context.Append<qzCmdSamplerPair>(kCmd_SamplerAddress);
    if (!record) return;
    record->stage = stage;
    record->first = addressU;
    record->second = addressV;
    cache.addressU[stage] = addressU;
    cache.addressV[stage] = addressV;
}
