// The event sound system the engine calls: a project of events loaded from "sound.fev", played by
// id on up to 256 voices through our own mixer in SDL2's audio callback (or pumped by hand), with
// categories under "master", groups, and callbacks delivered by Update on the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sys::sound {

// Optional sink for the layer's own diagnostics (refused projects, a device that will not open).
using LogCallback = void (*)(const char* line);
void SetLogCallback(LogCallback callback);

// ---- the project file ------------------------------------------------------------------------

constexpr uint32_t kProjectMagic = 0x56465A51u; // "QZFV"
constexpr uint32_t kProjectVersion = 1;

enum : uint8_t { kEventFlag_Loop = 1, kEventFlag_3D = 2 };

struct CategoryDef {
    std::string name;
    int32_t parent = -1; // -1 only for index 0, "master"
    float volume = 1.0f;
};

struct GroupDef {
    std::string name;
    int32_t parent = -1; // -1: a top-level group of the project
};

struct EventDef {
    std::string name;
    int32_t group = 0;
    int32_t category = 0;
    uint8_t flags = 0;
    float volume = 1.0f;
    uint32_t maxInstances = 1;
    std::vector<uint32_t> syncPointsMs;
    uint16_t channels = 1; // 1 or 2, interleaved
    uint32_t rate = 48000;
    std::vector<int16_t> samples;
};

struct ProjectDef {
    std::vector<CategoryDef> categories;
    std::vector<GroupDef> groups;
    std::vector<EventDef> events; // an event's id is its index
};

// The project file the game loads; the name its refusals give when the caller names none.
constexpr const char* kProjectFile = "sound.fev";

// Reads a project image; false with a log line naming the file when anything is out of place or out
// of bounds.
bool ParseProject(const uint8_t* data, size_t size, ProjectDef* out, const char* name = kProjectFile);

// ---- results, modes, callbacks ---------------------------------------------------------------

enum Result : int {
    kOk = 0,
    kErr_InvalidParam = 1,
    kErr_NotReady = 21,
    kErr_EventFailed = 83,
    kErr_NoProject = 84,
};

enum GetMode : uint32_t {
    kMode_Info = 4,        // the event's description, never a playing instance
    kMode_Instance = 0x01, // any other mode takes an instance, stealing the oldest at the limit
};

constexpr uint32_t kEventState_Ready = 1u << 1;
constexpr uint32_t kEventState_Playing = 1u << 3;

enum CallbackType : int {
    kCallback_SyncPoint = 0,
    kCallback_Stolen = 3,
    kCallback_Finished = 4,
    kCallback_SoundDefInfo = 8,
};

enum Output : int {
    kOutput_Device = 0, // SDL2 audio; falls back to none when no device opens
    kOutput_None = 1,   // no device: playback advances with the clock in Update
    kOutput_Manual = 2, // no device: the caller pumps Mix
};

class Event;
class Stream;
// param1: the sync point's index (sync point), the first sync point in ms (sound-definition info).
using EventCallback = void (*)(Event* event, int type, uint32_t param1, void* userData);

// ---- events ----------------------------------------------------------------------------------

class EventSystem;

class Event {
public:
    Result Start();
    Result Stop(bool immediate);
    Result GetState(uint32_t* state) const;
    Result SetVolume(float volume);
    float Volume() const;
    Result SetPaused(bool paused);
    Result GetPaused(bool* paused) const;
    Result Set3DAttributes(const float position[3], const float velocity[3], const float orientation[3]);
    void Get3DAttributes(float position[3], float velocity[3], float orientation[3]) const;
    Result SetCallback(EventCallback callback, void* userData);
    int Category() const;
    int Group() const;
    int SystemId() const { return m_id; }
    const char* Name() const;
    bool IsInfo() const { return m_instance < 0; }
    size_t MemoryUsed() const;

private:
    friend class EventSystem;
    EventSystem* m_system = nullptr;
    int m_id = -1;
    int m_instance = -1; // -1: the info object
    bool m_playing = false;
    bool m_paused = false;
    bool m_voiced = false; // false: past the voice limit, plays silent
    float m_volume = 1.0f;
    uint64_t m_cursor = 0; // source frames in 32.32 fixed point
    uint64_t m_total = 0;  // source frames since the start, not wrapped, 32.32
    uint64_t m_startOrder = 0;
    uint64_t m_syncLoop = 0;
    uint32_t m_nextSync = 0;
    float m_attrs[9] = {};
    EventCallback m_callback = nullptr;
    void* m_userData = nullptr;
};

class EventSystem {
public:
    EventSystem();
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // Audio drivers SDL offers; 0 when its audio cannot start.
    static int NumDrivers();
    // Starts the mixer with `voices` mixed instances; a failed device open falls back to none.
    bool Init(int voices, Output output, int deviceRate = 48000);
    Output OutputType() const { return m_output; }
    int DeviceRate() const { return m_rate; }
    // Replaces the project; every instance stops. An empty project loads (with no events).
    bool Load(const uint8_t* data, size_t size, const char* name = kProjectFile);
    int NumEvents() const;
    Result GetEventBySystemId(int id, uint32_t mode, Event** out);
    // Delivers every queued callback (ends, steals, sync points) on the calling thread.
    void Update();
    // Stops everything, closes the device and forgets the project.
    void Release();

    int NumCategories() const;
    int CategoryIndex(const char* name) const; // -1 when absent
    int CategoryParent(int index) const;
    const char* CategoryName(int index) const;
    bool SetCategoryVolume(int index, float volume);
    float CategoryVolume(int index) const;

    int NumGroups() const;
    int GroupParent(int index) const;
    const char* GroupName(int index) const;
    // Frees an event's sample data once it no longer plays; counted for callers to observe.
    void FreeEventData(int group, Event* event);
    uint32_t FreedCount() const { return m_freed; }

    size_t MemoryUsed() const;    // the mixer's own buffers
    size_t ProjectMemory() const; // every event's data
    size_t GroupMemory(int group) const;
    int PlayingCount() const;

    // Mixes `frames` stereo 16-bit frames at the device rate (the audio callback; tests call it).
    void Mix(int16_t* out, int frames);

    // ---- streams: MP3 data in the caller's memory, decoded a piece at a time as it plays ----
    // Never none: data that is missing or not MP3 gives a stream of length 0 that sounds nothing.
    // The memory must stay until the stream is released.
    Stream* CreateStream(const uint8_t* data, size_t size);
    uint32_t StreamLengthMs(const Stream* stream) const;
    Result PlayStream(Stream* stream);
    Result StopStream(Stream* stream);
    bool IsStreamPlaying(const Stream* stream) const;
    // Stops and frees it.
    void ReleaseStream(Stream* stream);

private:
    friend class Event;
    struct Pending {
        Event* event;
        int type;
        uint32_t param;
        EventCallback callback;
        void* userData;
    };
    struct Def {
        EventDef def;
        std::unique_ptr<Event> info;
        std::vector<std::unique_ptr<Event>> instances;
    };
    void QueueLocked(Event* event, int type, uint32_t param);
    void StopLocked(Event* event);
    void RecomputeCategoriesLocked();
    void AdvanceLocked(int frames, int32_t* accum);
    void AdvanceStreamsLocked(int frames, int32_t* accum);
    void OpenDevice();
    void CloseDevice();

    mutable std::recursive_mutex m_lock;
    Output m_output = kOutput_None;
    int m_rate = 48000;
    int m_voices = 256;
    uint32_t m_device = 0;
    bool m_sdlStarted = false;
    int64_t m_lastCounter = 0;
    uint64_t m_startSeq = 0;
    uint32_t m_freed = 0;
    std::vector<CategoryDef> m_categories;
    std::vector<float> m_effectiveCategory;
    std::vector<GroupDef> m_groups;
    std::vector<Def> m_defs;
    std::vector<Event*> m_playing;
    std::vector<Pending> m_pending;
    std::vector<int32_t> m_accum;
    std::vector<std::unique_ptr<Stream>> m_streams;
};

} // namespace sys::sound
