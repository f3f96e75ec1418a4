// Holds the CPU and GL halves of textures, surfaces, buffers, shaders and event queries. Creating
// and locking them touches plain memory; the GL object is made later, when the render thread first
// asks for it through Name, Attach, Compiled or Issue, and is then registered with MarkLive. From
// that point a last release no longer deletes the object but hands it to the graveyard in
// GlShared, so GL deletion stays with the thread that owns the context. GlShared also carries the
// queued uploads that RunOp performs, and its alive flag stops new GL objects from being made
// after teardown.
#define GL_GLEXT_PROTOTYPES 1
#include "sys/gpu/GlResources.h"

#include "sys/gpu/gpuInternal.h"

#include <mojoshader.h>

#include <cstring>
#include <new>

namespace sys::gpu {

namespace {
// Uploads bind textures here so the units the shaders read stay as the device set them.
constexpr GLenum kScratchUnit = GL_TEXTURE0 + 31;

// Turns a failed allocation into false so that creation can report it as a result instead of
// letting an exception out. The memory starts as zeros.
bool Allocate(std::vector<uint8_t>& memory, size_t size) {
    try {
        memory.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
} // namespace

// The flag is raised after the op is in the list and while the mutex is still held, so a thread
// that sees it and then takes the mutex finds the op there.
void GlShared::Queue(GlPendingOp&& op) {
    std::lock_guard<std::mutex> lock(mutex);
    ops.push_back(std::move(op));
    hasWork.store(true, std::memory_order_release);
}

// Drops one reference and returns how many are left. fetch_sub gives the count before the
// subtraction, so 1 becomes left = 0 and this caller alone decides the object's end. An object
// with GL parts goes to the graveyard while the device is alive, even when the release comes from
// the render thread; one without them is deleted on the spot.
uint32_t GlObjectBase::ReleaseBase() {
    uint32_t left = m_refs.fetch_sub(1) - 1;
    if (left != 0) return left;
    {
        // The device may be tearing down on the render thread: decide under its lock.
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        if (m_shared->alive && m_hasGl.load()) {
            m_shared->graveyard.push_back(this);
            m_shared->hasWork.store(true, std::memory_order_release);
            return 0;
        }
    }
    // Must stay outside the lock. A surface's destructor releases its texture, which can need this
    // same mutex, and the object may hold the last reference to the shared state that contains the
    // mutex.
    delete this;
    return 0;
}

// Call once the GL object exists and without holding the shared mutex. Setting m_hasGl under the
// lock that ReleaseBase takes means a release on another thread sees the object either before or
// after registration, not halfway.
void GlObjectBase::MarkLive() {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->live.insert(this);
    m_hasGl.store(true);
}

// Packs the two separate sampler ranges into one run of texture units: pixel samplers keep their
// number and vertex samplers follow. For example kVertexSampler0 + 1 becomes kPixelSamplerCount +
// 1. Numbers outside both ranges give -1, which must be checked before the result is used as an
// index.
int SamplerUnit(uint32_t sampler) {
    if (sampler < kPixelSamplerCount) return int(sampler);
    if (sampler >= kVertexSampler0 && sampler < kVertexSampler0 + kVertexSamplerCount)
        return int(kPixelSamplerCount + sampler - kVertexSampler0);
    return -1;
}

// Looks up how a format is stored, uploaded and read in GL. A zero in the second column means
// there is no sRGB variant; compressed and depth rows have no upload format or type. In kA8 the
// single stored channel is GL's red, so the swizzle moves it to alpha and reads the colours as
// zero.
bool GetGlFormat(Format format, GlFormat* out) {
    constexpr GLint R = GL_RED, G = GL_GREEN, B = GL_BLUE, A = GL_ALPHA, ONE = GL_ONE, ZERO = GL_ZERO;
    struct Row {
        Format format;
        GlFormat gl;
    };
    // Swizzles give what the platform reads from each format: luminance in red, green and blue,
    // and opaque alpha where the format has none.
    static const Row kRows[] = {
        {Format::kA8R8G8B8, {GL_RGBA8, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, false, {R, G, B, A}}},
        {Format::kX8R8G8B8, {GL_RGBA8, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, false, {R, G, B, ONE}}},
        {Format::kR5G6B5, {GL_RGB565, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, {R, G, B, A}}},
        {Format::kX1R5G5B5, {GL_RGB5_A1, 0, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, {R, G, B, ONE}}},
        {Format::kA1R5G5B5, {GL_RGB5_A1, 0, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, {R, G, B, A}}},
        {Format::kA4R4G4B4, {GL_RGBA4, 0, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, {R, G, B, A}}},
        {Format::kA8, {GL_R8, 0, GL_RED, GL_UNSIGNED_BYTE, false, {ZERO, ZERO, ZERO, R}}},
        {Format::kL8, {GL_R8, 0, GL_RED, GL_UNSIGNED_BYTE, false, {R, R, R, ONE}}},
        {Format::kA8L8, {GL_RG8, 0, GL_RG, GL_UNSIGNED_BYTE, false, {R, R, R, G}}},
        {Format::kR32F, {GL_R32F, 0, GL_RED, GL_FLOAT, false, {R, ONE, ONE, ONE}}},
        {Format::kA16B16G16R16F, {GL_RGBA16F, 0, GL_RGBA, GL_HALF_FLOAT, false, {R, G, B, A}}},
        {Format::kA32B32G32R32F, {GL_RGBA32F, 0, GL_RGBA, GL_FLOAT, false, {R, G, B, A}}},
        {Format::kDxt1,
         {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
          GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT,
          0,
          0,
          true,
          {R, G, B, A}}},
        {Format::kDxt3,
         {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
          GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT,
          0,
          0,
          true,
          {R, G, B, A}}},
        {Format::kDxt5,
         {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
          GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT,
          0,
          0,
          true,
          {R, G, B, A}}},
        {Format::kD24S8, {GL_DEPTH24_STENCIL8, 0, 0, 0, false, {R, G, B, A}}},
        {Format::kD16, {GL_DEPTH_COMPONENT16, 0, 0, 0, false, {R, G, B, A}}},
    };
    for (const Row& row : kRows)
        if (row.format == format) {
            // A null out asks only whether the format is supported. On failure out is left as it
            // was.
            if (out) *out = row.gl;
            return true;
        }
    return false;
}

// ---- textures ------------------------------------------------------------------------------------

GlTexture::GlTexture(std::shared_ptr<GlShared> shared, uint32_t width, uint32_t height, uint32_t levels,
                     uint32_t usage, Format format, Pool pool)
    : GlObject(std::move(shared)), m_width(width), m_height(height), m_levels(levels), m_usage(usage),
      m_format(format), m_pool(pool) {}

// Only system-memory textures get bytes here, one block per level. The others have no CPU copy and
// receive their storage in Name.
bool GlTexture::Allocate() {
    if (m_pool != Pool::kSystemMem) return true;
    m_memory.resize(m_levels);
    for (uint32_t level = 0; level < m_levels; ++level)
        if (!sys::gpu::Allocate(m_memory[level], LevelBytes(level))) return false;
    return true;
}

Result GlTexture::GetLevelDesc(uint32_t level, SurfaceDesc* desc) {
    if (level >= m_levels || !desc) return Result::kInvalidCall;
    *desc = {m_format, m_usage, m_pool, LevelWidth(level), LevelHeight(level)};
    return Result::kOk;
}

// Each call makes a new surface object that refers back to this texture. Locks are recorded in the
// texture, so two surfaces of the same level cannot both lock it.
Result GlTexture::GetSurfaceLevel(uint32_t level, Surface** surface) {
    if (!surface) return Result::kInvalidCall;
    *surface = nullptr;
    if (level >= m_levels) return Result::kInvalidCall;
    *surface = new (std::nothrow) GlSurface(SharedPtr(), this, level);
    return *surface ? Result::kOk : Result::kOutOfMemory;
}

uint8_t* GlTexture::LevelMemory(uint32_t level) {
    if (m_pool != Pool::kSystemMem || level >= m_memory.size()) return nullptr;
    return m_memory[level].data();
}

Result GlTexture::LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) {
    (void)flags;
    if (!locked || level >= m_levels) return Result::kInvalidCall;
    // Uploads go through system-memory textures and UpdateTexture; GPU textures are not mapped.
    if (m_pool != Pool::kSystemMem) return Result::kInvalidCall;
    FormatInfo info;
    GetFormatInfo(m_format, &info);
    uint32_t left = 0, top = 0;
    if (rect) {
        const uint32_t w = LevelWidth(level), h = LevelHeight(level);
        // The signs are tested before the casts, since a negative edge would turn into a huge
        // unsigned number. Left and top must fall on a block boundary because the returned pointer
        // can only address whole blocks; right and bottom need not, as a small mip level may end
        // inside a block.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            uint32_t(rect->right) > w || uint32_t(rect->bottom) > h || rect->left % info.blockSize ||
            rect->top % info.blockSize)
            return Result::kInvalidCall;
        left = uint32_t(rect->left), top = uint32_t(rect->top);
    }
    std::lock_guard<std::mutex> lock(m_lockMutex);
    // One bit per level, so level 2 uses the value 4 and different levels can be locked at the
    // same time. A rectangle still locks its whole level.
    if (m_lockedLevels & (1u << level)) return Result::kInvalidCall;
    m_lockedLevels |= 1u << level;
    const uint32_t pitch = LevelPitch(level);
    locked->pitch = int32_t(pitch);
    // Offsets count in blocks, not texels. With 4x4 blocks of 8 bytes and a pitch of 128, left 8
    // and top 4 give 1 * 128 + 2 * 8 = 144 bytes.
    locked->bits = m_memory[level].data() + size_t(top / info.blockSize) * pitch +
                   size_t(left / info.blockSize) * info.bytesPerBlock;
    return Result::kOk;
}

Result GlTexture::UnlockRect(uint32_t level) {
    if (level >= m_levels) return Result::kInvalidCall;
    std::lock_guard<std::mutex> lock(m_lockMutex);
    if (!(m_lockedLevels & (1u << level))) return Result::kInvalidCall;
    m_lockedLevels &= ~(1u << level);
    return Result::kOk;
}

// Makes the GL texture on first use, so it needs the context current on the calling thread.
// Returns 0 for system-memory textures, after teardown, and when creation fails; a failure leaves
// m_name at 0, so the next call tries again.
GLuint GlTexture::Name() {
    if (m_name || m_pool == Pool::kSystemMem || !Shared().alive) return m_name;
    GlFormat f{};
    if (!GetGlFormat(m_format, &f)) return 0;
    // sRGB reading is a sampler state; render targets stay linear so blits copy bytes as they are.
    const bool srgb = f.srgbInternal && !IsRenderTarget();
    // Empties errors left by earlier calls, so that the check below reports only on this texture.
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenTextures(1, &m_name);
    glActiveTexture(kScratchUnit);
    glBindTexture(GL_TEXTURE_2D, m_name);
    // Kept for RunOp, because a compressed upload must name the same format the storage was made
    // with.
    m_internal = srgb ? f.srgbInternal : f.internal;
    // This storage is immutable: its size, format and level count are fixed from here on, and
    // later uploads can only replace contents.
    glTexStorage2D(GL_TEXTURE_2D, GLsizei(m_levels), m_internal, GLsizei(m_width), GLsizei(m_height));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(m_levels - 1));
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
    // The texture itself reads its bytes undecoded; a sampler object bound to the unit overrides
    // this and can switch the decoding on.
    if (srgb) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SRGB_DECODE_EXT, GL_SKIP_DECODE_EXT);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (GLenum error = glGetError(); error != GL_NO_ERROR) {
        LogLine("gpu: texture %ux%u format %u not created (GL error 0x%x)", m_width, m_height,
                unsigned(m_format), error);
        glDeleteTextures(1, &m_name);
        m_name = 0;
        return 0;
    }
    // Reached only on success, so a texture that failed to create stays out of the live list and
    // can be deleted by its last release directly.
    MarkLive();
    return m_name;
}

// Replaces one whole level with the op's bytes, making the texture first if needed. An op whose
// texture cannot be made or whose level does not exist is dropped and still returns true.
bool GlTexture::RunOp(GlPendingOp& op) {
    const GLuint name = Name();
    if (!name || op.level >= m_levels) return true;
    GlFormat f{};
    GetGlFormat(m_format, &f);
    glActiveTexture(kScratchUnit);
    glBindTexture(GL_TEXTURE_2D, name);
    // The rows in op.data are packed with no padding. With GL's default alignment of 4, a 3-texel
    // row of 16-bit colour, 6 bytes long, would be read as if the next row began at byte 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    const GLint level = GLint(op.level);
    const GLsizei w = GLsizei(LevelWidth(op.level)), h = GLsizei(LevelHeight(op.level));
    // The compressed call is told the byte count, while the plain one works it out from the
    // level's size and the format, so op.data must hold the complete level.
    if (f.compressed)
        glCompressedTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, m_internal, GLsizei(op.data.size()),
                                  op.data.data());
    else
        glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, f.format, f.type, op.data.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

// Needs the context current. Clearing the name makes a second call harmless.
void GlTexture::DestroyGl() {
    if (m_name) glDeleteTextures(1, &m_name);
    m_name = 0;
}

// ---- surfaces ------------------------------------------------------------------------------------

GlSurface::GlSurface(std::shared_ptr<GlShared> shared, GlTexture* texture, uint32_t level)
    : GlObject(std::move(shared)), m_kind(Kind::kTextureLevel), m_texture(texture), m_level(level) {
    // The surface has no storage of its own, so this reference keeps the texture alive until the
    // destructor gives it back.
    m_texture->AddRef();
}

GlSurface::GlSurface(std::shared_ptr<GlShared> shared, Kind kind, uint32_t width, uint32_t height,
                     Format format, uint32_t usage)
    : GlObject(std::move(shared)), m_kind(kind), m_width(width), m_height(height), m_usage(usage),
      m_format(format) {}

GlSurface::~GlSurface() {
    if (m_texture) m_texture->Release();
}

bool GlSurface::Allocate() {
    if (m_kind != Kind::kSystemMem) return true;
    // The row size is widened before the multiplication: 131072 bytes times 32768 rows is 2^32,
    // which would wrap to 0 in 32 bits.
    return sys::gpu::Allocate(m_memory, size_t(RowBytes(m_format, m_width)) * BlockRows(m_format, m_height));
}

// A texture level takes its description from the texture, so its usage and pool are the texture's
// own.
SurfaceDesc GlSurface::GetDesc() {
    if (m_kind == Kind::kTextureLevel) {
        SurfaceDesc desc{};
        m_texture->GetLevelDesc(m_level, &desc);
        return desc;
    }
    return {m_format, m_usage, m_kind == Kind::kSystemMem ? Pool::kSystemMem : Pool::kDefault, m_width,
            m_height};
}

// Gives the bytes of a system-memory surface or texture level, and null for anything on the GPU.
// Test the pointer and not the pitch, since a GPU texture level still fills in the pitch.
uint8_t* GlSurface::Memory(uint32_t* pitch) {
    if (m_kind == Kind::kTextureLevel) {
        if (pitch) *pitch = m_texture->LevelPitch(m_level);
        return m_texture->LevelMemory(m_level);
    }
    if (m_kind != Kind::kSystemMem) return nullptr;
    if (pitch) *pitch = RowBytes(m_format, m_width);
    return m_memory.data();
}

bool GlSurface::IsGpu() {
    return m_kind == Kind::kRenderbuffer || (m_kind == Kind::kTextureLevel && !m_texture->InSystemMemory());
}

Result GlSurface::LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) {
    // Passed on so that the lock is recorded in the texture, where every surface of this level
    // sees it.
    if (m_kind == Kind::kTextureLevel) return m_texture->LockRect(m_level, locked, rect, flags);
    if (m_kind != Kind::kSystemMem || !locked) return Result::kInvalidCall;
    FormatInfo info;
    GetFormatInfo(m_format, &info);
    uint32_t left = 0, top = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            uint32_t(rect->right) > m_width || uint32_t(rect->bottom) > m_height)
            return Result::kInvalidCall;
        left = uint32_t(rect->left), top = uint32_t(rect->top);
    }
    if (m_locked) return Result::kInvalidCall;
    m_locked = true;
    const uint32_t pitch = RowBytes(m_format, m_width);
    locked->pitch = int32_t(pitch);
    // With one-texel blocks of 4 bytes and a pitch of 400, left 10 and top 2 give 2 * 400 + 10 * 4
    // = 840 bytes.
    locked->bits = m_memory.data() + size_t(top / info.blockSize) * pitch +
                   size_t(left / info.blockSize) * info.bytesPerBlock;
    return Result::kOk;
}

Result GlSurface::UnlockRect() {
    if (m_kind == Kind::kTextureLevel) return m_texture->UnlockRect(m_level);
    if (!m_locked) return Result::kInvalidCall;
    m_locked = false;
    return Result::kOk;
}

// Attaches to whichever framebuffer is bound at target, so bind that first. System-memory
// surfaces, a lost device and failed creation return false and leave the attachment point
// unchanged.
bool GlSurface::Attach(GLenum target, GLenum attachment) {
    if (m_kind == Kind::kTextureLevel) {
        const GLuint name = m_texture->Name();
        if (!name) return false;
        glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, name, GLint(m_level));
        return true;
    }
    if (m_kind != Kind::kRenderbuffer) return false;
    // A renderbuffer gets its storage at its first attachment, in the linear format even where an
    // sRGB one exists.
    if (!m_renderbuffer && Shared().alive) {
        GlFormat f;
        if (!GetGlFormat(m_format, &f)) return false;
        while (glGetError() != GL_NO_ERROR) {
        }
        glGenRenderbuffers(1, &m_renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, f.internal, GLsizei(m_width), GLsizei(m_height));
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        if (GLenum error = glGetError(); error != GL_NO_ERROR) {
            LogLine("gpu: surface %ux%u format %u not created (GL error 0x%x)", m_width, m_height,
                    unsigned(m_format), error);
            glDeleteRenderbuffers(1, &m_renderbuffer);
            m_renderbuffer = 0;
            return false;
        }
        MarkLive();
    }
    if (!m_renderbuffer) return false;
    glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, m_renderbuffer);
    return true;
}

void GlSurface::DestroyGl() {
    if (m_renderbuffer) glDeleteRenderbuffers(1, &m_renderbuffer);
    m_renderbuffer = 0;
}

// ---- buffers -------------------------------------------------------------------------------------

template <class I>
GlBuffer<I>::GlBuffer(std::shared_ptr<GlShared> shared, uint32_t size, uint32_t usage, Format format)
    : GlObject<I>(std::move(shared)), m_size(size), m_usage(usage), m_format(format) {}

// Every buffer keeps a full CPU copy, so locking never waits for the GPU. Marking all of it dirty
// makes the first upload in Name cover the whole buffer.
template <class I> bool GlBuffer<I>::Allocate() {
    if (!sys::gpu::Allocate(m_memory, m_size)) return false;
    m_dirtyBegin = 0, m_dirtyEnd = m_size;
    return true;
}

// Hands out a pointer into the CPU copy; nothing reaches GL until Name is called after the unlock.
// One lock covers the whole buffer, so a second is refused even for a separate range. A size of 0
// means everything from offset to the end, and is refused when nothing is left there.
template <class I> Result GlBuffer<I>::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
    if (!data) return Result::kInvalidCall;
    *data = nullptr;
    if (offset > m_size || (size == 0 && offset == m_size)) return Result::kInvalidCall;
    if (size == 0) size = m_size - offset;
    // Compared by subtraction because offset + size can wrap: with a buffer of 100, offset 40 and
    // size 0xFFFFFFF0 add up to 24 and would seem to fit, while 100 - 40 = 60 refuses them. The
    // check above guarantees that the subtraction does not go below zero.
    if (size > m_size - offset) return Result::kInvalidCall;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_locked) return Result::kInvalidCall;
    m_locked = true;
    // The lock_guard named lock does not hide the namespace, since a name before :: is not looked
    // up among variables. A read-only lock is remembered so that Unlock marks nothing for upload.
    m_readOnlyLock = (flags & lock::kReadOnly) != 0;
    m_lockOffset = offset, m_lockSize = size;
    *data = m_memory.data() + offset;
    return Result::kOk;
}

template <class I> Result GlBuffer<I>::Unlock() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_locked) return Result::kInvalidCall;
    m_locked = false;
    if (m_readOnlyLock) return Result::kOk;
    // Equal ends mean nothing is waiting for upload. Otherwise one range grows to span both: 0..16
    // and then 64..80 becomes 0..80, which also sends the unchanged bytes between them.
    if (m_dirtyBegin == m_dirtyEnd) {
        m_dirtyBegin = m_lockOffset, m_dirtyEnd = m_lockOffset + m_lockSize;
    } else {
        m_dirtyBegin = std::min(m_dirtyBegin, m_lockOffset);
        m_dirtyEnd = std::max(m_dirtyEnd, m_lockOffset + m_lockSize);
    }
    return Result::kOk;
}

// Returns the GL buffer after bringing it up to date with the CPU copy. The mutex is held through
// the upload so that no thread can lock the buffer and write to it meanwhile.
template <class I> GLuint GlBuffer<I>::Name() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!this->Shared().alive) return 0;
    const bool made = m_name == 0;
    if (made) {
        glGenBuffers(1, &m_name);
        // Takes the shared mutex while the buffer's own is held. Code that needs both must take
        // them in this order or risk a deadlock.
        this->MarkLive();
    }
    // An open lock leaves the bytes of the last upload in place.
    if (m_locked || (!made && m_dirtyBegin == m_dirtyEnd)) return m_name;
    // This binding point is used for copying only. Binding an index buffer at its usual target
    // would alter the current vertex array object.
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_name);
    // Sending everything through glBufferData gives the buffer fresh storage, so the driver need
    // not wait for draws that still read the old bytes. A part, such as 64..80, is written in
    // place as 16 bytes at offset 64.
    if (made || (m_dirtyBegin == 0 && m_dirtyEnd == m_size))
        glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(m_size), m_memory.data(),
                     (m_usage & usage::kDynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    else
        glBufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(m_dirtyBegin), GLsizeiptr(m_dirtyEnd - m_dirtyBegin),
                        m_memory.data() + m_dirtyBegin);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    m_dirtyBegin = m_dirtyEnd = 0;
    return m_name;
}

template <class I> void GlBuffer<I>::DestroyGl() {
    if (m_name) glDeleteBuffers(1, &m_name);
    m_name = 0;
}

// The template's members are defined in this file, so other files link against these two
// instantiations; another interface type would need its own line here.
template class GlBuffer<VertexBuffer>;
template class GlBuffer<IndexBuffer>;

// ---- shaders -------------------------------------------------------------------------------------

Result ValidateShaderBytecode(const void* bytecode, size_t size, bool vertex) {
    // The minimum of 8 bytes leaves room for the first and last tokens read below, and the
    // multiple of 4 keeps the last one on a token boundary.
    if (!bytecode || size < 8 || size % 4 != 0 || size > (1u << 24)) return Result::kInvalidCall;
    uint32_t version, last;
    std::memcpy(&version, bytecode, 4);
    std::memcpy(&last, static_cast<const uint8_t*>(bytecode) + size - 4, 4);
    // The upper half of the first token tells vertex shaders (0xFFFE) from pixel shaders (0xFFFF),
    // so one kind cannot be created as the other. The last token must be the end marker.
    if ((version >> 16) != (vertex ? 0xFFFEu : 0xFFFFu) || last != 0x0000FFFFu) return Result::kInvalidCall;
    // A trial translation that needs no GL context, so bad bytecode is refused at creation instead
    // of at a draw. The output is thrown away; Compiled translates again for the real context.
    const MOJOSHADER_parseData* parsed =
        MOJOSHADER_parse(MOJOSHADER_PROFILE_GLSL120, "main", static_cast<const unsigned char*>(bytecode),
                         unsigned(size), nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr);
    Result result = Result::kOk;
    if (parsed->error_count > 0) {
        LogLine("gpu: %s shader refused: %s", vertex ? "vertex" : "pixel",
                parsed->errors[0].error ? parsed->errors[0].error : "?");
        result = Result::kInvalidCall;
    }
    // Freed last on both paths, because the error text logged above belongs to the parse data.
    MOJOSHADER_freeParseData(parsed);
    return result;
}

// Copies the bytecode, so the caller may free its own once the constructor returns. Compilation
// can come much later.
GlShaderBase::GlShaderBase(std::shared_ptr<GlShared> shared, const void* bytecode, size_t size)
    : GlObjectBase(std::move(shared)),
      m_bytecode(static_cast<const uint8_t*>(bytecode), static_cast<const uint8_t*>(bytecode) + size) {}

// Compiles on first use and returns null if that is not possible. m_failed makes a failure
// permanent, so a shader that cannot be translated costs one attempt and one log line, not one for
// every draw.
MOJOSHADER_glShader* GlShaderBase::Compiled() {
    if (m_shader || m_failed || !Shared().alive) return m_shader;
    m_shader =
        MOJOSHADER_glCompileShader(m_bytecode.data(), unsigned(m_bytecode.size()), nullptr, 0, nullptr, 0);
    if (!m_shader) {
        m_failed = true;
        LogLine("gpu: shader translation failed: %s", MOJOSHADER_glGetError());
        return nullptr;
    }
    MarkLive();
    return m_shader;
}

void GlShaderBase::DestroyGl() {
    if (m_shader) MOJOSHADER_glDeleteShader(m_shader);
    m_shader = nullptr;
}

// ---- queries -------------------------------------------------------------------------------------

constexpr GLuint64 kFlushWaitNs = 1000000;

// Puts a fence behind the GL commands given so far; it signals once the GPU has finished them.
// Issuing again replaces the old fence, so GetData answers for the latest one only.
Result GlQuery::Issue(uint32_t flags) {
    if (!Shared().OnRenderThread()) return Result::kWrongThread;
    if (!Shared().alive) return Result::kDeviceLost;
    if (!(flags & issue::kEnd)) return Result::kOk; // an event has only an end
    if (m_sync) glDeleteSync(m_sync);
    m_sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // A query can be issued many times but needs registering once.
    if (!m_hasGl.load()) MarkLive();
    return m_sync ? Result::kOk : Result::kNotAvailable;
}

Result GlQuery::GetData(void* data, uint32_t size, uint32_t flags) {
    if (!Shared().OnRenderThread()) return Result::kWrongThread;
    if (!Shared().alive) return Result::kDeviceLost;
    if (m_sync) {
        // A flushing poll is the frame's end waiting for the GPU: it sleeps in the driver for up to a
        // millisecond before answering "not yet", so the caller's retry loop does not spin a core that a
        // software rasteriser's threads need.
        const bool flush = flags & getdata::kFlush;
        // Without kFlush the wait is 0 and this only looks at the fence. With it, the flush bit
        // makes sure the fence has been sent to the GPU, since polling one still sitting in the
        // command queue might never see it signal.
        const GLenum state =
            glClientWaitSync(m_sync, flush ? GL_SYNC_FLUSH_COMMANDS_BIT : 0, flush ? kFlushWaitNs : 0);
        if (state == GL_TIMEOUT_EXPIRED) return Result::kNotReady;
        if (state == GL_WAIT_FAILED) return Result::kNotAvailable;
    }
    // Signalled, or never issued (which reads as signalled).
    if (data && size >= 1) *static_cast<uint8_t*>(data) = 1;
    // The fence is kept after it signals, so asking again gives the same answer until the next
    // Issue.
    return Result::kOk;
}

void GlQuery::DestroyGl() {
    if (m_sync) glDeleteSync(m_sync);
    m_sync = nullptr;
}

} // namespace sys::gpu
