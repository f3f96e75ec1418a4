// A device for unit tests: it records every call in order as a line of text ("SetRenderState(27, 1)"),
// keeps buffers, textures and surfaces as memory (Clear fills, StretchRect, UpdateTexture and
// GetRenderTargetData copy, so pictures can be checked), and lets a test make calls fail or queries
// stay unfinished. Objects appear in the lines by kind and serial number: tex1, surf2, vb3, ib4,
// decl5, vs6, ps7, query8, and "backbuffer"; a null object is "null".
// Memory is made zero at its first use, except a system-memory texture's level first locked whole for
// writing (its contents are the caller's to set, as on a driver). An upload into a level not yet used
// shares the source's memory until either side is written, so a lock with lock::kReadOnly must not be
// written through.
#pragma once

#include "sys/gpu/gpu.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sys::gpu {

class FakeDevice;

// What the fake drivers and devices read, and where they report; a test owns it.
struct FakeControl {
    bool extendedAvailable = true;        // CreateDriverEx returns a driver
    Result createExResult = Result::kOk;  // CreateDevice on the extended driver
    Result createResult = Result::kOk;    // CreateDevice on the plain driver
    FakeDevice* lastDevice = nullptr;     // the device created last (cleared when it goes)
    std::vector<std::string> driverCalls; // CreateDriverEx, CreateDevice(ex, 800, 600, ...), ...
    // Clear and StretchRect write the pixels of their targets; off, they are recorded only, so that a
    // benchmark does no GPU work on the CPU.
    bool writePixels = true;
    // Off, the devices made keep no list of calls (Calls() stays empty) and format none, so that a
    // benchmark measures the renderer and not the record; injected failures still apply.
    bool recordCalls = true;
};
// Makes CreateDriverEx / CreateDriver hand out fake drivers bound to control; null restores OpenGL.
void InstallFakeDrivers(FakeControl* control);

// The shared record of a device and its objects.
struct FakeRecorder;

class FakeDevice : public Device {
public:
    explicit FakeDevice(bool extended, const PresentParams& params, FakeControl* control = nullptr);

    // ---- for tests ----
    std::vector<std::string> Calls() const;
    // The calls so far, and forgets them.
    std::vector<std::string> TakeCalls();
    // Calls whose name (the text before the parenthesis) is name.
    size_t CountCalls(std::string_view name) const;
    // Every later call of that name (device or object operation) returns result, doing nothing.
    void FailCall(std::string_view name, Result result);
    void ClearFailures();
    // System-memory textures made from now on pad their rows to a multiple of bytes (1: no padding),
    // as a driver may.
    void SetStagingPitchAlignment(uint32_t bytes) { m_stagingPitchAlignment = bytes; }
    // After each Issue, GetData reports kNotReady this many times; -1 means never done.
    void SetQueryPolls(int polls);
    // Objects created and not yet destroyed (the back buffer included).
    size_t LiveObjects() const;
    uint32_t RenderStateValue(RenderState state) const;
    uint32_t SamplerStateValue(uint32_t sampler, SamplerState state) const;
    Texture* BoundTexture(uint32_t sampler) const;
    Surface* BoundRenderTarget(uint32_t index) const;
    Viewport CurrentViewport() const { return m_viewport; }
    // The back buffer's memory (A8R8G8B8 rows, top first).
    const uint8_t* BackBufferPixels(uint32_t* pitch) const;

    // ---- Device ----
    uint32_t AddRef() override;
    uint32_t Release() override;
    bool IsExtended() override { return m_extended; }
    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                         Pool pool, Texture** texture) override;
    Result CreateRenderTarget(uint32_t width, uint32_t height, Format format, bool lockable,
                              Surface** surface) override;
    Result CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, bool discard,
                                     Surface** surface) override;
    Result CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                       Surface** surface) override;
    Result CreateVertexBuffer(uint32_t length, uint32_t usage, Pool pool, VertexBuffer** buffer) override;
    Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                             IndexBuffer** buffer) override;
    Result CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** decl) override;
    Result CreateVertexShader(const void* bytecode, size_t size, VertexShader** shader) override;
    Result CreatePixelShader(const void* bytecode, size_t size, PixelShader** shader) override;
    Result CreateQuery(QueryType type, Query** query) override;
    Result UpdateTexture(Texture* source, Texture* destination) override;
    Result GetBackBuffer(Surface** surface) override;
    Result SetRenderTarget(uint32_t index, Surface* surface) override;
    Result GetRenderTarget(uint32_t index, Surface** surface) override;
    Result SetDepthStencilSurface(Surface* surface) override;
    Result StretchRect(Surface* source, const Rect* sourceRect, Surface* destination, const Rect* destRect,
                       TextureFilter filter) override;
    Result GetRenderTargetData(Surface* renderTarget, Surface* destination) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                 uint32_t stencil) override;
    Result SetViewport(const Viewport& viewport) override;
    Result GetViewport(Viewport* viewport) override;
    Result SetScissorRect(const Rect& rect) override;
    Result SetRenderState(RenderState state, uint32_t value) override;
    Result GetRenderState(RenderState state, uint32_t* value) override;
    Result SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) override;
    Result GetSamplerState(uint32_t sampler, SamplerState state, uint32_t* value) override;
    Result SetTexture(uint32_t sampler, Texture* texture) override;
    Result GetTexture(uint32_t sampler, Texture** texture) override;
    Result SetVertexDeclaration(VertexDeclaration* decl) override;
    Result SetVertexShader(VertexShader* shader) override;
    Result SetPixelShader(PixelShader* shader) override;
    Result SetVertexShaderConstantF(uint32_t first, const float* data, uint32_t count) override;
    Result SetVertexShaderConstantI(uint32_t first, const int32_t* data, uint32_t count) override;
    Result SetVertexShaderConstantB(uint32_t first, const int32_t* data, uint32_t count) override;
    Result SetPixelShaderConstantF(uint32_t first, const float* data, uint32_t count) override;
    Result SetPixelShaderConstantI(uint32_t first, const int32_t* data, uint32_t count) override;
    Result SetPixelShaderConstantB(uint32_t first, const int32_t* data, uint32_t count) override;
    Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) override;
    Result SetStreamSourceFreq(uint32_t stream, uint32_t setting) override;
    Result SetIndices(IndexBuffer* buffer) override;
    Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
    Result DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount) override;
    Result Present(SDL_Window* window) override;
    Result PresentEx(SDL_Window* window, uint32_t flags) override;

private:
    ~FakeDevice() override;
    // Records the line (args: its text, or a callable that makes it); returns the injected failure
    // for name, or kOk.
    template <class Args> Result Record(const char* name, const Args& args);
    void Bind(Object*& slot, Object* object);
    bool WritesPixels() const { return !m_control || m_control->writePixels; }

    std::shared_ptr<FakeRecorder> m_recorder;
    FakeControl* m_control;
    bool m_extended;
    uint32_t m_refs = 1;
    Surface* m_backBuffer = nullptr;
    Object* m_targets[kMaxRenderTargets] = {};
    Object* m_depth = nullptr;
    Object* m_textures[kPixelSamplerCount + kVertexSamplerCount] = {};
    Object* m_streams[kMaxStreams] = {};
    Object* m_indices = nullptr;
    Object* m_decl = nullptr;
    Object* m_vertexShader = nullptr;
    Object* m_pixelShader = nullptr;
    std::map<uint32_t, uint32_t> m_renderStates;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> m_samplerStates;
    Viewport m_viewport{};
    bool m_inScene = false;
    uint32_t m_stagingPitchAlignment = 1;
};

} // namespace sys::gpu
