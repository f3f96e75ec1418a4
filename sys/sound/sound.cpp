/*
 * Plays the events of a sound project and MP3 streams by mixing them into 16-bit stereo. Load has
 * ParseProject check the project image and then builds one definition per event, from which
 * GetEventBySystemId hands out reusable instances. Started instances and streams are moved on
 * either by the audio device's callback through Mix or, with no device, by Update from the clock,
 * so playback keeps its timing when unheard. What happens on the way is queued and reaches the
 * callbacks in Update. A recursive lock guards the state shared with the audio thread.
 */
#include "sys/sound/sound.h"

#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace sys::sound {

namespace {

// Atomic because a line may be logged on one thread while another replaces the callback.
std::atomic<LogCallback> g_log{nullptr};

// The attribute lets the compiler check the arguments against the format, as it does for printf.
void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogLine(const char* format, ...) {
    // Loaded once, so the pointer tested for null is the same one that is called below.
    LogCallback callback = g_log.load();
    if (!callback) return;
    // A longer message is cut to 511 characters plus the terminator; vsnprintf does not write past
    // the buffer.
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    callback(line);
}

// A bounds-checked little-endian reader over the project image.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // Sticky: after the first read that does not fit, each later read yields zero or an empty
    // string, so a parser can read a whole record and test ok once afterwards.
    bool ok = true;

    bool Need(size_t n) {
        // Since at never exceeds size, the subtraction cannot wrap, whereas at + n could for a
        // huge n.
        if (!ok || n > size - at) ok = false;
        return ok;
    }
    uint32_t U32() {
        if (!Need(4)) return 0;
        // Built byte by byte, so neither the alignment of the data nor the byte order of the
        // machine matters: 01 02 00 00 gives 513.
        uint32_t v = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                     uint32_t(data[at + 3]) << 24;
        at += 4;
        return v;
    }
    uint16_t U16() {
        if (!Need(2)) return 0;
        uint16_t v = uint16_t(data[at] | data[at + 1] << 8);
        at += 2;
        return v;
    }
    uint8_t U8() {
        if (!Need(1)) return 0;
        return data[at++];
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() {
        // The bits are copied as they are, so NaN and infinity can come out; the caller has to
        // check the range.
        uint32_t bits = U32();
        float f;
        memcpy(&f, &bits, 4);
        return f;
    }
    std::string Name() {
        // A name is a 16-bit byte count followed by that many bytes, without a terminator.
        uint16_t n = U16();
        if (!Need(n)) return {};
        std::string s(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return s;
    }
};

// Always returns false, so a failed check can log its reason and leave the parser in one
// statement.
bool RefuseProject(const char* name, const char* what) {
    LogLine("sound: project refused: %s: %s\n", name, what);
    return false;
}

// Volumes in a project may amplify up to 16 times, while those set at run time are clamped to 1.
// The isfinite test rejects infinity and NaN.
bool GoodVolume(float v) {
    return std::isfinite(v) && v >= 0.0f && v <= 16.0f;
}

} // namespace

// An MP3 stream: mpg123 reads the caller's memory through our reader; decoded frames wait in a small
// buffer until the mixer has resampled them to the device rate.
class Stream {
public:
    ~Stream() {
        if (handle) mpg123_delete(handle);
    }
    static ssize_t Read(void* self, void* buffer, size_t bytes) {
        // The handle is opened with the Stream itself as its user pointer, so self is that object.
        Stream* s = static_cast<Stream*>(self);
        // At the end of the data this gives 0 bytes, which mpg123 takes as the end of the file.
        size_t n = std::min(bytes, s->size - s->at);
        if (n) memcpy(buffer, s->data + s->at, n);
        s->at += n;
        return ssize_t(n);
    }
    static off_t Seek(void* self, off_t offset, int whence) {
        Stream* s = static_cast<Stream*>(self);
        off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? off_t(s->at) : off_t(s->size);
        off_t to = base + offset;
        // A position equal to size is allowed, as it is for a file at its end. A refused seek
        // leaves the position unchanged.
        if (to < 0 || size_t(to) > s->size) return -1;
        s->at = size_t(to);
        return to;
    }
    // Decodes one more piece into pcm; false at the end of the data or on an error.
    bool DecodeMore() {
        if (!handle || done) return false;
        unsigned char piece[8192];
        size_t got = 0;
        int r = mpg123_read(handle, piece, sizeof piece, &got);
        // mpg123 reports the format before it delivers samples in it. Nothing may have been
        // decoded in this call, yet the function still returns true because done is unset, and the
        // caller simply asks again.
        if (r == MPG123_NEW_FORMAT) {
            long rateNow = 0;
            int channelsNow = 0, encoding = 0;
            mpg123_getformat(handle, &rateNow, &channelsNow, &encoding);
            if (rateNow > 0) rate = uint32_t(rateNow);
            if (channelsNow == 1 || channelsNow == 2) channels = channelsNow;
        } else if (r != MPG123_OK) {
            // The normal end of the data and real errors are treated alike: nothing more is
            // decoded. Bytes that came with this last call are still appended below.
            done = true;
        }
        const size_t samples = got / 2;
        const size_t old = pcm.size();
        // Only whole frames are kept, so the interleaving stays in step: 7 samples in stereo add
        // 6, since 7 % 2 is 1.
        pcm.resize(old + samples - samples % size_t(channels));
        memcpy(pcm.data() + old, piece, (pcm.size() - old) * 2);
        return got > 0 || !done;
    }

    // Not owned: the decoder reads straight from the caller's memory, which must stay valid until
    // the stream is released.
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    mpg123_handle* handle = nullptr;
    uint32_t lengthMs = 0;
    uint32_t rate = 44100;
    int channels = 2;
    bool playing = false;
    // Set when the decoder has nothing more to give; frames already in pcm can still be played
    // after that.
    bool done = false;
    std::vector<int16_t> pcm; // decoded frames not yet passed, interleaved
    uint64_t cursor = 0;      // within pcm, source frames in 32.32
};

void SetLogCallback(LogCallback callback) {
    g_log.store(callback);
}

// Reads the image in file order into a local project and moves it to *out only when everything has
// passed, so after a refusal *out is an empty project. A null name falls back to the standard
// project file name in the log.
bool ParseProject(const uint8_t* data, size_t size, ProjectDef* out, const char* name) {
    *out = ProjectDef{};
    if (!name) name = kProjectFile;
    auto Refuse = [name](const char* what) { return RefuseProject(name, what); };
    if (!data) return Refuse("no data");
    Reader r{data, size};
    if (r.U32() != kProjectMagic || !r.ok) return Refuse("not a project");
    if (r.U32() != kProjectVersion) return Refuse("unknown version");
    uint32_t categories = r.U32(), groups = r.U32(), events = r.U32();
    if (!r.ok) return Refuse("truncated header");
    // Every record takes at least 6 bytes, so counts beyond the bytes left are lies.
    if (categories == 0 || categories > size / 6 || groups > size / 6 || events > size / 6)
        return Refuse("counts out of range");
    ProjectDef p;
    p.categories.resize(categories);
    for (uint32_t i = 0; i < categories; ++i) {
        CategoryDef& c = p.categories[i];
        c.name = r.Name();
        c.parent = r.I32();
        c.volume = r.F32();
        if (!r.ok) return Refuse("truncated category");
        // The first category must be the root, called master, and each later one must name a
        // parent with a smaller index. That rules out cycles and lets the effective volumes be
        // computed in one forward pass.
        if (i == 0 ? (c.name != "master" || c.parent != -1) : (c.parent < 0 || uint32_t(c.parent) >= i))
            return Refuse("category tree");
        if (!GoodVolume(c.volume)) return Refuse("category volume");
    }
    p.groups.resize(groups);
    for (uint32_t i = 0; i < groups; ++i) {
        GroupDef& g = p.groups[i];
        g.name = r.Name();
        g.parent = r.I32();
        if (!r.ok) return Refuse("truncated group");
        // Unlike categories, groups may have several roots, each with parent -1; other parents
        // must come earlier in the list.
        if (g.parent < -1 || g.parent >= int32_t(i)) return Refuse("group tree");
    }
    if (events && !groups) return Refuse("events without groups");
    p.events.resize(events);
    for (uint32_t i = 0; i < events; ++i) {
        EventDef& e = p.events[i];
        e.name = r.Name();
        e.group = r.I32();
        e.category = r.I32();
        e.flags = r.U8();
        e.volume = r.F32();
        e.maxInstances = r.U32();
        uint32_t syncs = r.U32();
        if (!r.ok) return Refuse("truncated event");
        if (e.group < 0 || uint32_t(e.group) >= groups || e.category < 0 ||
            uint32_t(e.category) >= categories)
            return Refuse("event group or category");
        // Unknown flag bits are refused. At least one instance is required because stealing takes
        // the first instance as its starting candidate.
        if ((e.flags & ~(kEventFlag_Loop | kEventFlag_3D)) || !GoodVolume(e.volume) || e.maxInstances == 0 ||
            e.maxInstances > 256)
            return Refuse("event fields");
        // Checked before the resize, so a false count cannot cause a large allocation: with 40
        // bytes left, at most 10 points of 4 bytes pass.
        if (syncs > (size - r.at) / 4) return Refuse("sync points");
        e.syncPointsMs.resize(syncs);
        for (uint32_t& s : e.syncPointsMs) s = r.U32();
        e.channels = r.U16();
        e.rate = r.U32();
        uint32_t frames = r.U32();
        if (!r.ok) return Refuse("truncated sound");
        if ((e.channels != 1 && e.channels != 2) || e.rate < 1000 || e.rate > 192000)
            return Refuse("sound format");
        // Computed in 64 bits because a 32-bit frame count times 4 bytes per stereo frame can
        // exceed 32 bits.
        uint64_t bytes = uint64_t(frames) * e.channels * 2;
        if (bytes > size - r.at) return Refuse("sound data");
        e.samples.resize(size_t(frames) * e.channels);
        // Each sample goes through the reader, which turns its little-endian bytes into the
        // machine's own order.
        for (int16_t& s : e.samples) s = static_cast<int16_t>(r.U16());
    }
    if (!r.ok) return Refuse("truncated");
    *out = std::move(p);
    return true;
}

// ---- events ----------------------------------------------------------------------------------

Result Event::Start() {
    // An event fetched for information only has no playback of its own and cannot be started.
    if (IsInfo()) return kErr_InvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_system->m_lock);
    EventSystem& s = *m_system;
    // Starting an event that already plays restarts it from the beginning. StopLocked takes it off
    // the list first, so it is not listed twice, and no Finished callback is queued for the
    // interrupted run.
    if (m_playing) s.StopLocked(this);
    m_playing = true;
    // Start clears a pause, so a caller who wants the event to begin paused has to call SetPaused
    // after Start.
    m_paused = false;
    m_cursor = 0;
    m_total = 0;
    m_syncLoop = 0;
    m_nextSync = 0;
    // A growing number that lets GetEventBySystemId find the instance started longest ago.
    m_startOrder = ++s.m_startSeq;
    // Instances beyond the voice limit still play, but silently, until StopLocked passes them a
    // voice. With 2 voices and 2 voiced instances playing, a third starts silent.
    int voiced = 0;
    for (Event* e : s.m_playing) voiced += e->m_voiced ? 1 : 0;
    m_voiced = voiced < s.m_voices;
    s.m_playing.push_back(this);
    const EventDef& def = s.m_defs[size_t(m_id)].def;
    // Queued only when a callback is set, so SetCallback has to come before Start for the caller
    // to get it. Its parameter is the time of the first sync point in milliseconds.
    if (!def.syncPointsMs.empty()) s.QueueLocked(this, kCallback_SoundDefInfo, def.syncPointsMs[0]);
    return kOk;
}

// The argument is ignored and the stop takes effect at once. Finished is queued only if the event
// was playing, and arrives with the next Update.
Result Event::Stop(bool) {
    if (IsInfo()) return kErr_InvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_system->m_lock);
    if (m_playing) {
        m_system->StopLocked(this);
        m_system->QueueLocked(this, kCallback_Finished, 0);
    }
    return kOk;
}

Result Event::GetState(uint32_t* state) const {
    std::lock_guard<std::recursive_mutex> lock(m_system->m_lock);
    // Sample data is always resident, so an event is ready as soon as it is fetched.
    *state = kEventState_Ready | (m_playing ? kEventState_Playing : 0);
    return kOk;
}

// A value that is not finite is refused and leaves the old volume; others are clamped to 0..1. The
// gain is worked out anew for each mixed piece, so a playing event follows the change at the next
// one.
Result Event::SetVolume(float volume) {
    if (!std::isfinite(volume)) return kErr_InvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_system->m_lock);
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    return kOk;
}

float Event::Volume() const {
    std::lock_guard<std::recursive_mutex> lock(m_system->m_lock);
    return m_volume;
}

// A paused instance stays in the playing list and keeps its voice; only its position stands still.
// GetState therefore still reports it as playing.
Result Event::SetPaused(bool paused) {
    std::lock_guard<std::recursive_mutex> lock(m_system->m_lock);
    m_paused = paused;
    return kOk;
}

Result Event::GetPaused(bool* paused) const {
    std::lock_guard<std::recursive_mutex> lock(m_system->m_lock);
    *paused = m_paused;
    return kOk;
}

// A null vector sets its three values to zero instead of leaving the old ones.
Result Event::Set3DAttributes(const float position[3], const float velocity[3], const float orientation[3]) {
    std::lock_guard<std::recursive_mutex> lock(m_system->m_lock);
    // Kept for callers that read them back; the listener stays at the origin and nothing pans.
    for (int i = 0; i < 3; ++i) {
        m_attrs[i] = position ? position[i] : 0.0f;
        m_attrs[3 + i] = velocity ? velocity[i] : 0.0f;
        m_attrs[6 + i] = orientation ? orientation[i] : 0.0f;
    }
    return kOk;
}

void Event::Get3DAttributes(float position[3], float velocity[3], float orientation[3]) const {
    std::lock_guard<std::recursive_mutex> lock(m_system->m_lock);
    for (int i = 0; i < 3; ++i) {
        position[i] = m_attrs[i];
        velocity[i] = m_attrs[3 + i];
        orientation[i] = m_attrs[6 + i];
    }
}

// Applies to notifications queued from now on; those already waiting keep the callback they were
// queued with.
Result Event::SetCallback(EventCallback callback, void* userData) {
    std::lock_guard<std::recursive_mutex> lock(m_system->m_lock);
    m_callback = callback;
    m_userData = userData;
    return kOk;
}

int Event::Category() const {
    return m_system->m_defs[size_t(m_id)].def.category;
}

int Event::Group() const {
    return m_system->m_defs[size_t(m_id)].def.group;
}

// The pointer refers to the loaded project and is valid until that project is replaced or
// released.
const char* Event::Name() const {
    return m_system->m_defs[size_t(m_id)].def.name.c_str();
}

size_t Event::MemoryUsed() const {
    return m_system->m_defs[size_t(m_id)].def.samples.size() * 2 + sizeof(Event);
}

// ---- the system ------------------------------------------------------------------------------

EventSystem::EventSystem() = default;

EventSystem::~EventSystem() {
    Release();
}

int EventSystem::NumDrivers() {
    // SDL counts these starts, so the matching quit below does not shut down audio that is already
    // running elsewhere in the process.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    int n = SDL_GetNumAudioDevices(0);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // Drivers that cannot list devices (dummy, disk) still open the default one.
    return n < 1 ? 1 : n;
}

// Begins with Release, which drops a loaded project and the streams, so Init must come before
// Load. It returns true even when no device opens, because playback then goes on silently by the
// clock.
bool EventSystem::Init(int voices, Output output, int deviceRate) {
    Release();
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_voices = std::max(voices, 0);
        m_rate = deviceRate > 0 ? deviceRate : 48000;
        m_output = output;
        m_lastCounter = int64_t(SDL_GetPerformanceCounter());
    }
    // Outside the locked block on purpose, as OpenDevice must not be entered with the lock held.
    if (output == kOutput_Device) OpenDevice();
    return true;
}

namespace {
// A frame is two 16-bit samples, or 4 bytes, so a buffer of 4096 bytes asks Mix for 1024 frames.
void AudioCallback(void* user, Uint8* stream, int len) {
    static_cast<EventSystem*>(user)->Mix(reinterpret_cast<int16_t*>(stream), len / 4);
}
} // namespace

// SDL takes its device lock around every call of the audio callback, and the callback takes ours:
// SDL is called here without our lock held, so the two are only ever taken in that order.
void EventSystem::OpenDevice() {
    auto silent = [this](const char* what) {
        // Each caller invokes this before it shuts the subsystem down, so SDL_GetError still
        // describes the failure.
        LogLine("sound: %s (%s), playing silent\n", what, SDL_GetError());
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_output = kOutput_None;
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        silent("no audio");
        return;
    }
    m_sdlStarted = true;
    SDL_AudioSpec want{}, have{};
    want.freq = m_rate; // written on this thread only
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = AudioCallback;
    want.userdata = this;
    // The device opens paused: the callback does not run before the rate below is in place.
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device) {
        silent("no audio device");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_sdlStarted = false;
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // Only the frequency may differ from what was asked; SDL converts the rest. Mixing derives
        // its step from m_rate, so the real rate has to be stored before the device is unpaused.
        m_rate = have.freq;
    }
    m_device = device;
    SDL_PauseAudioDevice(device, 0);
}

void EventSystem::CloseDevice() {
    // Returns once the callback has ended for good; our lock must not be held here.
    if (m_device) SDL_CloseAudioDevice(m_device);
    m_device = 0;
    // The flag pairs each quit with one successful start, so a second CloseDevice does nothing.
    if (m_sdlStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_sdlStarted = false;
}

void EventSystem::Release() {
    // The device closes first so that its callback no longer runs.
    CloseDevice();
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The playing list and the queue hold plain pointers into the instances owned by m_defs, so
    // they are emptied together with it. Event and Stream pointers held by callers are invalid
    // afterwards.
    m_playing.clear();
    m_pending.clear();
    m_defs.clear();
    m_streams.clear();
    m_categories.clear();
    m_effectiveCategory.clear();
    m_groups.clear();
}

bool EventSystem::Load(const uint8_t* data, size_t size, const char* name) {
    ProjectDef project;
    // Parsing happens before the lock is taken, so it does not hold up the audio thread, and a
    // refused project leaves the loaded one untouched.
    if (!ParseProject(data, size, &project, name)) return false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Whatever was playing ends here without a callback, and event pointers from the previous
    // project become invalid. Streams are not affected.
    m_playing.clear();
    m_pending.clear();
    m_defs.clear();
    m_categories = std::move(project.categories);
    m_groups = std::move(project.groups);
    m_defs.resize(project.events.size());
    for (size_t i = 0; i < m_defs.size(); ++i) {
        m_defs[i].def = std::move(project.events[i]);
        // Each definition has one information event besides its instances. Events refer to their
        // definition by index, which is why m_id must match the position in m_defs.
        m_defs[i].info = std::make_unique<Event>();
        m_defs[i].info->m_system = this;
        m_defs[i].info->m_id = int(i);
    }
    RecomputeCategoriesLocked();
    return true;
}

int EventSystem::NumEvents() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return int(m_defs.size());
}

// Finds an instance in three steps: one that is not playing, else a new one while below the
// event's limit, else the oldest playing one. The instance comes back unstarted, and its volume
// and callback are those of its last use.
Result EventSystem::GetEventBySystemId(int id, uint32_t mode, Event** out) {
    *out = nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_defs.empty()) return kErr_NoProject;
    if (id < 0 || size_t(id) >= m_defs.size()) return kErr_InvalidParam;
    Def& d = m_defs[size_t(id)];
    if (mode == kMode_Info) {
        *out = d.info.get();
        return kOk;
    }
    for (auto& e : d.instances) {
        // An instance counts as free until it is started, so two calls without a Start in between
        // can return the same one.
        if (!e->m_playing) {
            *out = e.get();
            return kOk;
        }
    }
    if (d.instances.size() < d.def.maxInstances) {
        d.instances.push_back(std::make_unique<Event>());
        Event* e = d.instances.back().get();
        e->m_system = this;
        e->m_id = id;
        e->m_instance = int(d.instances.size() - 1);
        *out = e;
        return kOk;
    }
    // At the limit the oldest instance is stolen: it stops now and says so at the next update.
    Event* oldest = d.instances[0].get();
    for (auto& e : d.instances)
        if (e->m_startOrder < oldest->m_startOrder) oldest = e.get();
    // Queued before the caller can give the instance a new callback, so the notice goes to the
    // owner who lost it. With a limit of 2 and start orders 5 and 7, the instance with 5 is taken.
    QueueLocked(oldest, kCallback_Stolen, 0);
    StopLocked(oldest);
    *out = oldest;
    return kOk;
}

void EventSystem::QueueLocked(Event* event, int type, uint32_t param) {
    // The callback and its user data are taken now: the instance may be reused before delivery.
    if (event->m_callback) m_pending.push_back({event, type, param, event->m_callback, event->m_userData});
}

// Ends playback without notifying anyone; each caller queues what fits its case. The lock must be
// held.
void EventSystem::StopLocked(Event* event) {
    event->m_playing = false;
    event->m_paused = false;
    auto it = std::find(m_playing.begin(), m_playing.end(), event);
    if (it != m_playing.end()) m_playing.erase(it);
    // A silent instance takes the voice that has just come free.
    if (event->m_voiced) {
        event->m_voiced = false;
        // The list is in start order, so the voice goes to the silent instance that started first.
        // The stopped event has already been removed and cannot get its own voice back.
        for (Event* e : m_playing) {
            if (!e->m_voiced) {
                e->m_voiced = true;
                break;
            }
        }
    }
}

// Has to be called regularly: it is the only place where callbacks are delivered, and with no
// device it also moves playback on.
void EventSystem::Update() {
    std::vector<Pending> pending;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_output == kOutput_None) {
            // No device: playback advances with the clock, unheard.
            int64_t now = int64_t(SDL_GetPerformanceCounter());
            int64_t ticks = now - m_lastCounter;
            int64_t freq = int64_t(SDL_GetPerformanceFrequency());
            int64_t frames = freq > 0 ? ticks * m_rate / freq : 0;
            if (frames > 0) {
                // One call advances at most a second. The counter below moves only by the frames
                // played, so the rest of a long gap is left for the following calls.
                if (frames > m_rate) frames = m_rate;
                AdvanceLocked(int(frames), nullptr);
                AdvanceStreamsLocked(int(frames), nullptr);
                // Adding the time of whole frames keeps the remainder for later. At 48000 Hz and
                // 1000000 ticks a second, 16667 ticks give 800 frames and move the counter by
                // 16666, leaving one tick.
                m_lastCounter += frames * freq / m_rate;
            } else if (ticks < 0) {
                // The counter went backwards, so counting starts afresh from now. When less than
                // one frame has passed, the counter is left alone and the time adds up.
                m_lastCounter = now;
            }
        }
        // Swapped out and called after the lock is released, so a slow callback does not block the
        // audio thread. Anything a callback causes to be queued waits for the next Update.
        pending.swap(m_pending);
    }
    for (const Pending& p : pending) p.callback(p.event, p.type, p.param, p.userData);
}

int EventSystem::NumCategories() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return int(m_categories.size());
}

int EventSystem::CategoryIndex(const char* name) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (size_t i = 0; i < m_categories.size(); ++i)
        if (m_categories[i].name == name) return int(i);
    return -1;
}

int EventSystem::CategoryParent(int index) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (index < 0 || size_t(index) >= m_categories.size()) return -1;
    return m_categories[size_t(index)].parent;
}

const char* EventSystem::CategoryName(int index) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (index < 0 || size_t(index) >= m_categories.size()) return nullptr;
    return m_categories[size_t(index)].name.c_str();
}

// Refuses an unknown index or a value that is not finite, and clamps others to 0..1. Recomputing
// the whole tree carries the change to all categories below this one.
bool EventSystem::SetCategoryVolume(int index, float volume) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (index < 0 || size_t(index) >= m_categories.size() || !std::isfinite(volume)) return false;
    m_categories[size_t(index)].volume = std::clamp(volume, 0.0f, 1.0f);
    RecomputeCategoriesLocked();
    return true;
}

float EventSystem::CategoryVolume(int index) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (index < 0 || size_t(index) >= m_categories.size()) return 0.0f;
    return m_categories[size_t(index)].volume;
}

void EventSystem::RecomputeCategoriesLocked() {
    // Parents come before their children, so one pass multiplies down the tree.
    m_effectiveCategory.resize(m_categories.size());
    for (size_t i = 0; i < m_categories.size(); ++i) {
        int p = m_categories[i].parent;
        // With master at 0.5 and a child at 0.5, the child's sounds get 0.25.
        m_effectiveCategory[i] = m_categories[i].volume * (p >= 0 ? m_effectiveCategory[size_t(p)] : 1.0f);
    }
}

int EventSystem::NumGroups() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return int(m_groups.size());
}

int EventSystem::GroupParent(int index) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (index < 0 || size_t(index) >= m_groups.size()) return -1;
    return m_groups[size_t(index)].parent;
}

const char* EventSystem::GroupName(int index) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (index < 0 || size_t(index) >= m_groups.size()) return nullptr;
    return m_groups[size_t(index)].name.c_str();
}

// Does not invalidate the event: its samples and the instance itself stay usable.
void EventSystem::FreeEventData(int, Event* event) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The data stays in memory (it is small and reloads would cost more); the request is counted.
    if (event) ++m_freed;
}

size_t EventSystem::MemoryUsed() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return sizeof(*this) + m_accum.capacity() * sizeof(int32_t) + m_playing.capacity() * sizeof(Event*) +
           m_pending.capacity() * sizeof(Pending);
}

size_t EventSystem::ProjectMemory() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    size_t total = 0;
    // The extra one stands for the information event each definition owns. Samples take 2 bytes
    // each and are shared by the instances.
    for (const Def& d : m_defs) total += d.def.samples.size() * 2 + (d.instances.size() + 1) * sizeof(Event);
    return total;
}

size_t EventSystem::GroupMemory(int group) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    size_t total = 0;
    for (const Def& d : m_defs)
        if (d.def.group == group)
            total += d.def.samples.size() * 2 + (d.instances.size() + 1) * sizeof(Event);
    return total;
}

int EventSystem::PlayingCount() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return int(m_playing.size());
}

// Runs on the audio thread when a device is open. Sources are summed in 32 bits with 8 fraction
// bits and brought back to 16 bits only at the end, so two samples of 30000 at full volume clip to
// 32767 instead of wrapping.
void EventSystem::Mix(int16_t* out, int frames) {
    if (frames <= 0) return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_accum.assign(size_t(frames) * 2, 0);
    AdvanceLocked(frames, m_accum.data());
    AdvanceStreamsLocked(frames, m_accum.data());
    for (size_t i = 0; i < size_t(frames) * 2; ++i)
        out[i] = static_cast<int16_t>(std::clamp(m_accum[i] >> 8, -32768, 32767));
}

// Advances every playing instance by `frames` device frames; voiced ones add into accum (24.8).
void EventSystem::AdvanceLocked(int frames, int32_t* accum) {
    // The index moves on only when the instance stays in the list; removal shifts the next one
    // into the same place. A null accum advances the timing without producing sound.
    for (size_t n = 0; n < m_playing.size();) {
        Event* e = m_playing[n];
        if (e->m_paused) {
            ++n;
            continue;
        }
        const EventDef& def = m_defs[size_t(e->m_id)].def;
        // Counted in frames, not samples: 88200 stereo samples are 44100 frames.
        const uint64_t length = def.samples.size() / def.channels;
        const bool loop = (def.flags & kEventFlag_Loop) != 0;
        // Source frames per device frame in 32.32 fixed point: a 24000 Hz sound on a 48000 Hz
        // device moves by one half, or 1 << 31.
        const uint64_t step = (uint64_t(def.rate) << 32) / uint64_t(m_rate);
        // 256 is full volume. An event at 0.5 in a category at 0.5 gets 64, so a sample of 10000
        // adds 640000, which Mix shifts down to 2500.
        const int32_t gain = int32_t(
            std::lround(e->m_volume * def.volume * m_effectiveCategory[size_t(def.category)] * 256.0f));
        // An event without samples ends at its first unpaused piece and still reports Finished.
        bool ended = length == 0;
        uint64_t cursor = e->m_cursor;
        if (!ended && accum && e->m_voiced && gain > 0) {
            const int16_t* s = def.samples.data();
            const bool stereo = def.channels == 2;
            int f = 0;
            // The fraction has to be zero as well: after a change of device rate the cursor could
            // stand between two frames, and copying would then drop that part.
            if (step == (uint64_t(1) << 32) && (cursor & 0xFFFFFFFFu) == 0) {
                // At the device rate: whole stretches up to the end or the loop point, no interpolation.
                uint64_t i = cursor >> 32;
                while (f < frames) {
                    if (i >= length) {
                        if (!loop) break;
                        i = 0;
                    }
                    // Copies up to the end of the piece or of the sound, whichever comes first; a
                    // loop then goes round again from frame 0.
                    const int n = int(std::min<uint64_t>(uint64_t(frames - f), length - i));
                    int32_t* a = accum + 2 * f;
                    if (stereo) {
                        const int16_t* p = s + 2 * i;
                        for (int k = 0; k < 2 * n; ++k) a[k] += p[k] * gain;
                    } else {
                        const int16_t* p = s + i;
                        for (int k = 0; k < n; ++k) {
                            a[2 * k] += p[k] * gain;
                            a[2 * k + 1] += p[k] * gain;
                        }
                    }
                    f += n;
                    i += uint64_t(n);
                }
                cursor = i << 32;
                if (f < frames) cursor += step * uint64_t(frames - f); // past the end: it ends below
                // Marks the piece as done, so the interpolating loop below does nothing.
                f = frames;
            }
            for (; f < frames; ++f) {
                uint64_t i = cursor >> 32;
                if (i >= length) {
                    if (!loop) break;
                    cursor -= length << 32;
                    i = cursor >> 32;
                }
                // The frame to blend towards: the next one, or at the very end the first one for a
                // loop, and the same frame again for a single play.
                uint64_t j = i + 1 < length ? i + 1 : (loop ? 0 : i);
                int32_t frac = int32_t((cursor >> 16) & 0xFFFF);
                int32_t l0 = s[i * def.channels], l1 = s[j * def.channels];
                // The product needs 64 bits: a difference of 65535 times a fraction of 65535 does
                // not fit in 32.
                int32_t l = l0 + int32_t((int64_t(l1 - l0) * frac) >> 16);
                int32_t r = l;
                if (stereo) {
                    int32_t r0 = s[i * 2 + 1], r1 = s[j * 2 + 1];
                    r = r0 + int32_t((int64_t(r1 - r0) * frac) >> 16);
                }
                accum[f * 2] += l * gain;
                accum[f * 2 + 1] += r * gain;
                cursor += step;
            }
        } else {
            // Unheard instances move just as far as heard ones, so they end on time and join at
            // the right place when they get a voice.
            cursor += step * uint64_t(frames);
        }
        // Sync points passed in this piece; a looping sound meets them again each time round.
        e->m_total += step * uint64_t(frames);
        if (!def.syncPointsMs.empty() && length) {
            const uint64_t reached = e->m_total >> 32;
            const size_t count = def.syncPointsMs.size();
            // The bound ends the search for a looping sound whose sync points all lie beyond its
            // length; without it the list would be walked round forever.
            for (int guard = 0; guard < 1024; ++guard) {
                if (e->m_nextSync >= count) {
                    if (!loop) break;
                    e->m_nextSync = 0;
                    ++e->m_syncLoop;
                }
                // Milliseconds to source frames: 500 ms at 44100 Hz is frame 22050. In the second
                // round of a 44100-frame loop the same point is due at 66150.
                uint64_t at = uint64_t(def.syncPointsMs[e->m_nextSync]) * def.rate / 1000;
                if (at >= length) {
                    ++e->m_nextSync;
                    continue;
                }
                // Points are taken in list order, so the first one not yet reached also holds back
                // those after it.
                if (e->m_syncLoop * length + at > reached) break;
                QueueLocked(e, kCallback_SyncPoint, e->m_nextSync);
                ++e->m_nextSync;
            }
        }
        if (loop && length) {
            // A silent loop, or a long piece, may have gone past the end several times, hence the
            // remainder: frame 2300 of a 1000-frame sound becomes 300, and the fraction is kept.
            cursor = (((cursor >> 32) % length) << 32) | (cursor & 0xFFFFFFFFu);
        } else if ((cursor >> 32) >= length) {
            ended = true;
        }
        e->m_cursor = cursor;
        if (ended) {
            StopLocked(e);
            // Queued after the sync points of the same piece, so the callback sees them before
            // Finished.
            QueueLocked(e, kCallback_Finished, 0);
            continue; // StopLocked removed it from the list
        }
        ++n;
    }
}

// ---- streams ---------------------------------------------------------------------------------

Stream* EventSystem::CreateStream(const uint8_t* data, size_t size) {
    // mpg123's global set-up runs once per process, however many systems or threads create
    // streams.
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    auto stream = std::make_unique<Stream>();
    stream->data = data;
    stream->size = data ? size : 0;
    int err = 0;
    // With null or empty data no handle is made. The stream is still created and returned, but it
    // has length 0 and PlayStream does not set it playing.
    mpg123_handle* h = stream->size ? mpg123_new(nullptr, &err) : nullptr;
    if (h) {
        mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Every rate, 16-bit only: the mixer takes what the file has and resamples it.
        mpg123_format_none(h);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        // The handle keeps the Stream's address. That stays the same when the unique_ptr moves
        // into the list, as only the pointer moves. No clean-up function is given because the
        // handle does not own the Stream.
        if (mpg123_replace_reader_handle(h, &Stream::Read, &Stream::Seek, nullptr) != MPG123_OK ||
            mpg123_open_handle(h, stream.get()) != MPG123_OK) {
            mpg123_delete(h);
            h = nullptr;
        }
    }
    stream->handle = h;
    if (h) {
        // Goes through the whole file so that mpg123_length below is exact and not an estimate;
        // this uses the Seek function to return to the start.
        mpg123_scan(h);
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(h, &rate, &channels, &encoding) == MPG123_OK && rate > 0) {
            stream->rate = uint32_t(rate);
            if (channels == 1 || channels == 2) stream->channels = channels;
            off_t samples = mpg123_length(h);
            // mpg123 counts samples per channel, so 441000 at 44100 Hz give 10000 ms, in stereo as
            // well. An unknown length stays 0.
            if (samples > 0) stream->lengthMs = uint32_t(uint64_t(samples) * 1000 / uint64_t(rate));
        } else {
            stream->done = true;
        }
    } else if (stream->size) {
        LogLine("sound: stream of %zu bytes is not MP3\n", stream->size);
    }
    // Taken only now: opening and scanning a long file under the lock would stall the audio
    // callback.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_streams.push_back(std::move(stream));
    return m_streams.back().get();
}

uint32_t EventSystem::StreamLengthMs(const Stream* stream) const {
    return stream ? stream->lengthMs : 0;
}

Result EventSystem::PlayStream(Stream* stream) {
    if (!stream) return kErr_InvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Returns kOk even when the stream has no decoder or its data is used up; IsStreamPlaying
    // tells whether it really plays.
    stream->playing = stream->handle && !stream->done;
    return kOk;
}

Result EventSystem::StopStream(Stream* stream) {
    if (!stream) return kErr_InvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The cursor and the decoded frames are kept, so stopping does not rewind the stream.
    stream->playing = false;
    return kOk;
}

bool EventSystem::IsStreamPlaying(const Stream* stream) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return stream && stream->playing;
}

// Destroys the stream and its decoder, after which the pointer is invalid. A pointer not in the
// list, null included, is ignored. The lock keeps the mixer from using the stream meanwhile.
void EventSystem::ReleaseStream(Stream* stream) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (auto it = m_streams.begin(); it != m_streams.end(); ++it) {
        if (it->get() == stream) {
            m_streams.erase(it);
            return;
        }
    }
}

void EventSystem::AdvanceStreamsLocked(int frames, int32_t* accum) {
    for (auto& owned : m_streams) {
        Stream& s = *owned;
        if (!s.playing) continue;
        const uint64_t step = (uint64_t(s.rate) << 32) / uint64_t(m_rate);
        const size_t ch = size_t(s.channels);
        for (int f = 0; f < frames; ++f) {
            size_t i = size_t(s.cursor >> 32);
            // Two frames are needed to interpolate: decode until they are there or the data ends.
            while (i + 1 >= s.pcm.size() / ch && s.DecodeMore()) {
            }
            const size_t have = s.pcm.size() / ch;
            // Nothing is left even after decoding, so the stream stops. No callback is queued;
            // callers find out through IsStreamPlaying.
            if (i >= have) {
                s.playing = false;
                break;
            }
            if (accum) {
                const size_t j = i + 1 < have ? i + 1 : i;
                const int32_t frac = int32_t((s.cursor >> 16) & 0xFFFF);
                for (size_t c = 0; c < 2; ++c) {
                    // A mono stream feeds its single channel to both sides.
                    const size_t sc = ch == 2 ? c : 0;
                    int32_t a = s.pcm[i * ch + sc], b = s.pcm[j * ch + sc];
                    // Streams have no volume of their own: the factor 256 is full volume in the
                    // accumulator's 24.8 format.
                    accum[2 * f + int(c)] += (a + int32_t((int64_t(b - a) * frac) >> 16)) * 256;
                }
            }
            s.cursor += step;
        }
        // Drop what has been passed so that the buffer stays a few pieces long.
        const size_t passed = size_t(s.cursor >> 32);
        // Waiting for more than 4096 passed frames avoids shifting the buffer at each call. The
        // second test keeps the erase within the buffer, as the last step can carry the cursor
        // beyond its end.
        if (passed > 4096 && passed <= s.pcm.size() / ch) {
            s.pcm.erase(s.pcm.begin(), s.pcm.begin() + std::ptrdiff_t(passed * ch));
            // The erased frames are taken off the cursor too, so it still points at the same sound
            // and keeps its fraction.
            s.cursor -= uint64_t(passed) << 32;
        }
    }
}

} // namespace sys::sound
