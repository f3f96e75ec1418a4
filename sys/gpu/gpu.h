// The graphics device the renderer draws through: a device with a swap chain, surfaces, textures,
// vertex and index buffers, vertex declarations, shaders from Direct3D 9 shader bytecode, render and
// sampler states, event queries and presentation. Numeric codes (formats, states, blend factors,
// comparison functions, declaration types ...) have the values the renderer's data and command
// records carry, so they pass through unchanged.
//
// Frames look as they would on a Direct3D 9 device: pixel centres sit on integer coordinates (the
// half-pixel offset) and a pixel whose centre lies on an edge is drawn for a top or left edge only
// (the top-left rule), point sampling exactly between texels takes the right or lower texel,
// clip-space depth runs 0..1, texture and render-target rows run top to bottom,
// front faces are clockwise and the default cull mode drops counter-clockwise triangles, and an
// A8R8G8B8 texel is the bytes b, g, r, a in memory.
//
// Threads: the thread that creates a device is its render thread. Drawing, state, render targets,
// StretchRect, GetRenderTargetData, queries and Present run there only (other threads get
// kWrongThread). Creating resources, locking and unlocking them, UpdateTexture and Release work
// from any thread: the work that needs the GPU is handed to the render thread and done at its next
// device call, and an object is destroyed there only once nothing uses it any more.
#pragma once

#include <cstddef>
#include <cstdint>

struct SDL_Window;

namespace sys::gpu {

// ---- results -------------------------------------------------------------------------------------

enum class Result : int32_t {
    kOk = 0,
    kNotReady = 1,      // a query whose result is not in yet (a success code)
    kInvalidCall = -1,  // bad arguments or a call the object does not allow
    kNotAvailable = -2, // the machine cannot do it (no context, unsupported format, shader refused)
    kOutOfMemory = -3,
    kWrongThread = -4, // a render-thread operation called from another thread
    kDeviceLost = -5,  // the device is gone; the object only holds its memory
};
inline bool Succeeded(Result r) {
    return static_cast<int32_t>(r) >= 0;
}
inline bool Failed(Result r) {
    return static_cast<int32_t>(r) < 0;
}
const char* ResultName(Result r);

// Optional sink for the layer's own diagnostics (shader translation errors, refused calls ...).
using LogCallback = void (*)(const char* line);
void SetLogCallback(LogCallback callback);

// ---- formats -------------------------------------------------------------------------------------

constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

// Channel names list the most significant bits first; A8R8G8B8 is b, g, r, a in memory.
enum class Format : uint32_t {
    kUnknown = 0,
    kA8R8G8B8 = 21,
    kX8R8G8B8 = 22,
    kR5G6B5 = 23,
    kX1R5G5B5 = 24,
    kA1R5G5B5 = 25,
    kA4R4G4B4 = 26,
    kA8 = 28,
    kL8 = 50,
    kA8L8 = 51,
    kD24S8 = 75,
    kD16 = 80,
    kIndex16 = 101,
    kIndex32 = 102,
    kA16B16G16R16F = 113,
    kR32F = 114,
    kA32B32G32R32F = 116,
    kDxt1 = FourCC('D', 'X', 'T', '1'),
    kDxt3 = FourCC('D', 'X', 'T', '3'),
    kDxt5 = FourCC('D', 'X', 'T', '5'),
};

struct FormatInfo {
    uint32_t blockSize;     // pixels along each side of a block (4 for DXT, else 1)
    uint32_t bytesPerBlock; // bytes per block (per pixel when blockSize is 1)
    bool isDepth;
    bool isTexture; // usable as a texture or surface colour format
};
// False for a value outside the list above.
bool GetFormatInfo(Format format, FormatInfo* info);
// Bytes of one row of blocks of a level width pixels wide (0 for an unknown format).
uint32_t RowBytes(Format format, uint32_t width);
// Rows of blocks of a level height pixels high.
uint32_t BlockRows(Format format, uint32_t height);

enum class Pool : uint32_t { kDefault = 0, kManaged = 1, kSystemMem = 2, kScratch = 3 };

namespace usage {
constexpr uint32_t kRenderTarget = 0x1;
constexpr uint32_t kDepthStencil = 0x2;
constexpr uint32_t kWriteOnly = 0x8;
constexpr uint32_t kDynamic = 0x200;
} // namespace usage

namespace lock {
constexpr uint32_t kReadOnly = 0x10;
constexpr uint32_t kNoSysLock = 0x800;
constexpr uint32_t kNoOverwrite = 0x1000;
constexpr uint32_t kDiscard = 0x2000;
constexpr uint32_t kDoNotWait = 0x4000;
} // namespace lock

namespace clear {
constexpr uint32_t kTarget = 0x1;
constexpr uint32_t kZBuffer = 0x2;
constexpr uint32_t kStencil = 0x4;
} // namespace clear

// Stream frequency words for SetStreamSourceFreq.
namespace streamfreq {
constexpr uint32_t kIndexedData = 1u << 30;  // | instance count, on the geometry stream
constexpr uint32_t kInstanceData = 2u << 30; // | 1, on the instance stream
} // namespace streamfreq

// Samplers 0-15 feed pixel shaders; kVertexSampler0 + 0..3 feed vertex shaders.
constexpr uint32_t kPixelSamplerCount = 16;
constexpr uint32_t kVertexSampler0 = 257;
constexpr uint32_t kVertexSamplerCount = 4;
constexpr uint32_t kMaxRenderTargets = 4;
constexpr uint32_t kMaxStreams = 8;
// Constant registers the device accepts.
constexpr uint32_t kMaxVertexConstantsF = 512;
constexpr uint32_t kMaxPixelConstantsF = 224;
constexpr uint32_t kMaxConstantsI = 16;
constexpr uint32_t kMaxConstantsB = 32;

struct Rect {
    int32_t left, top, right, bottom;
};

struct LockedRect {
    int32_t pitch; // bytes from one row of blocks to the next
    void* bits;
};

struct SurfaceDesc {
    Format format;
    uint32_t usage;
    Pool pool;
    uint32_t width, height;
};

struct Viewport {
    uint32_t x, y, width, height;
    float minZ, maxZ;
};

// ---- states --------------------------------------------------------------------------------------

enum class RenderState : uint32_t {
    kZEnable = 7,
    kFillMode = 8,
    kZWriteEnable = 14,
    kAlphaTestEnable = 15,
    kSrcBlend = 19,
    kDestBlend = 20,
    kCullMode = 22,
    kZFunc = 23,
    kAlphaRef = 24,
    kAlphaFunc = 25,
    kAlphaBlendEnable = 27,
    kStencilEnable = 52,
    kStencilFail = 53,
    kStencilZFail = 54,
    kStencilPass = 55,
    kStencilFunc = 56,
    kStencilRef = 57,
    kStencilMask = 58,
    kStencilWriteMask = 59,
    kColorWriteEnable = 168,
    kBlendOp = 171,
    kScissorTestEnable = 174,
    kSlopeScaleDepthBias = 175, // float bits
    kBlendFactor = 193,         // A8R8G8B8 colour
    kDepthBias = 195,           // float bits
    kSeparateAlphaBlendEnable = 206,
    kSrcBlendAlpha = 207,
    kDestBlendAlpha = 208,
    kBlendOpAlpha = 209,
};

enum class SamplerState : uint32_t {
    kAddressU = 1,
    kAddressV = 2,
    kAddressW = 3,
    kBorderColor = 4, // A8R8G8B8 colour
    kMagFilter = 5,
    kMinFilter = 6,
    kMipFilter = 7,
    kMipMapLodBias = 8, // float bits
    kMaxMipLevel = 9,
    kMaxAnisotropy = 10,
    kSrgbTexture = 11,
};

namespace blend {
constexpr uint32_t kZero = 1, kOne = 2, kSrcColor = 3, kInvSrcColor = 4, kSrcAlpha = 5, kInvSrcAlpha = 6,
                   kDestAlpha = 7, kInvDestAlpha = 8, kDestColor = 9, kInvDestColor = 10, kSrcAlphaSat = 11,
                   kBothSrcAlpha = 12, kBothInvSrcAlpha = 13, kBlendFactor = 14, kInvBlendFactor = 15;
} // namespace blend
namespace blendop {
constexpr uint32_t kAdd = 1, kSubtract = 2, kRevSubtract = 3, kMin = 4, kMax = 5;
}
namespace cmp {
constexpr uint32_t kNever = 1, kLess = 2, kEqual = 3, kLessEqual = 4, kGreater = 5, kNotEqual = 6,
                   kGreaterEqual = 7, kAlways = 8;
}
namespace stencilop {
constexpr uint32_t kKeep = 1, kZero = 2, kReplace = 3, kIncrSat = 4, kDecrSat = 5, kInvert = 6, kIncr = 7,
                   kDecr = 8;
}
namespace cull {
constexpr uint32_t kNone = 1, kCW = 2, kCCW = 3;
}
namespace fill {
constexpr uint32_t kPoint = 1, kWireframe = 2, kSolid = 3;
}
namespace address {
constexpr uint32_t kWrap = 1, kMirror = 2, kClamp = 3, kBorder = 4, kMirrorOnce = 5;
}
enum class TextureFilter : uint32_t { kNone = 0, kPoint = 1, kLinear = 2, kAnisotropic = 3 };

enum class PrimitiveType : uint32_t {
    kPointList = 1,
    kLineList = 2,
    kLineStrip = 3,
    kTriangleList = 4,
    kTriangleStrip = 5,
    kTriangleFan = 6,
};

// ---- vertex declarations -------------------------------------------------------------------------

namespace vtype {
constexpr uint8_t kFloat1 = 0, kFloat2 = 1, kFloat3 = 2, kFloat4 = 3, kColor = 4, kUByte4 = 5, kShort2 = 6,
                  kShort4 = 7, kUByte4N = 8, kShort2N = 9, kShort4N = 10, kUShort2N = 11, kUShort4N = 12,
                  kFloat16x2 = 15, kFloat16x4 = 16, kUnused = 17;
} // namespace vtype
namespace vusage {
constexpr uint8_t kPosition = 0, kBlendWeight = 1, kBlendIndices = 2, kNormal = 3, kPSize = 4, kTexCoord = 5,
                  kTangent = 6, kBinormal = 7, kTessFactor = 8, kPositionT = 9, kColor = 10, kFog = 11,
                  kDepth = 12, kSample = 13;
} // namespace vusage

struct VertexElement {
    uint16_t stream;
    uint16_t offset;
    uint8_t type;   // vtype::
    uint8_t method; // always 0 (default)
    uint8_t usage;  // vusage::
    uint8_t usageIndex;
};
// Closes an element list.
constexpr VertexElement kDeclEnd = {0xFF, 0, vtype::kUnused, 0, 0, 0};
// Byte size of one element of a declaration type (0 for an unknown type).
uint32_t DeclTypeSize(uint8_t type);

// ---- objects -------------------------------------------------------------------------------------

// Reference-counted like the platform's objects: creation hands out one reference; Release drops
// one and the object goes away with the last.
class Object {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~Object() = default;
};

class Surface : public Object {
public:
    virtual SurfaceDesc GetDesc() = 0;
    // Only surfaces in system memory can be locked.
    virtual Result LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
    virtual Result UnlockRect() = 0;
};

class Texture : public Object {
public:
    virtual uint32_t GetLevelCount() = 0;
    virtual Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) = 0;
    // A render-target texture's level surface can be bound with SetRenderTarget.
    virtual Result GetSurfaceLevel(uint32_t level, Surface** surface) = 0;
    // Only textures in system memory can be locked; GPU textures are filled through UpdateTexture.
    virtual Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
    virtual Result UnlockRect(uint32_t level) = 0;
};

class VertexBuffer : public Object {
public:
    virtual uint32_t GetSize() = 0;
    // size 0 locks from offset to the end.
    virtual Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual Result Unlock() = 0;
};

class IndexBuffer : public Object {
public:
    virtual uint32_t GetSize() = 0;
    virtual Format GetFormat() = 0;
    virtual Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual Result Unlock() = 0;
};

class VertexDeclaration : public Object {};
class VertexShader : public Object {};
class PixelShader : public Object {};

enum class QueryType : uint32_t { kEvent = 8 };
namespace issue {
constexpr uint32_t kEnd = 0x1;
}
namespace getdata {
constexpr uint32_t kFlush = 0x1;
}

class Query : public Object {
public:
    virtual Result Issue(uint32_t flags) = 0;
    // kOk with the result written (an event writes one byte, 1), kNotReady while the GPU has not
    // reached the point where the query was issued.
    virtual Result GetData(void* data, uint32_t size, uint32_t flags) = 0;
};

// ---- device --------------------------------------------------------------------------------------

namespace presentinterval {
constexpr uint32_t kDefault = 0; // synchronised to the display
constexpr uint32_t kOne = 1;
constexpr uint32_t kImmediate = 0x80000000u;
} // namespace presentinterval

namespace create {
constexpr uint32_t kMultithreaded = 0x4;
constexpr uint32_t kHardwareVertexProcessing = 0x40;
} // namespace create

struct PresentParams {
    uint32_t backBufferWidth = 0; // 0: the window's drawable size
    uint32_t backBufferHeight = 0;
    Format backBufferFormat = Format::kA8R8G8B8;
    uint32_t backBufferCount = 1;
    SDL_Window* window = nullptr; // created with SDL_WINDOW_OPENGL
    bool windowed = true;
    uint32_t presentationInterval = presentinterval::kImmediate;
};

class Device : public Object {
public:
    // True for a device made through the extended entry point (PresentEx is then available).
    virtual bool IsExtended() = 0;

    // Resources: any thread.
    virtual Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                 Format format, Pool pool, Texture** texture) = 0;
    virtual Result CreateRenderTarget(uint32_t width, uint32_t height, Format format, bool lockable,
                                      Surface** surface) = 0;
    virtual Result CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, bool discard,
                                             Surface** surface) = 0;
    virtual Result CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                               Surface** surface) = 0;
    virtual Result CreateVertexBuffer(uint32_t length, uint32_t usage, Pool pool, VertexBuffer** buffer) = 0;
    virtual Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                     IndexBuffer** buffer) = 0;
    // elements ends with kDeclEnd.
    virtual Result CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** decl) = 0;
    // Direct3D 9 shader bytecode of size bytes.
    virtual Result CreateVertexShader(const void* bytecode, size_t size, VertexShader** shader) = 0;
    virtual Result CreatePixelShader(const void* bytecode, size_t size, PixelShader** shader) = 0;
    virtual Result CreateQuery(QueryType type, Query** query) = 0;
    // Copies a system-memory texture into a default-pool texture of the same format; levels are
    // matched by size.
    virtual Result UpdateTexture(Texture* source, Texture* destination) = 0;

    // Render thread only from here.
    virtual Result GetBackBuffer(Surface** surface) = 0; // swap chain 0, buffer 0
    virtual Result SetRenderTarget(uint32_t index, Surface* surface) = 0;
    virtual Result GetRenderTarget(uint32_t index, Surface** surface) = 0;
    virtual Result SetDepthStencilSurface(Surface* surface) = 0;
    virtual Result StretchRect(Surface* source, const Rect* sourceRect, Surface* destination,
                               const Rect* destRect, TextureFilter filter) = 0;
    // Copies a render target into a system-memory surface (or level 0 of a system-memory texture)
    // of the same size and format.
    virtual Result GetRenderTargetData(Surface* renderTarget, Surface* destination) = 0;

    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    // rectCount 0 clears the viewport (within the scissor rectangle when scissoring is on).
    virtual Result Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                         uint32_t stencil) = 0;
    virtual Result SetViewport(const Viewport& viewport) = 0;
    virtual Result GetViewport(Viewport* viewport) = 0;
    virtual Result SetScissorRect(const Rect& rect) = 0;
    virtual Result SetRenderState(RenderState state, uint32_t value) = 0;
    virtual Result GetRenderState(RenderState state, uint32_t* value) = 0;
    virtual Result SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) = 0;
    virtual Result GetSamplerState(uint32_t sampler, SamplerState state, uint32_t* value) = 0;
    virtual Result SetTexture(uint32_t sampler, Texture* texture) = 0;
    // The texture bound to the sampler with one more reference; none when the sampler is empty.
    virtual Result GetTexture(uint32_t sampler, Texture** texture) = 0;

    virtual Result SetVertexDeclaration(VertexDeclaration* decl) = 0;
    virtual Result SetVertexShader(VertexShader* shader) = 0;
    virtual Result SetPixelShader(PixelShader* shader) = 0;
    virtual Result SetVertexShaderConstantF(uint32_t first, const float* data, uint32_t count) = 0;
    virtual Result SetVertexShaderConstantI(uint32_t first, const int32_t* data, uint32_t count) = 0;
    virtual Result SetVertexShaderConstantB(uint32_t first, const int32_t* data, uint32_t count) = 0;
    virtual Result SetPixelShaderConstantF(uint32_t first, const float* data, uint32_t count) = 0;
    virtual Result SetPixelShaderConstantI(uint32_t first, const int32_t* data, uint32_t count) = 0;
    virtual Result SetPixelShaderConstantB(uint32_t first, const int32_t* data, uint32_t count) = 0;

    virtual Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                                   uint32_t stride) = 0;
    virtual Result SetStreamSourceFreq(uint32_t stream, uint32_t setting) = 0;
    virtual Result SetIndices(IndexBuffer* buffer) = 0;
    virtual Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual Result DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                        uint32_t vertexCount, uint32_t startIndex,
                                        uint32_t primitiveCount) = 0;

    // Shows the back buffer in the window (null: the device window).
    virtual Result Present(SDL_Window* window) = 0;
    // The extended device's form; kInvalidCall on a plain device.
    virtual Result PresentEx(SDL_Window* window, uint32_t flags) = 0;
};

// The object devices come from. The extended driver may be missing; the plain one is the fallback.
class Driver : public Object {
public:
    virtual bool IsExtended() = 0;
    virtual Result CreateDevice(const PresentParams& params, uint32_t behaviourFlags, Device** device) = 0;
};

// Asks SDL for a window framebuffer of four 8-bit channels, in which the OpenGL device then draws the
// back buffer directly instead of copying it there at every Present. Call it before making the window.
void RequestWindowFormat();

// Entry points: null when that driver cannot be had. On this machine both lead to OpenGL.
Driver* CreateDriverEx();
Driver* CreateDriver();

// Tests swap the entry points (for the fake's); null restores the OpenGL ones.
struct DriverEntryPoints {
    Driver* (*createEx)();
    Driver* (*create)();
};
void SetDriverEntryPoints(const DriverEntryPoints* entryPoints);

} // namespace sys::gpu
