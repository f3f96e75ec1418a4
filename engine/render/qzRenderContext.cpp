/*
 * Records rendering work as a packed byte stream on one side and plays it back on the device on
 * the other. State setters compare against a cache of what the stream has set so far and append
 * nothing for a repeat; the Write methods append unconditionally and adjust the cache where their
 * record affects it. Execute walks the bytes from start to cursor, measures each record before
 * reading it, and dispatches on its code. The cache is only right while device changes go through
 * the stream, so a callback that changes state behind it has to reset it. Pointers in records are
 * followed at playback, so what they point to must live until then.
 */
#include "engine/render/qzRenderContext.h"

#include <cstring>

#include "engine/core/qzLog.h"
#include "engine/render/qzAnimPage.h"
#include "engine/render/qzDrawWarmup.h"
#include "engine/render/qzGpuBuffer.h"
#include "engine/render/qzGpuResources.h"
#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzPixelShader.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderGlobals.h"
#include "engine/render/qzRenderTargetTable.h"
#include "engine/render/qzShaderPair.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzVertexShader.h"

namespace gpu = sys::gpu;

namespace {

// Record sizes by code; codes 6 and 7 add 16 bytes per register to theirs.
constexpr uint8_t kRecordSizes[kCmd_Count] = {
    sizeof(qzCmdBare),                  // 0
    sizeof(qzCmdClear),                 // 1
    sizeof(qzCmdViewport),              // 2
    sizeof(qzCmdShaderPair),            // 3
    sizeof(qzCmdShaderPair),            // 4
    sizeof(qzCmdBoolConstants),         // 5
    sizeof(qzCmdConstants),             // 6
    sizeof(qzCmdConstants),             // 7
    sizeof(qzCmdIndexBuffer),           // 8
    sizeof(qzCmdVertexBuffer),          // 9
    sizeof(qzCmdInstancedStreams),      // 10
    sizeof(qzCmdBare),                  // 11
    sizeof(qzCmdTexture),               // 12
    sizeof(qzCmdRenderTargetTexture),   // 13
    sizeof(qzCmdWord),                  // 14
    sizeof(qzCmdWord),                  // 15
    sizeof(qzCmdSamplerPair),           // 16
    sizeof(qzCmdSamplerPair),           // 17
    sizeof(qzCmdTexture),               // 18
    sizeof(qzCmdWord),                  // 19
    sizeof(qzCmdBlendState),            // 20
    sizeof(qzCmdDepthState),            // 21
    sizeof(qzCmdRasterState),           // 22
    sizeof(qzCmdDraw),                  // 23
    sizeof(qzCmdDrawIndexed),           // 24
    sizeof(qzCmdBare),                  // 25
    sizeof(qzCmdSetRenderTarget),       // 26
    sizeof(qzCmdBare),                  // 27
    sizeof(qzCmdSelectRenderTargets),   // 28
    sizeof(qzCmdResolveRenderTargets),  // 29
    sizeof(qzCmdWord),                  // 30
    sizeof(qzCmdBrightness),            // 31
    sizeof(qzCmdCallback),              // 32
    sizeof(qzCmdCallback2),             // 33
    sizeof(qzCmdSkipIfTextureNotReady), // 34
    sizeof(qzCmdSkipIfNotLoaded),       // 35
    sizeof(qzCmdWindow),                // 36
    sizeof(qzCmdVertexBuffer),          // 37
    sizeof(qzCmdDebugMarker),           // 38
};

// A view into the stream without a copy. The record structs are packed to 4 bytes, so their 8-byte
// pointers may sit at addresses that are not multiples of 8. The caller must have checked the
// record's size.
template <class T> const T* As(const uint8_t* at) {
    return reinterpret_cast<const T*>(at);
}

} // namespace

uint32_t qzCommandRecordSize(const uint8_t* record, uint32_t available) {
    // The code itself takes four bytes; with fewer left there is nothing to identify.
    if (available < 4) return 0;
    uint32_t code;
    std::memcpy(&code, record, 4);
    if (code >= kCmd_Count) return 0;
    if (code == kCmd_PixelConstants || code == kCmd_VertexConstants) {
        // The fixed part has to fit before its count can be read.
        if (available < sizeof(qzCmdConstants)) return 0;
        const uint32_t count = As<qzCmdConstants>(record)->count;
        // Dividing the space avoids an overflow: a count of 0x10000000 times 16 would wrap to 0 in
        // 32 bits and appear to fit. With 44 bytes available, (44 - 12) / 16 allows 2 registers,
        // and a count of 3 returns 0.
        if (count > (available - sizeof(qzCmdConstants)) / kConstantRegisterBytes) return 0;
        return sizeof(qzCmdConstants) + count * kConstantRegisterBytes;
    }
    return kRecordSizes[code] <= available ? kRecordSizes[code] : 0;
}

qzRenderContext::qzRenderContext(uint32_t capacity) : qzCommandBuffer(capacity) {
    // The cache starts over with the new stream, because nothing has been recorded in it yet.
    m_cache.Reset();
}

qzRenderContext::qzRenderContext(uint8_t* block, uint32_t capacity) : qzCommandBuffer(block, capacity) {
    m_cache.Reset();
}

qzRenderContext& qzRenderContext::Get(uint32_t frameIndex) {
    // Two contexts alternate by frame parity, so a running frame number can be passed in directly:
    // 5 selects context 1.
    return qzRenderGlobals::Get().renderContexts[frameIndex & 1];
}

qzRenderContext& qzRenderContext::Current() {
    qzRenderDevice* device = qzRenderDevice::Instance();
    // Picks the context of the frame being recorded; before a device exists this is context 0.
    return Get(device ? device->updateFrameIndex : 0);
}

void qzRenderContext::Reset() {
    // Only the memory of past state goes; recorded bytes and the write position are not touched
    // here.
    m_cache.Reset();
}

// ---- recording operations ------------------------------------------------------------------------

void qzRenderContext::LogStageOutOfRange(const char* operation, uint32_t stage) {
    qzPrintf("qzRenderContext::%s(ERROR) : stage %u out of range\n", operation, stage);
}

void qzRenderContext::LogPixelRegisterOutOfRange(uint32_t reg) {
    qzPrintf("qzRenderContext::SetPixelConstant(ERROR) : register %u out of range\n", reg);
}

void qzRenderContext::LogVertexRegistersOutOfRange(uint32_t first, uint32_t count) {
    qzPrintf("qzRenderContext::SetVertexConstants(ERROR) : registers %u + %u out of range\n", first, count);
}

void qzRenderContext::SetColorConstant(uint32_t reg, uint32_t color) {
    // Reorders A8R8G8B8 into red, green, blue, alpha: 0xFF336699 becomes 0.2, 0.4, 0.6, 1.
    const float vector[4] = {float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                             float(color & 0xFF) / 255.0f, float(color >> 24) / 255.0f};
    SetPixelConstant(reg, vector);
}

void qzRenderContext::SetInstancedStreams(qzGpuBuffer* instances, uint32_t instanceCount,
                                          uint32_t firstInstance) {
    qzGpuBuffer* quad = qzGpuResources::TexturedQuad();
    // The geometry is the shared textured quad, fetched anew on each call. The call is dropped
    // only if both buffers, the first instance and the count all match.
    if (instances == m_cache.instanceBuffer && quad == m_cache.vertexBuffer &&
        int32_t(firstInstance) == m_cache.firstInstance && int32_t(instanceCount) == m_cache.instanceCount)
        return;
    qzCmdInstancedStreams* record = Append<qzCmdInstancedStreams>(kCmd_SetInstancedStreams);
    // When the record cannot be appended, the cache keeps its old values, so the next identical
    // call tries again. The other cached setters here follow the same order.
    if (!record) return;
    record->geometry = quad;
    record->instances = instances;
    record->instanceCount = instanceCount;
    record->firstInstance = firstInstance;
    m_cache.instanceBuffer = instances;
    m_cache.vertexBuffer = quad;
    m_cache.firstInstance = int32_t(firstInstance);
    m_cache.instanceCount = int32_t(instanceCount);
}

void qzRenderContext::SetRenderTargetTexture(uint32_t stage, int32_t index) {
    // The stage indexes the cache array below, so one out of range is logged and dropped before it
    // is used.
    if (stage >= qzRenderStateCache::kStageCount) {
        LogStageOutOfRange("SetRenderTargetTexture", stage);
        return;
    }
    qzRenderStateCache::Stage& cached = m_cache.stages[stage];
    if (uint32_t(index) == cached.word) return;
    qzCmdRenderTargetTexture* record = Append<qzCmdRenderTargetTexture>(kCmd_SetRenderTargetTexture);
    if (!record) return;
    record->stage = stage;
    record->index = index;
    // The null texture together with the target index marks the stage as holding a render target,
    // so a plain texture set next does not look like a repeat.
    cached = {nullptr, uint32_t(index)};
}

void qzRenderContext::ClearTextureStage(uint32_t stage) {
    if (stage >= qzRenderStateCache::kStageCount) {
        LogStageOutOfRange("ClearTextureStage", stage);
        return;
    }
    qzRenderStateCache::Stage& cached = m_cache.stages[stage];
    // A null texture alone does not mean an empty stage, since a bound render target has one too;
    // the word tells the two apart.
    if (!cached.texture && cached.word == qzRenderStateCache::kPlainTexture) return;
    qzCmdWord* record = Append<qzCmdWord>(kCmd_ClearTexture);
    if (!record) return;
    record->value = stage;
    cached = {nullptr, qzRenderStateCache::kPlainTexture};
}

void qzRenderContext::SetDepthState(const qzDepthBlock* block) {
    // Blocks are compared by address, not content. Changing a block in place and setting it again
    // records nothing, and playback reads whatever the block holds at that time.
    if (block == m_cache.depth) return;
    qzCmdDepthState* record = Append<qzCmdDepthState>(kCmd_SetDepthState);
    if (!record) return;
    record->block = block;
    m_cache.depth = block;
}

void qzRenderContext::SetRasterState(const qzRasterBlock* block) {
    // The same address comparison as for the depth state applies.
    if (block == m_cache.raster) return;
    qzCmdRasterState* record = Append<qzCmdRasterState>(kCmd_SetRasterState);
    if (!record) return;
    record->block = block;
    m_cache.raster = block;
}

void qzRenderContext::SetViewport(uint16_t x, uint16_t y, uint16_t width, uint16_t height, float minZ,
                                  float maxZ) {
    const qzRenderStateCache::Viewport& v = m_cache.viewport;
    // Unlike the state blocks, the viewport is compared by value, all six numbers, because the
    // record holds its own copy.
    if (v.x == x && v.y == y && v.width == width && v.height == height && v.minZ == minZ && v.maxZ == maxZ)
        return;
    qzCmdViewport* record = Append<qzCmdViewport>(kCmd_Viewport);
    if (!record) return;
    record->x = x;
    record->y = y;
    record->width = width;
    record->height = height;
    record->minZ = minZ;
    record->maxZ = maxZ;
    m_cache.viewport = {x, y, width, height, minZ, maxZ};
}

// ---- writers -------------------------------------------------------------------------------------

void qzRenderContext::WriteClear(bool clearColor, bool clearDepthStencil, uint32_t color, float depth,
                                 uint8_t stencil) {
    qzCmdClear* record = Append<qzCmdClear>(kCmd_Clear);
    if (!record) return;
    record->clearColor = clearColor ? 1 : 0;
    record->clearDepthStencil = clearDepthStencil ? 1 : 0;
    // Depth, stencil and colour are filled in only when their flag is set, and Execute reads them
    // only under the same flags. With neither flag the record is still written and clears nothing.
    if (clearDepthStencil) {
        record->stencil = stencil;
        record->depth = depth;
    }
    if (clearColor) record->color = color;
}

void qzRenderContext::WriteSkip4() {
    // Carries the cached shader pair, though playback steps over the record without reading it.
    if (qzCmdShaderPair* record = Append<qzCmdShaderPair>(kCmd_Skip4)) record->pair = m_cache.shaderPair;
}

void qzRenderContext::WriteBoolConstants(uint32_t mask, uint32_t count) {
    qzCmdBoolConstants* record = Append<qzCmdBoolConstants>(kCmd_BoolConstants);
    if (!record) return;
    record->mask = mask;
    // A count above 32 is not refused here; it stops playback at this record, so callers must stay
    // within the limit.
    record->count = count;
}

void qzRenderContext::WriteResetStreams() {
    if (!Append<qzCmdBare>(kCmd_ResetStreams)) return;
    // The record empties the device's streams and index buffer, so the cache forgets them too.
    // Otherwise setting the same buffer again would be dropped as a repeat and the next draw would
    // have no vertices.
    m_cache.indexBuffer = nullptr;
    m_cache.instanceBuffer = nullptr;
    m_cache.vertexBuffer = nullptr;
}

void qzRenderContext::WriteVertexTexture(uint32_t sampler, qzTexture* texture) {
    qzCmdTexture* record = Append<qzCmdTexture>(kCmd_SetVertexTexture);
    if (!record) return;
    record->stage = sampler;
    record->texture = texture;
    // The cache follows vertex sampler 0 alone; the other samplers are recorded without being
    // remembered.
    if (sampler == 0) m_cache.vertexTexture = texture;
}

void qzRenderContext::WriteClearVertexTexture(uint32_t sampler) {
    qzCmdWord* record = Append<qzCmdWord>(kCmd_ClearVertexTexture);
    if (!record) return;
    record->value = sampler;
    if (sampler == 0) m_cache.vertexTexture = nullptr;
}

void qzRenderContext::WriteDraw(uint32_t primitiveType, uint32_t startVertex, uint32_t primitiveCount) {
    qzCmdDraw* record = Append<qzCmdDraw>(kCmd_Draw);
    if (!record) return;
    record->primitiveType = primitiveType;
    record->startVertex = startVertex;
    record->primitiveCount = primitiveCount;
}

void qzRenderContext::WriteApplyRenderTargets() {
    Append<qzCmdBare>(kCmd_ApplyRenderTargets);
}

void qzRenderContext::WriteSelectRenderTargets(const int32_t indices[4]) {
    qzCmdSelectRenderTargets* record = Append<qzCmdSelectRenderTargets>(kCmd_SelectRenderTargets);
    if (!record) return;
    // The indices are copied into the record, so the caller's array may be a local.
    for (int i = 0; i < 4; ++i) record->indices[i] = indices[i];
}

void qzRenderContext::WriteResolveRenderTargets(uint8_t flag) {
    qzCmdResolveRenderTargets* record = Append<qzCmdResolveRenderTargets>(kCmd_ResolveRenderTargets);
    if (!record) return;
    record->flag = flag;
    // The padding is cleared so that the record does not carry leftover bytes of the buffer.
    record->pad[0] = record->pad[1] = record->pad[2] = 0;
}

void qzRenderContext::WriteSkip30() {
    // Its second word is never read.
    Append<qzCmdWord>(kCmd_Skip30);
}

void qzRenderContext::WriteBrightness(float brightness) {
    if (qzCmdBrightness* record = Append<qzCmdBrightness>(kCmd_SetBrightness))
        record->brightness = brightness;
}

void qzRenderContext::WriteCallback(qzRenderCallback function, void* argument, bool changesDeviceState) {
    qzCmdCallback* record = Append<qzCmdCallback>(kCmd_Callback);
    if (!record) return;
    record->function = function;
    record->argument = argument;
    // After this the setters record again even for values they had set before the callback.
    // Passing false promises that the function leaves the device state as the stream set it.
    if (changesDeviceState) m_cache.Reset();
}

void qzRenderContext::WriteUploadDynamicBuffer(qzGpuBuffer* buffer) {
    if (qzCmdVertexBuffer* record = Append<qzCmdVertexBuffer>(kCmd_UploadDynamicBuffer))
        record->buffer = buffer;
}

void qzRenderContext::WriteSkip14(uint32_t word) {
    if (qzCmdWord* record = Append<qzCmdWord>(kCmd_Skip14)) record->value = word;
}

void qzRenderContext::WriteSetRenderTarget(int32_t index, uint32_t slot) {
    qzCmdSetRenderTarget* record = Append<qzCmdSetRenderTarget>(kCmd_SetRenderTarget);
    if (!record) return;
    record->index = index;
    record->slot = slot;
}

void qzRenderContext::WriteCallback2(qzRenderCallback2 function, void* a, void* b) {
    // This variant does not reset the cache, so a function that changes device state needs a Reset
    // call after it.
    qzCmdCallback2* record = Append<qzCmdCallback2>(kCmd_Callback2);
    if (!record) return;
    record->function = function;
    record->a = a;
    record->b = b;
}

void qzRenderContext::WriteSetWindow(SDL_Window* window) {
    if (qzCmdWindow* record = Append<qzCmdWindow>(kCmd_SetWindow)) record->window = window;
}

qzCmdSkipIfTextureNotReady* qzRenderContext::WriteSkipIfTextureNotReady(qzTexture* texture) {
    qzCmdSkipIfTextureNotReady* record = Append<qzCmdSkipIfTextureNotReady>(kCmd_SkipIfTextureNotReady);
    if (!record) return nullptr;
    record->texture = texture;
    // The target starts right behind this record, so a skip would jump over nothing. The caller
    // records the conditional part and then moves the target to the cursor. A null return means
    // there is no record to patch.
    record->target = Cursor();
    return record;
}

qzCmdSkipIfNotLoaded* qzRenderContext::WriteSkipIfNotLoaded(qzAnimPage* page) {
    qzCmdSkipIfNotLoaded* record = Append<qzCmdSkipIfNotLoaded>(kCmd_SkipIfNotLoaded);
    if (!record) return nullptr;
    record->page = page;
    // Starts as an empty skip like the texture variant, and is patched the same way.
    record->target = Cursor();
    return record;
}

// ---- execution -----------------------------------------------------------------------------------

bool qzRenderContext::IsLaterBoundary(const uint8_t* next, const uint8_t* target) const {
    const uint8_t* end = Cursor();
    // A target before the next record could send playback round in circles, and one past the
    // cursor would read unrecorded bytes. The cursor itself is allowed and ends playback.
    if (target < next || target > end) return false;
    const uint8_t* at = next;
    // Steps over whole records until the target is reached or passed. With boundaries at 16 and
    // 28, a target of 20 goes from 16 to 28 and fails, because reading from 20 would take a
    // record's data for a code.
    while (at < target) {
        const uint32_t size = qzCommandRecordSize(at, uint32_t(end - at));
        if (size == 0) return false;
        at += size;
    }
    return at == target;
}

uint32_t qzRenderContext::Execute(qzRenderDevice& renderDevice) {
    // Forgets the marker of an earlier playback, so the value afterwards comes from this one.
    marker = nullptr;
    const uint8_t* at = Start();
    const uint8_t* const end = Cursor();
    // An empty stream returns before the device check and the warm-up, so neither runs for it.
    if (at == end) return 0;
    gpu::Device* device = renderDevice.Device();
    if (!device) {
        qzPrintf("qzRenderContext::Execute(ERROR) : no device\n");
        return 0;
    }
    // What loading levels asked for is made ready before the frame's own draws.
    qzDrawWarmup::RunPending(renderDevice);
    // The combination each draw uses, told to the warm-up when it changes.
    qzDrawCombination drawn, noted;
    // Needed for the first draw: its combination could equal the default-built one and would then
    // go unreported.
    bool anyNoted = false;
    auto note = [&] {
        // Compares with the last reported combination only. Draws using A, A, B, A report A, B, A.
        if (anyNoted && drawn == noted) return;
        qzDrawWarmup::NoteDrawn(drawn);
        noted = drawn, anyNoted = true;
    };
    uint32_t count = 0;
    while (at < end) {
        // Measured before any field is read, so the casts in the cases below stay inside the
        // stream.
        const uint32_t size = qzCommandRecordSize(at, uint32_t(end - at));
        if (size == 0) {
            uint32_t code = 0;
            // With fewer than four bytes left no code can be read, and the message shows 0.
            if (end - at >= 4) std::memcpy(&code, at, 4);
            qzPrintf("qzRenderContext::Execute(ERROR) : unreadable record (code %u) at byte %u\n", code,
                     uint32_t(at - Start()));
            return count;
        }
        // Set before the switch so that the skip records can replace it with their own target.
        const uint8_t* next = at + size;
        uint32_t code;
        std::memcpy(&code, at, 4);
        // Counts the record before it runs, so one that stops playback in its case is included. An
        // unreadable record and those jumped over are not.
        ++count;
        switch (code) {
        case kCmd_Nop:
        case kCmd_Skip4:
        case kCmd_Skip14:
        case kCmd_Nop27:
        case kCmd_Skip30:
            break;
        case kCmd_Clear: {
            const qzCmdClear* r = As<qzCmdClear>(at);
            // Depth and stencil are cleared as a unit. A clear of colour alone passes zeros for
            // them, which the flags make the device ignore.
            if (r->clearColor && r->clearDepthStencil)
                device->Clear(0, nullptr, gpu::clear::kTarget | gpu::clear::kZBuffer | gpu::clear::kStencil,
                              r->color, r->depth, r->stencil);
            else if (r->clearColor)
                device->Clear(0, nullptr, gpu::clear::kTarget, r->color, 0.0f, 0);
            else if (r->clearDepthStencil)
                device->Clear(0, nullptr, gpu::clear::kZBuffer | gpu::clear::kStencil, 0, r->depth,
                              r->stencil);
            break;
        }
        case kCmd_Viewport: {
            const qzCmdViewport* r = As<qzCmdViewport>(at);
            device->SetViewport({r->x, r->y, r->width, r->height, r->minZ, r->maxZ});
            break;
        }
        case kCmd_SetShaderPair: {
            const qzShaderPair* pair = As<qzCmdShaderPair>(at)->pair;
            drawn.pair = pair;
            // A null pair or a missing half unbinds that shader; the combination above still notes
            // the pair as given.
            const qzVertexShader* vs = pair ? pair->vertexShader : nullptr;
            const qzPixelShader* ps = pair ? pair->pixelShader : nullptr;
            device->SetVertexShader(vs ? vs->deviceShader : nullptr);
            device->SetPixelShader(ps ? ps->deviceShader : nullptr);
            break;
        }
        case kCmd_BoolConstants: {
            const qzCmdBoolConstants* r = As<qzCmdBoolConstants>(at);
            // The limit guards the fixed array below.
            if (r->count > 32) {
                qzPrintf("qzRenderContext::Execute(ERROR) : %u boolean constants\n", r->count);
                return count;
            }
            int32_t values[32];
            // Bit i of the mask becomes constant i: mask 5 with count 4 gives 1, 0, 1, 0.
            for (uint32_t i = 0; i < r->count; ++i) values[i] = int32_t((r->mask >> i) & 1);
            device->SetVertexShaderConstantB(0, values, r->count);
            break;
        }
        case kCmd_PixelConstants:
        case kCmd_VertexConstants: {
            const qzCmdConstants* r = As<qzCmdConstants>(at);
            // The vectors lie directly behind the fixed part, and the size check has already made
            // sure that count times 16 bytes are there.
            const float* vectors = reinterpret_cast<const float*>(at + sizeof(qzCmdConstants));
            if (code == kCmd_PixelConstants)
                device->SetPixelShaderConstantF(r->first, vectors, r->count);
            else
                device->SetVertexShaderConstantF(r->first, vectors, r->count);
            break;
        }
        case kCmd_SetIndexBuffer: {
            const qzIndexBuffer* buffer = As<qzCmdIndexBuffer>(at)->buffer;
            device->SetIndices(buffer ? buffer->deviceBuffer : nullptr);
            break;
        }
        case kCmd_SetVertexBuffer: {
            const qzGpuBuffer* buffer = As<qzCmdVertexBuffer>(at)->buffer;
            // A null buffer empties stream 0 but keeps the previous declaration and noted formats.
            // Otherwise the instance format becomes -1, which marks a draw without instance data.
            // The stream frequencies are left alone; the reset record is what returns them to 1.
            if (buffer) {
                renderDevice.SetFormatDeclaration(buffer->vertexFormat);
                drawn.geometryFormat = buffer->vertexFormat, drawn.instanceFormat = -1;
            }
            device->SetStreamSource(0, buffer ? buffer->deviceBuffer : nullptr, 0,
                                    buffer ? buffer->stride : 0);
            break;
        }
        case kCmd_SetInstancedStreams: {
            const qzCmdInstancedStreams* r = As<qzCmdInstancedStreams>(at);
            const qzGpuBuffer* g = r->geometry;
            const qzGpuBuffer* i = r->instances;
            // The paired declaration needs the formats of both buffers, so it stays as it was if
            // either is missing.
            if (g && i) {
                renderDevice.SetPairDeclaration(g->vertexFormat, i->vertexFormat);
                drawn.geometryFormat = g->vertexFormat, drawn.instanceFormat = i->vertexFormat;
            }
            device->SetStreamSource(0, g ? g->deviceBuffer : nullptr, 0, g ? g->stride : 0);
            // The first instance becomes a byte offset: instance 10 with a stride of 32 starts at
            // byte 320.
            device->SetStreamSource(1, i ? i->deviceBuffer : nullptr, i ? r->firstInstance * i->stride : 0,
                                    i ? i->stride : 0);
            // Stream 0 is repeated once per instance, while stream 1 moves on by one element for
            // each instance.
            device->SetStreamSourceFreq(0, gpu::streamfreq::kIndexedData | r->instanceCount);
            device->SetStreamSourceFreq(1, gpu::streamfreq::kInstanceData | 1u);
            break;
        }
        case kCmd_ResetStreams:
            // Both frequencies go back to 1 because they outlast the buffers; later ordinary draws
            // would otherwise still be treated as instanced.
            device->SetStreamSourceFreq(0, 1);
            device->SetStreamSourceFreq(1, 1);
            device->SetIndices(nullptr);
            device->SetStreamSource(0, nullptr, 0, 0);
            device->SetStreamSource(1, nullptr, 0, 0);
            break;
        case kCmd_SetTexture: {
            const qzCmdTexture* r = As<qzCmdTexture>(at);
            const qzTexture* texture = r->texture;
            // The device texture is looked up now, not while recording, so one created in between
            // is the one bound.
            device->SetTexture(r->stage, texture ? texture->deviceTexture : nullptr);
            device->SetSamplerState(r->stage, gpu::SamplerState::kSrgbTexture, texture ? texture->srgb : 0);
            break;
        }
        case kCmd_SetRenderTargetTexture: {
            const qzCmdRenderTargetTexture* r = As<qzCmdRenderTargetTexture>(at);
            qzRenderTargetTable* table = qzRenderTargetTable::Instance();
            // The index is resolved at playback, so the stage gets the table's present texture for
            // that target. An unknown index leaves the stage empty.
            const qzRenderTargetTable::Entry* entry = table ? table->Find(r->index) : nullptr;
            device->SetTexture(r->stage, entry ? entry->texture : nullptr);
            // The switch belongs to the stage, not the texture, and an sRGB texture bound here
            // before would have left it on.
            device->SetSamplerState(r->stage, gpu::SamplerState::kSrgbTexture, 0);
            break;
        }
        case kCmd_ClearTexture:
            device->SetTexture(As<qzCmdWord>(at)->value, nullptr);
            break;
        case kCmd_SamplerAddress:
        case kCmd_SamplerFilter: {
            const qzCmdSamplerPair* r = As<qzCmdSamplerPair>(at);
            // Both codes share one layout; the code decides whether the two values are the U and V
            // address modes or the minification and magnification filters.
            const bool address = code == kCmd_SamplerAddress;
            device->SetSamplerState(
                r->stage, address ? gpu::SamplerState::kAddressU : gpu::SamplerState::kMinFilter, r->first);
            device->SetSamplerState(
                r->stage, address ? gpu::SamplerState::kAddressV : gpu::SamplerState::kMagFilter, r->second);
            break;
        }
        case kCmd_SetVertexTexture: {
            const qzCmdTexture* r = As<qzCmdTexture>(at);
            // Vertex samplers have their own range on the device, starting at kVertexSampler0, so
            // the recorded number is an offset into it.
            device->SetTexture(gpu::kVertexSampler0 + r->stage,
                               r->texture ? r->texture->deviceTexture : nullptr);
            break;
        }
        case kCmd_ClearVertexTexture:
            device->SetTexture(gpu::kVertexSampler0 + As<qzCmdWord>(at)->value, nullptr);
            break;
        case kCmd_SetBlendState: {
            drawn.blend = As<qzCmdBlendState>(at)->block;
            // A null block changes nothing on the device, though the noted combination takes the
            // null. Depth and raster blocks behave the same.
            if (drawn.blend) qzApplyBlendBlock(device, *drawn.blend);
            break;
        }
        case kCmd_SetDepthState: {
            drawn.depth = As<qzCmdDepthState>(at)->block;
            if (drawn.depth) qzApplyDepthBlock(device, *drawn.depth);
            break;
        }
        case kCmd_SetRasterState: {
            drawn.raster = As<qzCmdRasterState>(at)->block;
            if (drawn.raster) qzApplyRasterBlock(device, *drawn.raster);
            break;
        }
        case kCmd_Draw: {
            const qzCmdDraw* r = As<qzCmdDraw>(at);
            // Reports the combination as the records so far have left it.
            note();
            device->DrawPrimitive(gpu::PrimitiveType(r->primitiveType), r->startVertex, r->primitiveCount);
            break;
        }
        case kCmd_DrawIndexed: {
            const qzCmdDrawIndexed* r = As<qzCmdDrawIndexed>(at);
            note();
            // The two zeros are the base vertex and the lowest index, so indices count from the
            // start of the bound stream.
            device->DrawIndexedPrimitive(gpu::PrimitiveType(r->primitiveType), 0, 0, r->vertexCount,
                                         r->startIndex, r->primitiveCount);
            break;
        }
        case kCmd_ApplyRenderTargets:
            renderDevice.ApplyRenderTargets();
            break;
        case kCmd_SetRenderTarget: {
            const qzCmdSetRenderTarget* r = As<qzCmdSetRenderTarget>(at);
            // There are four target slots, 0 to 3. A higher number ends playback, and the rest of
            // the frame's records do not run.
            if (r->slot >= 4) {
                qzPrintf("qzRenderContext::Execute(ERROR) : render-target slot %u\n", r->slot);
                return count;
            }
            renderDevice.SetRenderTargetSlot(r->index, r->slot);
            break;
        }
        case kCmd_SelectRenderTargets:
            renderDevice.SelectRenderTargets(As<qzCmdSelectRenderTargets>(at)->indices);
            break;
        case kCmd_ResolveRenderTargets:
            renderDevice.ResolveRenderTargets();
            break;
        case kCmd_SetBrightness:
            // This only stores the value on the render device object; no device call is made here.
            renderDevice.brightness = As<qzCmdBrightness>(at)->brightness;
            break;
        case kCmd_Callback: {
            const qzCmdCallback* r = As<qzCmdCallback>(at);
            // The function runs in the middle of the stream, between its neighbouring records.
            // Whether the cache started over for it was decided at recording time.
            if (r->function) r->function(r->argument);
            break;
        }
        case kCmd_Callback2: {
            const qzCmdCallback2* r = As<qzCmdCallback2>(at);
            if (r->function) r->function(r->a, r->b);
            break;
        }
        case kCmd_SkipIfTextureNotReady:
        case kCmd_SkipIfNotLoaded: {
            bool skip;
            const uint8_t* target;
            if (code == kCmd_SkipIfTextureNotReady) {
                const qzCmdSkipIfTextureNotReady* r = As<qzCmdSkipIfTextureNotReady>(at);
                qzTexture* texture = r->texture;
                // An unready texture gets one attempt to finish its upload and is then asked
                // again, so one that completes here is drawn this frame.
                if (texture && !texture->IsReady()) texture->FinishUpload();
                skip = !texture || !texture->IsReady();
                target = r->target;
            } else {
                const qzCmdSkipIfNotLoaded* r = As<qzCmdSkipIfNotLoaded>(at);
                // A null page counts as not loaded, just as a null texture counts as not ready.
                skip = !r->page || !r->page->TexturesCreated();
                target = r->target;
            }
            if (!skip) break;
            // The target is checked only when the jump is taken, because walking the records in
            // between costs time.
            if (!IsLaterBoundary(next, target)) {
                qzPrintf("qzRenderContext::Execute(ERROR) : code %u jumps to byte %td, not a later record\n",
                         code, target - Start());
                return count;
            }
            // State set inside the skipped stretch does not reach the device, although the
            // recording cache has counted it. What is recorded after the stretch must not depend
            // on it.
            next = target;
            break;
        }
        case kCmd_SetWindow:
            renderDevice.SetPresentWindow(As<qzCmdWindow>(at)->window);
            break;
        // The buffer is uploaded at this point in the stream, for the frame being rendered, so the
        // record has to come before the draws that use the data.
        case kCmd_UploadDynamicBuffer:
            if (qzGpuBuffer* buffer = As<qzCmdVertexBuffer>(at)->buffer)
                buffer->Upload(renderDevice.renderFrameIndex);
            break;
        case kCmd_DebugMarker:
            // Keeps the pointer, not a copy, so the text must remain valid as long as the marker
            // may be read.
            marker = As<qzCmdDebugMarker>(at)->text;
            break;
        default:
            break;
        }
        // Moves to the following record, or to a skip target already checked as a boundary.
        at = next;
    }
    return count;
}
