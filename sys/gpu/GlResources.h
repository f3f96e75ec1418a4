// The OpenGL device's objects. Each keeps what it needs on the CPU side so that any thread can
// create, lock and release it; GL names are made, filled and deleted on the render thread only.
#pragma once

#include "sys/gpu/gpu.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

struct MOJOSHADER_glShader;

namespace sys::gpu {

class GlObjectBase;

// A piece of work for the render thread: one texture level to upload.
struct GlPendingOp {
    GlObjectBase* target = nullptr; // holds one reference until the op has run
    uint32_t level = 0;
    std::vector<uint8_t> data; // texture level rows, tightly packed
};

// What the device's objects share with it; lives as long as the last of them.
struct GlShared {
    std::thread::id renderThread;
    std::mutex mutex;
    bool alive = true;                      // the GL context exists
    std::vector<GlPendingOp> ops;           // in the order they were asked for
    std::vector<GlObjectBase*> graveyard;   // released objects whose GL names still exist
    std::unordered_set<GlObjectBase*> live; // objects that own GL names
    std::atomic<bool> hasWork{false};

    bool OnRenderThread() const { return std::this_thread::get_id() == renderThread; }
    void Queue(GlPendingOp&& op);
};

// Reference counting and GL lifetime, common to every object of the device.
class GlObjectBase {
public:
    explicit GlObjectBase(std::shared_ptr<GlShared> shared) : m_shared(std::move(shared)) {}
    virtual ~GlObjectBase() = default;
    uint32_t AddRefBase() { return m_refs.fetch_add(1) + 1; }
    uint32_t ReleaseBase();
    // Render thread, with the shared mutex held: deletes the GL names (the object stays usable as
    // memory).
    virtual void DestroyGl() {}
    // Render thread: runs one pending op aimed at this object; false puts it back for later.
    virtual bool RunOp(GlPendingOp& op) {
        (void)op;
        return true;
    }
    GlShared& Shared() { return *m_shared; }
    std::shared_ptr<GlShared> SharedPtr() const { return m_shared; }
    bool SameDevice(const GlShared* shared) const { return m_shared.get() == shared; }

protected:
    // Render thread, after making GL names: registers them for deletion with the device.
    void MarkLive();
    std::atomic<bool> m_hasGl{false};
    friend class GlDevice;

private:
    std::shared_ptr<GlShared> m_shared;
    std::atomic<uint32_t> m_refs{1};
};

template <class Interface> class GlObject : public Interface, public GlObjectBase {
public:
    using GlObjectBase::GlObjectBase;
    uint32_t AddRef() override { return AddRefBase(); }
    uint32_t Release() override { return ReleaseBase(); }
};

// GL formats of a texture or surface format.
struct GlFormat {
    GLenum internal;
    GLenum srgbInternal; // 0 when the format has no sRGB form
    GLenum format;
    GLenum type;
    bool compressed;
    GLint swizzle[4];
};
bool GetGlFormat(Format format, GlFormat* out);

class GlTexture : public GlObject<Texture> {
public:
    GlTexture(std::shared_ptr<GlShared> shared, uint32_t width, uint32_t height, uint32_t levels,
              uint32_t usage, Format format, Pool pool);
    uint32_t GetLevelCount() override { return m_levels; }
    Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) override;
    Result GetSurfaceLevel(uint32_t level, Surface** surface) override;
    Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) override;
    Result UnlockRect(uint32_t level) override;

    void DestroyGl() override;
    bool RunOp(GlPendingOp& op) override;
    // Render thread: the GL texture, made on first use (0 for system memory or failure).
    GLuint Name();
    bool InSystemMemory() const { return m_pool == Pool::kSystemMem; }
    bool IsRenderTarget() const { return (m_usage & usage::kRenderTarget) != 0; }
    Format GetFormat() const { return m_format; }
    uint32_t LevelWidth(uint32_t level) const { return std::max(1u, m_width >> level); }
    uint32_t LevelHeight(uint32_t level) const { return std::max(1u, m_height >> level); }
    uint32_t LevelPitch(uint32_t level) const { return RowBytes(m_format, LevelWidth(level)); }
    uint32_t LevelBytes(uint32_t level) const {
        return LevelPitch(level) * BlockRows(m_format, LevelHeight(level));
    }
    // System memory: the bytes of a level (null otherwise).
    uint8_t* LevelMemory(uint32_t level);
    // Allocates the system-memory levels; false when out of memory.
    bool Allocate();

private:
    uint32_t m_width, m_height, m_levels, m_usage;
    Format m_format;
    Pool m_pool;
    std::vector<std::vector<uint8_t>> m_memory; // system memory only
    std::mutex m_lockMutex;
    uint32_t m_lockedLevels = 0; // bit per locked level
    GLuint m_name = 0;
    GLenum m_internal = 0; // the GL format the storage was made with
};

class GlSurface : public GlObject<Surface> {
public:
    enum class Kind { kTextureLevel, kRenderbuffer, kSystemMem };
    // A level of a texture (holds a reference to it).
    GlSurface(std::shared_ptr<GlShared> shared, GlTexture* texture, uint32_t level);
    // A render target or depth-stencil buffer of its own, or plain system memory.
    GlSurface(std::shared_ptr<GlShared> shared, Kind kind, uint32_t width, uint32_t height, Format format,
              uint32_t usage);
    ~GlSurface() override;
    SurfaceDesc GetDesc() override;
    Result LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) override;
    Result UnlockRect() override;

    void DestroyGl() override;
    Kind GetKind() const { return m_kind; }
    bool Allocate();
    // Render thread: attaches the surface to the bound framebuffer; false if it has no GPU storage.
    bool Attach(GLenum target, GLenum attachment);
    // CPU memory of a system-memory surface (its own or its texture level's), else null.
    uint8_t* Memory(uint32_t* pitch);
    bool IsGpu();

private:
    Kind m_kind;
    GlTexture* m_texture = nullptr;
    uint32_t m_level = 0;
    uint32_t m_width = 0, m_height = 0, m_usage = 0;
    Format m_format = Format::kUnknown;
    std::vector<uint8_t> m_memory;
    bool m_locked = false;
    GLuint m_renderbuffer = 0;
};

// Vertex and index buffers: a CPU copy that locks write into, uploaded on the render thread.
template <class Interface> class GlBuffer : public GlObject<Interface> {
public:
    GlBuffer(std::shared_ptr<GlShared> shared, uint32_t size, uint32_t usage, Format format);
    uint32_t GetSize() override { return m_size; }
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
    Result Unlock() override;
    bool Allocate();

    void DestroyGl() override;
    // Render thread: the GL buffer, made on first use, with the bytes written since the last use
    // uploaded (unless a lock is open); 0 on failure.
    GLuint Name();
    Format IndexFormat() const { return m_format; }

private:
    uint32_t m_size, m_usage;
    Format m_format;
    std::vector<uint8_t> m_memory;
    std::mutex m_mutex;
    bool m_locked = false, m_queued = false, m_readOnlyLock = false;
    uint32_t m_lockOffset = 0, m_lockSize = 0;
    uint32_t m_dirtyBegin = 0, m_dirtyEnd = 0;
    GLuint m_name = 0;
};

class GlVertexBuffer : public GlBuffer<VertexBuffer> {
public:
    using GlBuffer::GlBuffer;
};

class GlIndexBuffer : public GlBuffer<IndexBuffer> {
public:
    using GlBuffer::GlBuffer;
    Format GetFormat() override { return IndexFormat(); }
};

class GlVertexDeclaration : public GlObject<VertexDeclaration> {
public:
    GlVertexDeclaration(std::shared_ptr<GlShared> shared, std::vector<VertexElement> elements)
        : GlObject(std::move(shared)), m_elements(std::move(elements)) {}
    const std::vector<VertexElement>& Elements() const { return m_elements; }

private:
    std::vector<VertexElement> m_elements;
};

// Shader bytecode, translated by MojoShader on the render thread at creation or first use.
class GlShaderBase : public GlObjectBase {
public:
    GlShaderBase(std::shared_ptr<GlShared> shared, const void* bytecode, size_t size);
    void DestroyGl() override;
    // Render thread: the translated shader; null when translation failed.
    MOJOSHADER_glShader* Compiled();

private:
    std::vector<uint8_t> m_bytecode;
    MOJOSHADER_glShader* m_shader = nullptr;
    bool m_failed = false;
};

class GlVertexShader : public VertexShader, public GlShaderBase {
public:
    using GlShaderBase::GlShaderBase;
    uint32_t AddRef() override { return AddRefBase(); }
    uint32_t Release() override { return ReleaseBase(); }
};

class GlPixelShader : public PixelShader, public GlShaderBase {
public:
    using GlShaderBase::GlShaderBase;
    uint32_t AddRef() override { return AddRefBase(); }
    uint32_t Release() override { return ReleaseBase(); }
};

class GlQuery : public GlObject<Query> {
public:
    using GlObject::GlObject;
    Result Issue(uint32_t flags) override;
    Result GetData(void* data, uint32_t size, uint32_t flags) override;
    void DestroyGl() override;

private:
    GLsync m_sync = nullptr;
};

// Checks a bytecode blob: whole tokens, the expected shader kind (0xFFFE vertex, 0xFFFF pixel)
// and an end token; then lets MojoShader parse it. Safe on any thread.
Result ValidateShaderBytecode(const void* bytecode, size_t size, bool vertex);

// The GL texture unit of a sampler number (pixel 0-15, vertex kVertexSampler0 + 0-3); -1 if none.
int SamplerUnit(uint32_t sampler);

} // namespace sys::gpu
