/*
 * Implements the graphics driver and device interfaces in plain memory, logs calls as text and
 * lets a named call be made to fail. InstallFakeDrivers sets the entry points, these make a
 * FakeDriver, and its CreateDevice makes a FakeDevice whose textures, surfaces, buffers and
 * queries share one FakeRecorder. The recorder keeps the log, the forced failures and the count of
 * live objects under one mutex, and it lasts until the last object holding it has gone, even after
 * the device. Draws and presents are only logged, while locks, clears and copies work on real
 * bytes that can be read back.
 */
#include "sys/gpu/FakeDevice.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

namespace sys::gpu {

// The mutex guards every field but keepCalls. Objects hold the recorder by shared pointer, so an
// object released after its device can still log its end.
struct FakeRecorder {
    mutable std::mutex mutex;
    std::vector<std::string> calls;
    // The transparent comparison lets a lookup take a string_view without building a string.
    std::map<std::string, Result, std::less<>> failures;
    int queryPolls = 0;
    // One run of numbers serves all kinds, so a first texture tex1 may be followed by a buffer
    // vb2, and a name is not used twice by one recorder.
    uint32_t serial = 0;
    size_t live = 0;
    bool keepCalls = true; // set once, before the device is handed out

    // args is the text of the arguments, or a callable that makes it: it is made only when calls are
    // kept.
    template <class Args> Result Record(const char* name, const Args& args) {
        // The text is made before the lock is taken, so formatting does not hold up other threads.
        std::string line;
        if (keepCalls) {
            if constexpr (std::is_invocable_v<const Args&>)
                line = std::string(name) + "(" + args() + ")";
            else
                line = std::string(name) + "(" + args + ")";
        }
        std::lock_guard<std::mutex> lock(mutex);
        // Logged before the failures are looked up, so a call that is made to fail still shows in
        // the log.
        if (keepCalls) calls.push_back(std::move(line));
        if (failures.empty()) return Result::kOk;
        auto found = failures.find(std::string_view(name));
        return found == failures.end() ? Result::kOk : found->second;
    }
    std::string NewName(const char* kind) {
        std::lock_guard<std::mutex> lock(mutex);
        // Taking a name counts as making an object. The count is lowered again by that object's
        // last Release, so a name must not be taken without an object to go with it.
        ++live;
        return kind + std::to_string(++serial);
    }
};

namespace {

std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // Longer text is cut at 255 characters, which is why lists of values are put together piece by
    // piece and not in one call.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// A base outside the template, so that NameOf can reach the name of any object made here with one
// cast, whatever interface the object implements.
class FakeNamed {
public:
    explicit FakeNamed(std::string name) : m_name(std::move(name)) {}
    virtual ~FakeNamed() = default;
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
};

std::string NameOf(Object* object) {
    if (!object) return "null";
    // A cast across from one base of the object to another, which only dynamic_cast can do. It
    // gives null for an object that was not made by this code.
    FakeNamed* named = dynamic_cast<FakeNamed*>(object);
    return named ? named->Name() : "foreign";
}

// Supplies counting and naming for every interface. The count begins at 1, which is the creator's
// reference, and the object deletes itself when it falls to 0.
template <class I> class FakeObject : public I, public FakeNamed {
public:
    FakeObject(std::shared_ptr<FakeRecorder> recorder, std::string name)
        : FakeNamed(std::move(name)), m_recorder(std::move(recorder)) {}
    uint32_t AddRef() override { return m_refs.fetch_add(1) + 1; }
    uint32_t Release() override {
        // The value from before the subtraction is used, not a second read of m_refs, so exactly
        // one caller sees 0 even when two threads release at once.
        uint32_t left = m_refs.fetch_sub(1) - 1;
        if (left == 0) {
            // Logged while the object still exists, since the text comes from its own name.
            m_recorder->Record("Destroyed", [&] { return Name(); });
            {
                // The lock has to end before the delete: a surface's destructor may release its
                // texture, which takes the same mutex, and the delete may drop the last hold on
                // the recorder that contains the mutex.
                std::lock_guard<std::mutex> lock(m_recorder->mutex);
                --m_recorder->live;
            }
            delete this;
        }
        return left;
    }
    FakeRecorder& Recorder() { return *m_recorder; }
    std::shared_ptr<FakeRecorder> RecorderPtr() const { return m_recorder; }

private:
    std::shared_ptr<FakeRecorder> m_recorder;
    std::atomic<uint32_t> m_refs{1};
};

class FakeTexture : public FakeObject<Texture> {
public:
    FakeTexture(std::shared_ptr<FakeRecorder> recorder, uint32_t width, uint32_t height, uint32_t levels,
                uint32_t use, Format format, Pool pool, uint32_t pitchAlignment = 1)
        : FakeObject(recorder, recorder->NewName("tex")), m_width(width), m_height(height), m_usage(use),
          m_format(format), m_pool(pool), m_pitchAlignment(std::max(1u, pitchAlignment)) {
        // A level's memory is made at its first use: a texture filled by UpdateTexture is never cleared.
        m_levels.resize(levels);
    }
    // Each level halves the size but stops at 1: a 5 by 3 texture has levels of 5 by 3, 2 by 1 and
    // 1 by 1.
    uint32_t LevelWidth(uint32_t level) const { return std::max(1u, m_width >> level); }
    uint32_t LevelHeight(uint32_t level) const { return std::max(1u, m_height >> level); }
    uint32_t RowSize(uint32_t level) const { return RowBytes(m_format, LevelWidth(level)); }
    uint32_t Pitch(uint32_t level) const {
        // Rounds the row up to a multiple of the alignment: 100 bytes at an alignment of 64 become
        // 128. The alignment need not be a power of two, but must not be 0, which the constructor
        // rules out.
        return (RowSize(level) + m_pitchAlignment - 1) / m_pitchAlignment * m_pitchAlignment;
    }
    size_t LevelBytes(uint32_t level) const {
        // Counted in rows of blocks, as a block-compressed format stores several pixel rows in
        // one.
        return size_t(Pitch(level)) * BlockRows(m_format, LevelHeight(level));
    }
    // The level's memory for reading; it may be shared with another texture's level.
    const uint8_t* ReadLevel(uint32_t level) { return Made(level).get(); }
    // The level's memory for writing: a level shared with another texture is copied first.
    uint8_t* Level(uint32_t level) {
        std::shared_ptr<uint8_t[]>& memory = Made(level);
        // A count above one means another texture holds the same bytes, and writing in place would
        // change its contents too. The new memory need not be cleared because the copy fills all
        // of it.
        if (memory.use_count() > 1) {
            auto own = std::make_shared_for_overwrite<uint8_t[]>(LevelBytes(level));
            std::memcpy(own.get(), memory.get(), LevelBytes(level));
            memory = std::move(own);
        }
        return memory.get();
    }
    // Takes source's level when this one is still unmade and both hold their rows with no padding;
    // false otherwise. The memory is shared until either side writes, so an upload from a staging
    // texture released at once copies nothing.
    bool ShareUnmadeLevel(uint32_t level, FakeTexture& source) {
        // The bytes are shared as they lie, so both layouts must agree exactly: same pitch, same
        // size and no padding. A level that already has memory is refused and goes through the row
        // copy.
        if (m_levels[level] || Pitch(level) != RowSize(level) || source.Pitch(level) != Pitch(level) ||
            source.LevelBytes(level) != LevelBytes(level))
            return false;
        m_levels[level] = source.Made(level);
        return true;
    }
    Format GetFormat() const { return m_format; }

    uint32_t GetLevelCount() override { return uint32_t(m_levels.size()); }
    // Not logged, unlike the locks, so creating a surface, which calls this, leaves no extra line.
    Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) override {
        if (level >= m_levels.size() || !desc) return Result::kInvalidCall;
        *desc = {m_format, m_usage, m_pool, LevelWidth(level), LevelHeight(level)};
        return Result::kOk;
    }
    Result GetSurfaceLevel(uint32_t level, Surface** surface) override;
    Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) override {
        // Logged before the arguments are checked, so a refused lock shows in the log too.
        Result r =
            Recorder().Record("LockRect", [&] { return Fmt("%s, %u, 0x%x", Name().c_str(), level, flags); });
        if (Failed(r)) return r;
        if (!locked || level >= m_levels.size()) return Result::kInvalidCall;
        FormatInfo info;
        GetFormatInfo(m_format, &info);
        // Only the rectangle's left and top matter, as they give the start address; negative
        // values are taken as 0.
        const uint32_t left = rect ? uint32_t(std::max(0, rect->left)) : 0;
        const uint32_t top = rect ? uint32_t(std::max(0, rect->top)) : 0;
        if (left >= LevelWidth(level) || top >= LevelHeight(level)) return Result::kInvalidCall;
        uint8_t* memory;
        // A reading lock hands out the level's memory even while it is shared, so nothing may be
        // written through that pointer or the other texture would change as well.
        if (flags & lock::kReadOnly)
            memory = const_cast<uint8_t*>(ReadLevel(level));
        else if (!m_levels[level] && !rect && m_pool == Pool::kSystemMem)
            // A staging level locked whole for writing is the caller's to fill, as a driver hands out
            // memory of no set contents there: it is not cleared first.
            memory = (m_levels[level] = std::make_shared_for_overwrite<uint8_t[]>(LevelBytes(level))).get();
        else
            memory = Level(level);
        locked->pitch = int32_t(Pitch(level));
        // Pixels are turned into blocks first: with 4 by 4 blocks of 8 bytes, left 8 and top 4
        // point one pitch plus 16 bytes into the level.
        locked->bits = memory + size_t(top / info.blockSize) * Pitch(level) +
                       size_t(left / info.blockSize) * info.bytesPerBlock;
        return Result::kOk;
    }
    Result UnlockRect(uint32_t level) override {
        // Nothing has to be copied back, as the lock gave out the level's own memory.
        return Recorder().Record("UnlockRect", [&] { return Fmt("%s, %u", Name().c_str(), level); });
    }

private:
    // The level's memory, made (zero) at its first use.
    std::shared_ptr<uint8_t[]>& Made(uint32_t level) {
        std::shared_ptr<uint8_t[]>& memory = m_levels[level];
        if (!memory) memory = std::make_shared<uint8_t[]>(LevelBytes(level));
        return memory;
    }

    uint32_t m_width, m_height, m_usage;
    Format m_format;
    Pool m_pool;
    uint32_t m_pitchAlignment;
    // Shared between textures after an upload (see ShareUnmadeLevel); null until first used.
    std::vector<std::shared_ptr<uint8_t[]>> m_levels;
};

// Has two forms: one with its own memory, and one that is a view of a texture's level and stores
// no pixels itself.
class FakeSurface : public FakeObject<Surface> {
public:
    FakeSurface(std::shared_ptr<FakeRecorder> recorder, std::string name, uint32_t width, uint32_t height,
                Format format, uint32_t use, Pool pool)
        : FakeObject(std::move(recorder), std::move(name)), m_desc{format, use, pool, width, height},
          m_memory(size_t(RowBytes(format, width)) * BlockRows(format, height), uint8_t(0)) {}
    FakeSurface(std::shared_ptr<FakeRecorder> recorder, FakeTexture* texture, uint32_t level)
        : FakeObject(recorder, recorder->NewName("surf")), m_texture(texture), m_level(level) {
        // The view keeps its texture alive, and the destructor gives this reference back. The
        // caller may thus release the texture first and go on using the surface.
        texture->AddRef();
        texture->GetLevelDesc(level, &m_desc);
    }
    ~FakeSurface() override {
        if (m_texture) m_texture->Release();
    }
    // The memory to write or (write false) only to read: a texture's level shared with another
    // texture is copied before it is written.
    uint8_t* Memory(uint32_t* pitch, bool write) {
        // Asked of the texture each time and not kept, because a level gets new memory when it
        // stops being shared and an old pointer would then show the wrong bytes.
        if (m_texture) {
            *pitch = m_texture->Pitch(m_level);
            return write ? m_texture->Level(m_level) : const_cast<uint8_t*>(m_texture->ReadLevel(m_level));
        }
        *pitch = RowBytes(m_desc.format, m_desc.width);
        return m_memory.data();
    }
    SurfaceDesc GetDesc() override { return m_desc; }
    Result LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) override {
        Result r = Recorder().Record("LockRect", [&] { return Fmt("%s, 0x%x", Name().c_str(), flags); });
        if (Failed(r)) return r;
        if (!locked) return Result::kInvalidCall;
        uint32_t pitch;
        // A lock without the read-only flag counts as a write, so a shared level gets its own copy
        // here.
        uint8_t* memory = Memory(&pitch, !(flags & lock::kReadOnly));
        FormatInfo info;
        GetFormatInfo(m_desc.format, &info);
        const uint32_t left = rect ? uint32_t(std::max(0, rect->left)) : 0;
        const uint32_t top = rect ? uint32_t(std::max(0, rect->top)) : 0;
        if (left >= m_desc.width || top >= m_desc.height) return Result::kInvalidCall;
        locked->pitch = int32_t(pitch);
        locked->bits = memory + size_t(top) * pitch + size_t(left) * info.bytesPerBlock;
        return Result::kOk;
    }
    Result UnlockRect() override {
        return Recorder().Record("UnlockRect", [&] { return Name(); });
    }

private:
    FakeTexture* m_texture = nullptr;
    uint32_t m_level = 0;
    SurfaceDesc m_desc{};
    std::vector<uint8_t> m_memory;
};

Result FakeTexture::GetSurfaceLevel(uint32_t level, Surface** surface) {
    if (!surface) return Result::kInvalidCall;
    *surface = nullptr;
    // The result has been set to null already, so a failure from here on leaves the caller no
    // stale pointer.
    Result r = Recorder().Record("GetSurfaceLevel", [&] { return Fmt("%s, %u", Name().c_str(), level); });
    if (Failed(r)) return r;
    if (level >= m_levels.size()) return Result::kInvalidCall;
    // The surface shares the recorder through the texture's own.
    *surface = new FakeSurface(RecorderPtr(), this, level);
    return Result::kOk;
}

// Vertex and index buffers share this. The memory gets its full size at construction and is not
// resized, so pointers from Lock stay good as long as the buffer lives.
template <class I> class FakeBuffer : public FakeObject<I> {
public:
    FakeBuffer(std::shared_ptr<FakeRecorder> recorder, const char* kind, uint32_t size, Format format)
        : FakeObject<I>(recorder, recorder->NewName(kind)), m_memory(size, uint8_t(0)), m_format(format) {}
    uint32_t GetSize() override { return uint32_t(m_memory.size()); }
    Format IndexFormat() const { return m_format; }
    const std::vector<uint8_t>& Memory() const { return m_memory; }
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override {
        // The base depends on the template parameter, so its members are found only through this.
        Result r = this->Recorder().Record(
            "Lock", [&] { return Fmt("%s, %u, %u, 0x%x", this->Name().c_str(), offset, size, flags); });
        if (Failed(r)) return r;
        // The size is compared with what remains after the offset: the sum of offset 8 and size
        // 0xFFFFFFFF would wrap to 7 in 32 bits and pass a plain test.
        if (!data || offset > m_memory.size() || size > m_memory.size() - offset) return Result::kInvalidCall;
        *data = m_memory.data() + offset;
        return Result::kOk;
    }
    Result Unlock() override {
        return this->Recorder().Record("Unlock", [&] { return this->Name(); });
    }

private:
    std::vector<uint8_t> m_memory;
    Format m_format;
};

class FakeVertexBuffer : public FakeBuffer<VertexBuffer> {
public:
    using FakeBuffer::FakeBuffer;
};
class FakeIndexBuffer : public FakeBuffer<IndexBuffer> {
public:
    using FakeBuffer::FakeBuffer;
    Format GetFormat() override { return IndexFormat(); }
};

class FakeDecl : public FakeObject<VertexDeclaration> {
public:
    using FakeObject::FakeObject;
};
class FakeVertexShader : public FakeObject<VertexShader> {
public:
    using FakeObject::FakeObject;
};
class FakePixelShader : public FakeObject<PixelShader> {
public:
    using FakeObject::FakeObject;
};

// Answers as if the GPU needed time: Issue loads the number of polls to refuse, and GetData counts
// it down.
class FakeQuery : public FakeObject<Query> {
public:
    using FakeObject::FakeObject;
    Result Issue(uint32_t flags) override {
        Result r = Recorder().Record("Issue", [&] { return Fmt("%s, 0x%x", Name().c_str(), flags); });
        if (Failed(r)) return r;
        std::lock_guard<std::mutex> lock(Recorder().mutex);
        // The setting is copied at this moment, so a later SetQueryPolls touches only queries
        // issued after it.
        m_pollsLeft = Recorder().queryPolls;
        return Result::kOk;
    }
    Result GetData(void* data, uint32_t size, uint32_t flags) override {
        Result r = Recorder().Record("GetData", [&] { return Fmt("%s, 0x%x", Name().c_str(), flags); });
        if (Failed(r)) return r;
        // A negative setting keeps the query unready until it is issued again under another one.
        if (m_pollsLeft < 0) return Result::kNotReady;
        // With a setting of 2 the first two polls answer kNotReady and the third succeeds. A query
        // that was not issued starts at 0 and is ready at once.
        if (m_pollsLeft > 0) {
            --m_pollsLeft;
            return Result::kNotReady;
        }
        // Just the first byte is written, whatever the size; the rest of the caller's memory keeps
        // its contents.
        if (data && size >= 1) *static_cast<uint8_t*>(data) = 1;
        return Result::kOk;
    }

private:
    int m_pollsLeft = 0;
};

template <class T> T* As(Object* object) {
    return object ? dynamic_cast<T*>(object) : nullptr;
}

// Null for a null surface or one not made here, and then pitch is left unset, so callers must test
// the pointer before they use the pitch.
uint8_t* SurfaceMemory(Object* surface, uint32_t* pitch, bool write) {
    FakeSurface* s = As<FakeSurface>(surface);
    return s ? s->Memory(pitch, write) : nullptr;
}

// ---- the fake entry points ------------------------------------------------------------------------

std::atomic<FakeControl*> g_control{nullptr};

// Keeps a plain pointer to the control, which therefore has to outlive the driver. The private
// destructor leaves Release as the way to end it.
class FakeDriver : public Driver {
public:
    FakeDriver(bool extended, FakeControl* control) : m_extended(extended), m_control(control) {}
    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override {
        uint32_t left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    bool IsExtended() override { return m_extended; }
    Result CreateDevice(const PresentParams& params, uint32_t behaviourFlags, Device** device) override {
        if (!device) return Result::kInvalidCall;
        *device = nullptr;
        // Noted before the outcome is chosen, so failed attempts can be counted as well.
        m_control->driverCalls.push_back(
            Fmt("CreateDevice(%s, %u, %u, 0x%x, 0x%x)", m_extended ? "ex" : "plain", params.backBufferWidth,
                params.backBufferHeight, params.presentationInterval, behaviourFlags));
        // The extended and the plain driver have separate results, so one can be made to fail
        // while the other works.
        Result r = m_extended ? m_control->createExResult : m_control->createResult;
        if (Failed(r)) return r;
        *device = new FakeDevice(m_extended, params, m_control);
        return Result::kOk;
    }

private:
    ~FakeDriver() override = default;
    std::atomic<uint32_t> m_refs{1};
    bool m_extended;
    FakeControl* m_control;
};

Driver* FakeCreateEx() {
    FakeControl* control = g_control.load();
    if (!control) return nullptr;
    // The attempt is noted even when the extended driver is then reported as absent, which leaves
    // a trace of a caller going on to the plain one.
    control->driverCalls.push_back("CreateDriverEx()");
    return control->extendedAvailable ? new FakeDriver(true, control) : nullptr;
}

Driver* FakeCreate() {
    FakeControl* control = g_control.load();
    if (!control) return nullptr;
    control->driverCalls.push_back("CreateDriver()");
    return new FakeDriver(false, control);
}

const DriverEntryPoints kFakeEntryPoints = {FakeCreateEx, FakeCreate};

} // namespace

void InstallFakeDrivers(FakeControl* control) {
    // Stored before the entry points are set, so that a driver asked for right afterwards finds
    // its control. The control stays the caller's and has to last until it is replaced.
    g_control.store(control);
    SetDriverEntryPoints(control ? &kFakeEntryPoints : nullptr);
}

// ---- the device -----------------------------------------------------------------------------------

FakeDevice::FakeDevice(bool extended, const PresentParams& params, FakeControl* control)
    : m_recorder(std::make_shared<FakeRecorder>()), m_control(control), m_extended(extended) {
    // A size of 0 in either direction falls back to 640 or 480, each on its own.
    const uint32_t width = params.backBufferWidth ? params.backBufferWidth : 640;
    const uint32_t height = params.backBufferHeight ? params.backBufferHeight : 480;
    // Set before the first object is made, as Record reads it without the lock.
    m_recorder->keepCalls = !control || control->recordCalls;
    {
        std::lock_guard<std::mutex> lock(m_recorder->mutex);
        // The back buffer has a fixed name and does not go through NewName, so it is counted by
        // hand. Its last Release lowers the count like any other object's, and would take it below
        // zero without this.
        ++m_recorder->live;
    }
    m_backBuffer = new FakeSurface(m_recorder, "backbuffer", width, height, params.backBufferFormat,
                                   usage::kRenderTarget, Pool::kDefault);
    // The binding adds a second reference beside the one in m_backBuffer, so binding another
    // target does not destroy the back buffer.
    Bind(m_targets[0], m_backBuffer);
    m_viewport = {0, 0, width, height, 0.0f, 1.0f};
    if (m_control) m_control->lastDevice = this;
}

FakeDevice::~FakeDevice() {
    // Each binding holds a reference, so every slot has to be emptied or its object would stay
    // alive. Objects the caller still holds live on after the device.
    for (Object*& slot : m_targets) Bind(slot, nullptr);
    for (Object*& slot : m_textures) Bind(slot, nullptr);
    for (Object*& slot : m_streams) Bind(slot, nullptr);
    Bind(m_depth, nullptr);
    Bind(m_indices, nullptr);
    Bind(m_decl, nullptr);
    Bind(m_vertexShader, nullptr);
    Bind(m_pixelShader, nullptr);
    m_backBuffer->Release();
    // A newer device may have taken this place already, and its entry must stay.
    if (m_control && m_control->lastDevice == this) m_control->lastDevice = nullptr;
}

uint32_t FakeDevice::AddRef() {
    return ++m_refs;
}

uint32_t FakeDevice::Release() {
    // Every release is logged, not just the last one.
    Record("Release", "device");
    uint32_t left = --m_refs;
    if (left == 0) delete this;
    return left;
}

template <class Args> Result FakeDevice::Record(const char* name, const Args& args) {
    return m_recorder->Record(name, args);
}

void FakeDevice::Bind(Object*& slot, Object* object) {
    // The new object is held before the old one is let go: when both are the same and the slot has
    // the only reference, the other order would destroy it first.
    if (object) object->AddRef();
    if (slot) slot->Release();
    slot = object;
}

std::vector<std::string> FakeDevice::Calls() const {
    std::lock_guard<std::mutex> lock(m_recorder->mutex);
    return m_recorder->calls;
}

std::vector<std::string> FakeDevice::TakeCalls() {
    std::lock_guard<std::mutex> lock(m_recorder->mutex);
    std::vector<std::string> calls;
    // Swapping under the lock empties the log in the same step as it is read, so a call from
    // another thread is neither lost nor returned twice.
    calls.swap(m_recorder->calls);
    return calls;
}

size_t FakeDevice::CountCalls(std::string_view name) const {
    std::lock_guard<std::mutex> lock(m_recorder->mutex);
    return size_t(
        std::count_if(m_recorder->calls.begin(), m_recorder->calls.end(), [&](const std::string& call) {
            // The name must be followed by the opening bracket, so counting Present does not take
            // in PresentEx. The size test comes first and keeps the index inside the text.
            return call.size() > name.size() && call.compare(0, name.size(), name) == 0 &&
                   call[name.size()] == '(';
        }));
}

void FakeDevice::FailCall(std::string_view name, Result result) {
    std::lock_guard<std::mutex> lock(m_recorder->mutex);
    // The failure stays in force for every later call of that name until ClearFailures; setting it
    // again replaces the result.
    m_recorder->failures[std::string(name)] = result;
}

void FakeDevice::ClearFailures() {
    std::lock_guard<std::mutex> lock(m_recorder->mutex);
    m_recorder->failures.clear();
}

void FakeDevice::SetQueryPolls(int polls) {
    std::lock_guard<std::mutex> lock(m_recorder->mutex);
    m_recorder->queryPolls = polls;
}

size_t FakeDevice::LiveObjects() const {
    std::lock_guard<std::mutex> lock(m_recorder->mutex);
    // Includes the back buffer, so a fresh device reports 1.
    return m_recorder->live;
}

uint32_t FakeDevice::RenderStateValue(RenderState state) const {
    auto found = m_renderStates.find(uint32_t(state));
    // A state that was not set reads as 0, and no default values are filled in. GetRenderState
    // answers from here too.
    return found == m_renderStates.end() ? 0 : found->second;
}

uint32_t FakeDevice::SamplerStateValue(uint32_t sampler, SamplerState state) const {
    auto found = m_samplerStates.find({sampler, uint32_t(state)});
    return found == m_samplerStates.end() ? 0 : found->second;
}

Texture* FakeDevice::BoundTexture(uint32_t sampler) const {
    // The vertex samplers are stored right behind the pixel samplers: kVertexSampler0 + 1 is found
    // in slot kPixelSamplerCount + 1. No reference is added to the result, unlike in GetTexture.
    const uint32_t slot =
        sampler < kPixelSamplerCount ? sampler : kPixelSamplerCount + (sampler - kVertexSampler0);
    return slot < std::size(m_textures) ? static_cast<Texture*>(m_textures[slot]) : nullptr;
}

Surface* FakeDevice::BoundRenderTarget(uint32_t index) const {
    return index < kMaxRenderTargets ? static_cast<Surface*>(m_targets[index]) : nullptr;
}

const uint8_t* FakeDevice::BackBufferPixels(uint32_t* pitch) const {
    // Asks for reading only. Null cannot come back here, as the device makes the back buffer
    // itself.
    return SurfaceMemory(m_backBuffer, pitch, false);
}

// Creation: the line names the object made (or "failed").
#define QZ_FAKE_CREATE(OUT, NAME, ARGS, MAKE)                                                                \
    do {                                                                                                     \
        if (!(OUT)) return Result::kInvalidCall;                                                             \
        *(OUT) = nullptr;                                                                                    \
        std::lock_guard<std::mutex> failLock(m_recorder->mutex);                                             \
        auto failure = m_recorder->failures.find(std::string_view(NAME));                                    \
        if (failure != m_recorder->failures.end()) {                                                         \
            if (m_recorder->keepCalls)                                                                       \
                m_recorder->calls.push_back(std::string(NAME) + "(" + (ARGS) + ") -> failed");               \
            return failure->second;                                                                          \
        }                                                                                                    \
    } while (0);                                                                                             \
    {                                                                                                        \
        auto* made = MAKE;                                                                                   \
        *(OUT) = made;                                                                                       \
        std::lock_guard<std::mutex> lock(m_recorder->mutex);                                                 \
        if (m_recorder->keepCalls)                                                                           \
            m_recorder->calls.push_back(std::string(NAME) + "(" + (ARGS) + ") -> " + made->Name());          \
    }                                                                                                        \
    return Result::kOk

Result FakeDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t use,
                                 Format format, Pool pool, Texture** texture) {
    // Zero levels means one level here, not a full chain.
    if (levels == 0) levels = 1;
    FormatInfo info;
    // Refused before anything is logged, unlike a failure set by FailCall, which leaves a line
    // ending in failed.
    if (!GetFormatInfo(format, &info) || width == 0 || height == 0) return Result::kInvalidCall;
    // The macro looks for a forced failure and drops the lock before it makes the object, since
    // NewName takes the same mutex. A forced failure thus uses up no number and leaves the live
    // count alone. Only system-memory textures get the staging pitch alignment; other pools have
    // rows without padding.
    QZ_FAKE_CREATE(
        texture, "CreateTexture",
        Fmt("%u, %u, %u, 0x%x, %u, %u", width, height, levels, use, unsigned(format), unsigned(pool)),
        new FakeTexture(m_recorder, width, height, levels, use, format, pool,
                        pool == Pool::kSystemMem ? m_stagingPitchAlignment : 1));
}

// The lockable flag shows only in the log: the surface can be locked either way.
Result FakeDevice::CreateRenderTarget(uint32_t width, uint32_t height, Format format, bool lockable,
                                      Surface** surface) {
    QZ_FAKE_CREATE(surface, "CreateRenderTarget",
                   Fmt("%u, %u, %u, %d", width, height, unsigned(format), lockable),
                   new FakeSurface(m_recorder, m_recorder->NewName("surf"), width, height, format,
                                   usage::kRenderTarget, Pool::kDefault));
}

// The discard flag is logged and has no other effect, and the surface gets plain memory like a
// colour target.
Result FakeDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, bool discard,
                                             Surface** surface) {
    QZ_FAKE_CREATE(surface, "CreateDepthStencilSurface",
                   Fmt("%u, %u, %u, %d", width, height, unsigned(format), discard),
                   new FakeSurface(m_recorder, m_recorder->NewName("surf"), width, height, format,
                                   usage::kDepthStencil, Pool::kDefault));
}

Result FakeDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                               Surface** surface) {
    QZ_FAKE_CREATE(surface, "CreateOffscreenPlainSurface",
                   Fmt("%u, %u, %u, %u", width, height, unsigned(format), unsigned(pool)),
                   new FakeSurface(m_recorder, m_recorder->NewName("surf"), width, height, format, 0, pool));
}

Result FakeDevice::CreateVertexBuffer(uint32_t length, uint32_t use, Pool pool, VertexBuffer** buffer) {
    // The format is a placeholder, as a vertex buffer has no way to report one; index buffers pass
    // theirs on to GetFormat.
    QZ_FAKE_CREATE(buffer, "CreateVertexBuffer", Fmt("%u, 0x%x, %u", length, use, unsigned(pool)),
                   new FakeVertexBuffer(m_recorder, "vb", length, Format::kUnknown));
}

Result FakeDevice::CreateIndexBuffer(uint32_t length, uint32_t use, Format format, Pool pool,
                                     IndexBuffer** buffer) {
    QZ_FAKE_CREATE(buffer, "CreateIndexBuffer",
                   Fmt("%u, 0x%x, %u, %u", length, use, unsigned(format), unsigned(pool)),
                   new FakeIndexBuffer(m_recorder, "ib", length, format));
}

Result FakeDevice::CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** decl) {
    // Counts up to the end mark, a stream of 0xFF, and gives up at 64 so that a list without the
    // mark is not read on and on. A null list counts as 0, and just this number is logged.
    size_t count = 0;
    while (elements && elements[count].stream != 0xFF && count < 64) ++count;
    QZ_FAKE_CREATE(decl, "CreateVertexDeclaration", Fmt("%zu elements", count),
                   new FakeDecl(m_recorder, m_recorder->NewName("decl")));
}

Result FakeDevice::CreateVertexShader(const void* bytecode, size_t size, VertexShader** shader) {
    (void)bytecode;
    // The bytes are not looked at, so any content makes a shader, and only the size can be checked
    // from the log.
    QZ_FAKE_CREATE(shader, "CreateVertexShader", Fmt("%zu bytes", size),
                   new FakeVertexShader(m_recorder, m_recorder->NewName("vs")));
}

Result FakeDevice::CreatePixelShader(const void* bytecode, size_t size, PixelShader** shader) {
    (void)bytecode;
    QZ_FAKE_CREATE(shader, "CreatePixelShader", Fmt("%zu bytes", size),
                   new FakePixelShader(m_recorder, m_recorder->NewName("ps")));
}

Result FakeDevice::CreateQuery(QueryType type, Query** query) {
    QZ_FAKE_CREATE(query, "CreateQuery", Fmt("%u", unsigned(type)),
                   new FakeQuery(m_recorder, m_recorder->NewName("query")));
}

#undef QZ_FAKE_CREATE

Result FakeDevice::UpdateTexture(Texture* source, Texture* destination) {
    Result r = Record("UpdateTexture", [&] { return NameOf(source) + ", " + NameOf(destination); });
    if (Failed(r)) return r;
    FakeTexture* src = As<FakeTexture>(source);
    FakeTexture* dst = As<FakeTexture>(destination);
    if (!src || !dst || src->GetFormat() != dst->GetFormat()) return Result::kInvalidCall;
    // Textures with different level counts are copied as far as both have levels.
    const uint32_t levels = std::min(src->GetLevelCount(), dst->GetLevelCount());
    for (uint32_t level = 0; level < levels; ++level) {
        // Checked level by level during the copy, so a mismatch at level 2 comes after levels 0
        // and 1 have been updated.
        if (src->RowSize(level) != dst->RowSize(level) || src->LevelHeight(level) != dst->LevelHeight(level))
            return Result::kInvalidCall;
        // Works for a level that has no memory yet. A second upload to the same texture goes
        // through the rows below, where asking to write first detaches the destination from the
        // source of the earlier upload.
        if (dst->ShareUnmadeLevel(level, *src)) continue;
        // Row by row: the two pitches may differ.
        uint8_t* to = dst->Level(level);
        const uint8_t* from = src->ReadLevel(level);
        // Only the real row bytes are copied and the padding is skipped: rows of 100 bytes may go
        // from a pitch of 128 to a pitch of 100.
        for (uint32_t row = 0; row < BlockRows(src->GetFormat(), src->LevelHeight(level)); ++row)
            std::memcpy(to + size_t(row) * dst->Pitch(level), from + size_t(row) * src->Pitch(level),
                        src->RowSize(level));
    }
    return Result::kOk;
}

Result FakeDevice::GetBackBuffer(Surface** surface) {
    if (!surface) return Result::kInvalidCall;
    *surface = nullptr;
    Result r = Record("GetBackBuffer", "0");
    if (Failed(r)) return r;
    // The caller gets its own reference and has to release it.
    m_backBuffer->AddRef();
    *surface = m_backBuffer;
    return Result::kOk;
}

Result FakeDevice::SetRenderTarget(uint32_t index, Surface* surface) {
    Result r = Record("SetRenderTarget", [&] { return Fmt("%u, ", index) + NameOf(surface); });
    if (Failed(r)) return r;
    // Target 0 can be replaced but not emptied; Clear depends on this when it reads the target's
    // description without a test.
    if (index >= kMaxRenderTargets || (index == 0 && !surface)) return Result::kInvalidCall;
    Bind(m_targets[index], surface);
    // A new first target resets the viewport to its full size, so a smaller viewport has to be set
    // after the target. The other targets leave it alone.
    if (index == 0) {
        const SurfaceDesc desc = surface->GetDesc();
        m_viewport = {0, 0, desc.width, desc.height, 0.0f, 1.0f};
    }
    return Result::kOk;
}

Result FakeDevice::GetRenderTarget(uint32_t index, Surface** surface) {
    if (!surface) return Result::kInvalidCall;
    *surface = nullptr;
    Result r = Record("GetRenderTarget", [&] { return Fmt("%u", index); });
    if (Failed(r)) return r;
    // An empty slot and an index out of range give the same answer, and the caller's pointer is
    // null by then.
    if (index >= kMaxRenderTargets || !m_targets[index]) return Result::kNotAvailable;
    m_targets[index]->AddRef();
    *surface = static_cast<Surface*>(m_targets[index]);
    return Result::kOk;
}

Result FakeDevice::SetDepthStencilSurface(Surface* surface) {
    Result r = Record("SetDepthStencilSurface", [&] { return NameOf(surface); });
    if (Failed(r)) return r;
    // Null is allowed here and unbinds the depth surface.
    Bind(m_depth, surface);
    return Result::kOk;
}

Result FakeDevice::StretchRect(Surface* source, const Rect* sourceRect, Surface* destination,
                               const Rect* destRect, TextureFilter filter) {
    Result r = Record("StretchRect", [&] {
        return NameOf(source) + ", " + NameOf(destination) + Fmt(", %u", unsigned(filter));
    });
    if (Failed(r)) return r;
    if (!source || !destination) return Result::kInvalidCall;
    const SurfaceDesc s = source->GetDesc(), d = destination->GetDesc();
    uint32_t sp, dp;
    // The destination first: were it to share the source's memory, its copy is made before the
    // source's pointer is taken.
    uint8_t* dm = SurfaceMemory(destination, &dp, true);
    const uint8_t* sm = SurfaceMemory(source, &sp, false);
    FormatInfo info;
    // Formats with blocks larger than one pixel are refused because the loop below copies single
    // pixels.
    if (!sm || !dm || s.format != d.format || !GetFormatInfo(s.format, &info) || info.blockSize != 1)
        return Result::kInvalidCall;
    const Rect sr = sourceRect ? *sourceRect : Rect{0, 0, int32_t(s.width), int32_t(s.height)};
    const Rect dr = destRect ? *destRect : Rect{0, 0, int32_t(d.width), int32_t(d.height)};
    // Empty, mirrored and overhanging rectangles are refused, which also keeps the divisions below
    // from dividing by 0.
    if (sr.left < 0 || sr.top < 0 || sr.right > int32_t(s.width) || sr.bottom > int32_t(s.height) ||
        sr.left >= sr.right || sr.top >= sr.bottom || dr.left < 0 || dr.top < 0 ||
        dr.right > int32_t(d.width) || dr.bottom > int32_t(d.height) || dr.left >= dr.right ||
        dr.top >= dr.bottom)
        return Result::kInvalidCall;
    // Comes after the checks, so bad arguments fail in the same way whether pixels are written or
    // not.
    if (!WritesPixels()) return Result::kOk;
    // Nearest pixel, whatever the filter: enough for checking what went where.
    const uint32_t bpp = info.bytesPerBlock;
    for (int32_t y = dr.top; y < dr.bottom; ++y) {
        // Scales by whole numbers, rounding down: stretching 4 source rows over 8, destination row
        // 5 reads source row 5 * 4 / 8 = 2.
        const int32_t sy = sr.top + (y - dr.top) * (sr.bottom - sr.top) / (dr.bottom - dr.top);
        for (int32_t x = dr.left; x < dr.right; ++x) {
            const int32_t sx = sr.left + (x - dr.left) * (sr.right - sr.left) / (dr.right - dr.left);
            std::memcpy(dm + size_t(y) * dp + size_t(x) * bpp, sm + size_t(sy) * sp + size_t(sx) * bpp, bpp);
        }
    }
    return Result::kOk;
}

Result FakeDevice::GetRenderTargetData(Surface* renderTarget, Surface* destination) {
    Result r =
        Record("GetRenderTargetData", [&] { return NameOf(renderTarget) + ", " + NameOf(destination); });
    if (Failed(r)) return r;
    if (!renderTarget || !destination) return Result::kInvalidCall;
    const SurfaceDesc s = renderTarget->GetDesc(), d = destination->GetDesc();
    uint32_t sp, dp;
    // The destination comes first for the same reason as in StretchRect: asking to write may give
    // it new memory.
    uint8_t* dm = SurfaceMemory(destination, &dp, true);
    const uint8_t* sm = SurfaceMemory(renderTarget, &sp, false);
    // Equal pitches are required because the whole surface is copied in one piece; a destination
    // with padded rows is refused.
    if (!sm || !dm || s.format != d.format || s.width != d.width || s.height != d.height || sp != dp)
        return Result::kInvalidCall;
    std::memcpy(dm, sm, size_t(sp) * BlockRows(s.format, s.height));
    return Result::kOk;
}

Result FakeDevice::BeginScene() {
    Result r = Record("BeginScene", "");
    if (Failed(r)) return r;
    // Scenes do not nest. A call that fails, forced or not, leaves m_inScene as it was.
    if (m_inScene) return Result::kInvalidCall;
    m_inScene = true;
    return Result::kOk;
}

Result FakeDevice::EndScene() {
    Result r = Record("EndScene", "");
    if (Failed(r)) return r;
    // An end without a beginning is refused, though the call is in the log by then.
    if (!m_inScene) return Result::kInvalidCall;
    m_inScene = false;
    return Result::kOk;
}

Result FakeDevice::Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                         uint32_t stencil) {
    Result r = Record("Clear", [&] {
        return Fmt("%u, 0x%x, 0x%08x, %g, %u", rectCount, flags, color, double(z), stencil);
    });
    // Depth and stencil clears end here, as those values are only logged. A forced failure leaves
    // the pixels alone too.
    if (Failed(r) || !(flags & clear::kTarget) || !WritesPixels()) return r;
    // Fills the first target's viewport when it holds 32-bit colour.
    uint32_t pitch;
    uint8_t* memory = SurfaceMemory(m_targets[0], &pitch, true);
    const SurfaceDesc desc = static_cast<Surface*>(m_targets[0])->GetDesc();
    if (!memory || (desc.format != Format::kA8R8G8B8 && desc.format != Format::kX8R8G8B8)) return Result::kOk;
    // The viewport may be larger than the target, since SetViewport does not check it, so the fill
    // is cut to the surface here.
    const uint32_t right = std::min(desc.width, m_viewport.x + m_viewport.width);
    const uint32_t bottom = std::min(desc.height, m_viewport.y + m_viewport.height);
    for (uint32_t y = m_viewport.y; y < bottom; ++y)
        for (uint32_t x = m_viewport.x; x < right; ++x) {
            // No rectangles means the whole viewport. A count with a null list fills nothing.
            bool inside = rectCount == 0;
            for (uint32_t i = 0; i < rectCount && rects; ++i)
                inside = inside || (int32_t(x) >= rects[i].left && int32_t(x) < rects[i].right &&
                                    int32_t(y) >= rects[i].top && int32_t(y) < rects[i].bottom);
            // The colour goes in as one 32-bit word, so on a little-endian machine the bytes lie
            // as blue, green, red, alpha.
            if (inside) std::memcpy(memory + size_t(y) * pitch + size_t(x) * 4, &color, 4);
        }
    return Result::kOk;
}

Result FakeDevice::SetViewport(const Viewport& viewport) {
    Result r = Record("SetViewport", [&] {
        return Fmt("%u, %u, %u, %u, %g, %g", viewport.x, viewport.y, viewport.width, viewport.height,
                   double(viewport.minZ), double(viewport.maxZ));
    });
    if (Failed(r)) return r;
    // Stored as given. It bounds Clear and is what GetViewport returns, until a new first target
    // replaces it.
    m_viewport = viewport;
    return Result::kOk;
}

Result FakeDevice::GetViewport(Viewport* viewport) {
    if (!viewport) return Result::kInvalidCall;
    Result r = Record("GetViewport", "");
    if (Failed(r)) return r;
    *viewport = m_viewport;
    return Result::kOk;
}

Result FakeDevice::SetScissorRect(const Rect& rect) {
    // Only logged: Clear does not take the scissor into account.
    return Record("SetScissorRect",
                  [&] { return Fmt("%d, %d, %d, %d", rect.left, rect.top, rect.right, rect.bottom); });
}

Result FakeDevice::SetRenderState(RenderState state, uint32_t value) {
    Result r = Record("SetRenderState", [&] { return Fmt("%u, %u", unsigned(state), value); });
    // A forced failure keeps the earlier value, so what is read back matches the calls that
    // succeeded.
    if (Failed(r)) return r;
    m_renderStates[uint32_t(state)] = value;
    return Result::kOk;
}

Result FakeDevice::GetRenderState(RenderState state, uint32_t* value) {
    // A null pointer is turned away before the log, so such a call leaves no line.
    if (!value) return Result::kInvalidCall;
    Result r = Record("GetRenderState", [&] { return Fmt("%u", unsigned(state)); });
    if (Failed(r)) return r;
    *value = RenderStateValue(state);
    return Result::kOk;
}

Result FakeDevice::SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) {
    Result r = Record("SetSamplerState", [&] { return Fmt("%u, %u, %u", sampler, unsigned(state), value); });
    if (Failed(r)) return r;
    // Kept per pair of sampler and state, so the same state on two samplers does not mix. The
    // sampler number is not checked.
    m_samplerStates[{sampler, uint32_t(state)}] = value;
    return Result::kOk;
}

Result FakeDevice::GetSamplerState(uint32_t sampler, SamplerState state, uint32_t* value) {
    if (!value) return Result::kInvalidCall;
    Result r = Record("GetSamplerState", [&] { return Fmt("%u, %u", sampler, unsigned(state)); });
    if (Failed(r)) return r;
    *value = SamplerStateValue(sampler, state);
    return Result::kOk;
}

Result FakeDevice::GetTexture(uint32_t sampler, Texture** texture) {
    if (!texture) return Result::kInvalidCall;
    *texture = nullptr;
    Result r = Record("GetTexture", [&] { return Fmt("%u", sampler); });
    if (Failed(r)) return r;
    const bool pixel = sampler < kPixelSamplerCount;
    // Numbers between or beyond the two sampler ranges are refused before BoundTexture turns the
    // number into a slot.
    if (!pixel && (sampler < kVertexSampler0 || sampler >= kVertexSampler0 + kVertexSamplerCount))
        return Result::kInvalidCall;
    *texture = BoundTexture(sampler);
    // The caller owns this reference. An empty sampler is a success with a null texture.
    if (*texture) (*texture)->AddRef();
    return Result::kOk;
}

Result FakeDevice::SetTexture(uint32_t sampler, Texture* texture) {
    Result r = Record("SetTexture", [&] { return Fmt("%u, ", sampler) + NameOf(texture); });
    if (Failed(r)) return r;
    uint32_t slot;
    // Maps both sampler ranges to the one array, in the layout BoundTexture reads. Other numbers
    // fail before Bind, so no slot changes.
    if (sampler < kPixelSamplerCount)
        slot = sampler;
    else if (sampler >= kVertexSampler0 && sampler < kVertexSampler0 + kVertexSamplerCount)
        slot = kPixelSamplerCount + sampler - kVertexSampler0;
    else
        return Result::kInvalidCall;
    Bind(m_textures[slot], texture);
    return Result::kOk;
}

Result FakeDevice::SetVertexDeclaration(VertexDeclaration* decl) {
    Result r = Record("SetVertexDeclaration", [&] { return NameOf(decl); });
    if (Failed(r)) return r;
    Bind(m_decl, decl);
    return Result::kOk;
}

Result FakeDevice::SetVertexShader(VertexShader* shader) {
    Result r = Record("SetVertexShader", [&] { return NameOf(shader); });
    if (Failed(r)) return r;
    Bind(m_vertexShader, shader);
    return Result::kOk;
}

Result FakeDevice::SetPixelShader(PixelShader* shader) {
    Result r = Record("SetPixelShader", [&] { return NameOf(shader); });
    if (Failed(r)) return r;
    Bind(m_pixelShader, shader);
    return Result::kOk;
}

namespace {
template <class T> std::string Values(const T* data, uint32_t count) {
    std::string text;
    for (uint32_t i = 0; data && i < count; ++i) {
        if (!text.empty()) text += ' ';
        if constexpr (std::is_same_v<T, float>)
            text += Fmt("%g", double(data[i]));
        else
            text += std::to_string(data[i]);
    }
    return text;
}
} // namespace

Result FakeDevice::SetVertexShaderConstantF(uint32_t first, const float* data, uint32_t count) {
    // A float register has four components, so one register set at 4 to 1, 0, 0, 1 is logged as 4,
    // 1, 1 0 0 1. The values go to the log and are not stored anywhere else.
    return Record("SetVertexShaderConstantF",
                  [&] { return Fmt("%u, %u, ", first, count) + Values(data, count * 4); });
}
Result FakeDevice::SetVertexShaderConstantI(uint32_t first, const int32_t* data, uint32_t count) {
    return Record("SetVertexShaderConstantI",
                  [&] { return Fmt("%u, %u, ", first, count) + Values(data, count * 4); });
}
Result FakeDevice::SetVertexShaderConstantB(uint32_t first, const int32_t* data, uint32_t count) {
    // Boolean registers hold one value each, so the count is not multiplied by four as it is for
    // floats and integers.
    return Record("SetVertexShaderConstantB",
                  [&] { return Fmt("%u, %u, ", first, count) + Values(data, count); });
}
Result FakeDevice::SetPixelShaderConstantF(uint32_t first, const float* data, uint32_t count) {
    return Record("SetPixelShaderConstantF",
                  [&] { return Fmt("%u, %u, ", first, count) + Values(data, count * 4); });
}
Result FakeDevice::SetPixelShaderConstantI(uint32_t first, const int32_t* data, uint32_t count) {
    return Record("SetPixelShaderConstantI",
                  [&] { return Fmt("%u, %u, ", first, count) + Values(data, count * 4); });
}
Result FakeDevice::SetPixelShaderConstantB(uint32_t first, const int32_t* data, uint32_t count) {
    return Record("SetPixelShaderConstantB",
                  [&] { return Fmt("%u, %u, ", first, count) + Values(data, count); });
}

Result FakeDevice::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) {
    Result r = Record("SetStreamSource",
                      [&] { return Fmt("%u, ", stream) + NameOf(buffer) + Fmt(", %u, %u", offset, stride); });
    if (Failed(r)) return r;
    if (stream >= kMaxStreams) return Result::kInvalidCall;
    // Only the buffer is bound; the offset and stride can be found in the log alone.
    Bind(m_streams[stream], buffer);
    return Result::kOk;
}

Result FakeDevice::SetStreamSourceFreq(uint32_t stream, uint32_t setting) {
    return Record("SetStreamSourceFreq", [&] { return Fmt("%u, 0x%x", stream, setting); });
}

Result FakeDevice::SetIndices(IndexBuffer* buffer) {
    Result r = Record("SetIndices", [&] { return NameOf(buffer); });
    if (Failed(r)) return r;
    Bind(m_indices, buffer);
    return Result::kOk;
}

Result FakeDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
    // Draws touch no pixels and are not checked against the scene or the bindings, so a draw
    // outside a scene succeeds too.
    return Record("DrawPrimitive",
                  [&] { return Fmt("%u, %u, %u", unsigned(type), startVertex, primitiveCount); });
}

Result FakeDevice::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                        uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount) {
    return Record("DrawIndexedPrimitive", [&] {
        // The base vertex is printed as signed because it may be negative.
        return Fmt("%u, %d, %u, %u, %u, %u", unsigned(type), baseVertex, minIndex, vertexCount, startIndex,
                   primitiveCount);
    });
}

Result FakeDevice::Present(SDL_Window* window) {
    // The window is reduced to a word, since its address would differ from run to run and make
    // logs hard to compare.
    return Record("Present", window ? "window" : "null");
}

Result FakeDevice::PresentEx(SDL_Window* window, uint32_t flags) {
    Result r = Record("PresentEx", [&] { return Fmt("%s, 0x%x", window ? "window" : "null", flags); });
    if (Failed(r)) return r;
    // Only an extended device accepts this call; a plain one refuses it after logging it.
    return m_extended ? Result::kOk : Result::kInvalidCall;
}

} // namespace sys::gpu
