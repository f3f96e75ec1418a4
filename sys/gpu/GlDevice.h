// The device over OpenGL: the GL context of an SDL2 window, shaders translated by MojoShader.
//
// Direct3D 9's conventions are kept this way: the clip control puts the origin at the upper left
// and clip depth at 0..1, so every render target and the back buffer hold their rows top to bottom
// (texture v = 0 is the first row everywhere, and Present flips the picture into the window; where
// the window's framebuffer matches the back buffer, draws that need no depth or stencil go straight
// to it with GL's own origin and Present only swaps); each
// vertex shader gets a last step that moves positions right and down by half a pixel of the viewport
// less one sub-pixel step, so pixel centres fall where Direct3D 9 puts them and the ties fall its way:
// a pixel whose centre lies on a top or left edge is drawn (GL's own rule leaves out top edges), and
// a sample exactly between two texels takes the right or lower one; clockwise triangles are the
// front faces.
#pragma once

#include "sys/gpu/GlResources.h"

#include <SDL2/SDL.h>

#include <unordered_map>

struct MOJOSHADER_glContext;

namespace sys::gpu {

// A counted reference to one of the device's objects.
template <class T> class GlRef {
public:
    GlRef() = default;
    GlRef(const GlRef&) = delete;
    GlRef& operator=(const GlRef&) = delete;
    ~GlRef() { Reset(nullptr); }
    void Reset(T* object) {
        if (object) object->AddRef();
        if (m_object) m_object->Release();
        m_object = object;
    }
    T* Get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    T* operator->() const { return m_object; }

private:
    T* m_object = nullptr;
};

class GlDevice : public Device {
public:
    explicit GlDevice(bool extended);
    // On the calling thread, which becomes the render thread.
    Result Init(const PresentParams& params);

    uint32_t AddRef() override { return m_refs.fetch_add(1) + 1; }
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

    // GL hooks handed to MojoShader (see GlDevice.cpp).
    void ForgetProgram(GLuint program) { m_programs.erase(program); }

private:
    ~GlDevice() override;
    struct Stream {
        GlRef<GlVertexBuffer> buffer;
        uint32_t offset = 0, stride = 0, frequency = 1;
    };
    struct ProgramInfo {
        GLint fixup = -1;
        float fixupX = 0.0f, fixupY = 0.0f;
    };
    static constexpr uint32_t kSamplerUnits = kPixelSamplerCount + kVertexSamplerCount;
    static constexpr uint32_t kSamplerStates = 12;
    static constexpr uint32_t kRenderStates = 256;

    Result WrongThread(const char* call);
    // Render thread: runs the uploads and deletions other threads queued.
    void Drain();
    void TearDown();
    // Binds the targets for a draw or clear; depthUsed when it reads or writes depth or stencil.
    bool ApplyFramebuffer(bool depthUsed = true);
    // Whether the back buffer alone is the target and the window's own framebuffer can stand for it.
    bool WindowCanHoldTarget();
    void BindWindow(bool on);
    // Copies the back buffer's picture between its renderbuffer and the window, flipping the rows.
    void MoveBackBuffer(bool toWindow);
    // The GL row of a rectangle given top first, in whichever framebuffer is bound.
    GLint GlRow(int32_t top, int32_t height) const;
    void ApplyViewport();
    void TargetSize(uint32_t* width, uint32_t* height);
    void ApplyRenderState(RenderState state);
    void ApplyBlend();
    void ApplyStencil();
    void ApplyScissor();
    void ApplySampler(uint32_t unit);
    Result PrepareDraw(uint32_t* instances);
    void SetDefaults();

    std::atomic<uint32_t> m_refs{1};
    std::shared_ptr<GlShared> m_shared;
    bool m_extended;
    bool m_initialised = false;
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    MOJOSHADER_glContext* m_mojo = nullptr;
    uint32_t m_width = 0, m_height = 0;

    GlRef<GlSurface> m_backBuffer;
    GlRef<GlSurface> m_targets[kMaxRenderTargets];
    GlRef<GlSurface> m_depth;
    GLuint m_fbo = 0, m_readFbo = 0, m_drawFbo = 0;
    bool m_fboDirty = true, m_fboComplete = false;
    // Drawing into the back buffer alone goes straight to the window when its framebuffer matches the
    // back buffer (size and channels) and no depth or stencil is used, which saves Present a copy of
    // every pixel. The window holds rows bottom first, so it is drawn with GL's own origin.
    bool m_windowMatches = false; // the window's channels fit the back buffer's format
    bool m_windowTarget = false;  // the bound targets are the back buffer alone and the window fits it
    bool m_windowBound = false;   // the window's framebuffer is bound for drawing
    bool m_backInWindow = false;  // the back buffer's picture is in the window, not its renderbuffer

    GlRef<GlTexture> m_textures[kSamplerUnits];
    uint32_t m_textureDirty = 0;
    GLuint m_samplers[kSamplerUnits] = {};
    uint32_t m_samplerStates[kSamplerUnits][kSamplerStates] = {};
    uint32_t m_renderStates[kRenderStates] = {};

    Stream m_streams[kMaxStreams];
    GlRef<GlIndexBuffer> m_indices;
    GlRef<GlVertexDeclaration> m_decl;
    GlRef<GlVertexShader> m_vertexShader;
    GlRef<GlPixelShader> m_pixelShader;
    Viewport m_viewport{};
    float m_nudge = 0.0f; // pixels the half-pixel move falls short by
    Rect m_scissor{};
    bool m_inScene = false;
    std::unordered_map<GLuint, ProgramInfo> m_programs;
};

} // namespace sys::gpu
