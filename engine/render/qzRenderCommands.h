// The render command stream's record layouts. A record starts with its u32 code, which fixes its size
// (the constant uploads add 16 bytes per register). Records are packed to 4 bytes; reference fields are
// pointers, 8 bytes wide in this 64-bit build, which widens the records that carry them.
#pragma once

#include <cstdint>

#include "engine/render/qzRenderStateBlock.h"

struct qzShaderPair;
class qzIndexBuffer;
class qzGpuBuffer;
class qzTexture;
class qzAnimPage;
struct SDL_Window;

enum qzCommandCode : uint32_t {
    kCmd_Nop = 0,
    kCmd_Clear = 1,
    kCmd_Viewport = 2,
    kCmd_SetShaderPair = 3,
    kCmd_Skip4 = 4,
    kCmd_BoolConstants = 5,
    kCmd_PixelConstants = 6,
    kCmd_VertexConstants = 7,
    kCmd_SetIndexBuffer = 8,
    kCmd_SetVertexBuffer = 9,
    kCmd_SetInstancedStreams = 10,
    kCmd_ResetStreams = 11,
    kCmd_SetTexture = 12,
    kCmd_SetRenderTargetTexture = 13,
    kCmd_Skip14 = 14,
    kCmd_ClearTexture = 15,
    kCmd_SamplerAddress = 16,
    kCmd_SamplerFilter = 17,
    kCmd_SetVertexTexture = 18,
    kCmd_ClearVertexTexture = 19,
    kCmd_SetBlendState = 20,
    kCmd_SetDepthState = 21,
    kCmd_SetRasterState = 22,
    kCmd_Draw = 23,
    kCmd_DrawIndexed = 24,
    kCmd_ApplyRenderTargets = 25,
    kCmd_SetRenderTarget = 26,
    kCmd_Nop27 = 27,
    kCmd_SelectRenderTargets = 28,
    kCmd_ResolveRenderTargets = 29,
    kCmd_Skip30 = 30,
    kCmd_SetBrightness = 31,
    kCmd_Callback = 32,
    kCmd_Callback2 = 33,
    kCmd_SkipIfTextureNotReady = 34,
    kCmd_SkipIfNotLoaded = 35,
    kCmd_SetWindow = 36,
    kCmd_UploadDynamicBuffer = 37,
    kCmd_DebugMarker = 38,
    kCmd_Count = 39,
};

using qzRenderCallback = void (*)(void* argument);
using qzRenderCallback2 = void (*)(void* a, void* b);

#pragma pack(push, 4)
// Codes 0, 11, 25, 27.
struct qzCmdBare {
    uint32_t code;
};
struct qzCmdClear {
    uint32_t code;
    uint8_t clearColor;
    uint8_t clearDepthStencil;
    uint8_t stencil;
    uint8_t pad;
    float depth;
    uint32_t color; // A8R8G8B8
};
struct qzCmdViewport {
    uint32_t code;
    uint16_t x, y, width, height;
    float minZ, maxZ;
};
// Codes 3 and 4.
struct qzCmdShaderPair {
    uint32_t code;
    const qzShaderPair* pair;
};
struct qzCmdBoolConstants {
    uint32_t code;
    uint32_t mask;
    uint32_t count; // at most 32
};
// Codes 6 and 7: followed by count vectors of four floats.
struct qzCmdConstants {
    uint32_t code;
    uint32_t first;
    uint32_t count;
};
struct qzCmdIndexBuffer {
    uint32_t code;
    qzIndexBuffer* buffer;
};
// Codes 9 and 37.
struct qzCmdVertexBuffer {
    uint32_t code;
    qzGpuBuffer* buffer;
};
struct qzCmdInstancedStreams {
    uint32_t code;
    qzGpuBuffer* geometry;
    qzGpuBuffer* instances;
    uint32_t instanceCount;
    uint32_t firstInstance;
};
// Codes 12 and 18.
struct qzCmdTexture {
    uint32_t code;
    uint32_t stage;
    qzTexture* texture;
};
struct qzCmdRenderTargetTexture {
    uint32_t code;
    uint32_t stage;
    int32_t index;
};
// Codes 14, 15, 19 and 30: one word.
struct qzCmdWord {
    uint32_t code;
    uint32_t value;
};
// Codes 16 and 17.
struct qzCmdSamplerPair {
    uint32_t code;
    uint32_t stage;
    uint32_t first;  // address U / minification filter
    uint32_t second; // address V / magnification filter
};
struct qzCmdBlendState {
    uint32_t code;
    const qzBlendBlock* block;
};
struct qzCmdDepthState {
    uint32_t code;
    const qzDepthBlock* block;
};
struct qzCmdRasterState {
    uint32_t code;
    const qzRasterBlock* block;
};
struct qzCmdDraw {
    uint32_t code;
    uint32_t primitiveType;
    uint32_t startVertex;
    uint32_t primitiveCount;
};
struct qzCmdDrawIndexed {
    uint32_t code;
    uint32_t primitiveType;
    uint32_t vertexCount;
    uint32_t startIndex;
    uint32_t primitiveCount;
};
struct qzCmdSetRenderTarget {
    uint32_t code;
    int32_t index; // -1: none
    uint32_t slot;
};
struct qzCmdSelectRenderTargets {
    uint32_t code;
    int32_t indices[4];
};
struct qzCmdResolveRenderTargets {
    uint32_t code;
    uint8_t flag;
    uint8_t pad[3];
};
struct qzCmdBrightness {
    uint32_t code;
    float brightness;
};
struct qzCmdCallback {
    uint32_t code;
    qzRenderCallback function;
    void* argument;
};
struct qzCmdCallback2 {
    uint32_t code;
    qzRenderCallback2 function;
    void* a;
    void* b;
};
struct qzCmdSkipIfTextureNotReady {
    uint32_t code;
    qzTexture* texture;
    const uint8_t* target; // a later record boundary of the same stream
};
struct qzCmdSkipIfNotLoaded {
    uint32_t code;
    qzAnimPage* page;
    const uint8_t* target;
};
struct qzCmdWindow {
    uint32_t code;
    SDL_Window* window;
};
struct qzCmdDebugMarker {
    uint32_t code;
    const char* text;
};
#pragma pack(pop)

static_assert(sizeof(qzCmdBare) == 4);
static_assert(sizeof(qzCmdClear) == 16);
static_assert(sizeof(qzCmdViewport) == 20);
static_assert(sizeof(qzCmdShaderPair) == 12);
static_assert(sizeof(qzCmdBoolConstants) == 12);
static_assert(sizeof(qzCmdConstants) == 12);
static_assert(sizeof(qzCmdIndexBuffer) == 12);
static_assert(sizeof(qzCmdVertexBuffer) == 12);
static_assert(sizeof(qzCmdInstancedStreams) == 28);
static_assert(sizeof(qzCmdTexture) == 16);
static_assert(sizeof(qzCmdRenderTargetTexture) == 12);
static_assert(sizeof(qzCmdWord) == 8);
static_assert(sizeof(qzCmdSamplerPair) == 16);
static_assert(sizeof(qzCmdBlendState) == 12);
static_assert(sizeof(qzCmdDepthState) == 12);
static_assert(sizeof(qzCmdRasterState) == 12);
static_assert(sizeof(qzCmdDraw) == 16);
static_assert(sizeof(qzCmdDrawIndexed) == 20);
static_assert(sizeof(qzCmdSetRenderTarget) == 12);
static_assert(sizeof(qzCmdSelectRenderTargets) == 20);
static_assert(sizeof(qzCmdResolveRenderTargets) == 8);
static_assert(sizeof(qzCmdBrightness) == 8);
static_assert(sizeof(qzCmdCallback) == 20);
static_assert(sizeof(qzCmdCallback2) == 28);
static_assert(sizeof(qzCmdSkipIfTextureNotReady) == 20);
static_assert(sizeof(qzCmdSkipIfNotLoaded) == 20);
static_assert(sizeof(qzCmdWindow) == 12);
static_assert(sizeof(qzCmdDebugMarker) == 12);

// Bytes of one constant register in codes 6 and 7.
constexpr uint32_t kConstantRegisterBytes = 16;

// Size of the record at record, with available bytes readable there; 0 when the code is outside 0-38
// or the record does not fit (a constant upload whose count runs past the end).
uint32_t qzCommandRecordSize(const uint8_t* record, uint32_t available);
