// The sound system: one per process, made on first use. It starts the event system, loads the
// project "sound.fev", keeps three groups of tracked event instances, applies volumes, ducks
// categories in its per-frame step and shuts the event system down.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sys/os/os.h"
#include "sys/sound/sound.h"

class SoundGroup;
class qzSoundSystem;

// One playing instance a group tracks. Free when it has no event and no uses.
struct TrackedEvent {
    sys::sound::Event* event = nullptr;
    SoundGroup* group = nullptr;
    int32_t useCount = 0; // references held by emitters
    int32_t eventId = -1;
    int32_t duckClass = -1; // 1 ducking, 0 ducked, -1 neither
    float syncPointTime = 0.0f;
    uint8_t suppressSync = 0;
};

class SoundGroup {
public:
    enum PendingMode : int32_t {
        kPending_None = 0,
        kPending_FinishedOnly = 1, // frees the data of events that have finished
        kPending_Every = 2,        // frees the data of every event started
    };
    static constexpr int32_t kPendingCapacity = 256;
    struct PendingEntry {
        sys::sound::Event* event;
        int32_t eventId;
    };
    using SyncHandler = void (*)(TrackedEvent* record, uint32_t param, sys::sound::Event* event);

    SoundGroup(qzSoundSystem* system, int32_t capacity, int32_t pendingMode, int32_t listener);

    // Starts the event and tracks it; none when it does not start. When every record is taken the
    // event plays on untracked (none is returned).
    TrackedEvent* Play(int32_t id);
    // Stops every tracked event at once and clears the records' events.
    void StopAll();
    // Frees the data of every pending entry (resident groups excepted) and empties the list.
    void FlushPending();
    // The volume a play of this group starts with, before its per-event volume.
    float BaseVolume() const;

    int32_t PendingCount() const { return m_pendingCount; }
    // The entry at sorted position i (0 = lowest id).
    PendingEntry PendingAt(int32_t i) const { return m_pending[(m_pendingHead + i) % kPendingCapacity]; }
    // Sorted insert, unique per id; false when the id is already present or the list is full.
    bool InsertPending(sys::sound::Event* event, int32_t id);
    bool RemovePending(int32_t id);

    qzSoundSystem* system;
    std::vector<TrackedEvent> tracked;
    int32_t pendingMode;
    float groupVolume = 1.0f;
    float categoryVolume = 1.0f;
    uint8_t muted = 0;
    int32_t listenerIndex;
    SyncHandler syncHandler = nullptr;

private:
    // Sorted position of id, or where it would go (found says which).
    int32_t Search(int32_t id, bool* found) const;

    PendingEntry m_pending[kPendingCapacity] = {};
    int32_t m_pendingHead = -1;
    int32_t m_pendingTail = -1;
    int32_t m_pendingCount = 0;
    mutable sys::CriticalSection m_lock{0x400};
};

class qzSoundSystem {
public:
    static constexpr int32_t kGroupCount = 3;
    static constexpr int32_t kVoices = 256;
    static constexpr int32_t kResidentCapacity = 64;
    static constexpr int32_t kReadyPolls = 1000;

    qzSoundSystem() = default;
    ~qzSoundSystem();
    qzSoundSystem(const qzSoundSystem&) = delete;
    qzSoundSystem& operator=(const qzSoundSystem&) = delete;

    // Starts the event system and builds the groups. The device output falls back to none when
    // there is no driver; tests pass kOutput_Manual and pump the mixer themselves.
    bool Init(sys::sound::Output output = sys::sound::kOutput_Device);
    // Loads "sound.fev" from the working (data) folder, or a project image.
    bool LoadProject();
    bool LoadProject(const uint8_t* data, size_t size);
    // A started instance of the event, or none (with a log line for ids outside the table).
    sys::sound::Event* StartEvent(int32_t id);
    int32_t DuckClass(sys::sound::Event* event) const;
    void UpdateDucking(float dt);
    void ApplyCategoryVolumes();
    // The "go" console command's memory report.
    void ReportSoundMemory();
    // "Active Channels: n" and, group by group, one "[id] name x count" line per event id its records
    // play (ids ascending); a line each.
    std::string ActiveChannelList() const;
    // The per-frame step: event callbacks, the mode-1 groups' flush, ducking.
    void Update(float dt);
    void Shutdown();

    // Ducking is off until configured: while events of the ducking category play, the two ducked
    // categories fade down to `minimum`.
    void SetDucking(int32_t duckingCategory, int32_t ducked0, int32_t ducked1, float minimum);
    // Event groups whose data the pending lists never free.
    bool AddResidentGroup(int32_t group);
    bool IsResidentGroup(int32_t group) const;

    bool IsInitialised() const { return m_groupCount > 0; }
    SoundGroup* Group(int32_t index) const {
        return index >= 0 && index < m_groupCount ? m_groups[index].get() : nullptr;
    }
    sys::sound::EventSystem* Events() { return m_events.get(); }
    // Whether record belongs to one of the live groups (records die with the groups at shutdown).
    bool OwnsRecord(const TrackedEvent* record) const;
    int32_t EventCount() const { return int32_t(m_eventVolumes.size()); }
    float EventVolume(int32_t id) const;
    void SetEventVolume(int32_t id, float volume);
    // The project group holding event id; -1 when none.
    int32_t EventGroup(int32_t id) const;
    float DuckLevel() const { return m_duckLevel; }
    int32_t DuckingEventsPlaying() const { return m_duckingPlaying; }

    // 0..1; the scripts' "volume" sets it.
    float masterVolume = 1.0f;
    // While set, the state manager's post-update hook keeps channelList up to date each frame for a
    // debug view.
    bool showChannelList = false;
    std::string channelList;

private:
    friend class SoundGroup;
    static void OnEvent(sys::sound::Event* event, int type, uint32_t param, void* userData);
    void ReportGroup(int32_t group, int32_t depth);
    void DropDucking();

    std::unique_ptr<sys::sound::EventSystem> m_events;
    int32_t m_groupCount = 0;
    std::unique_ptr<SoundGroup> m_groups[kGroupCount];
    std::vector<int32_t> m_eventGroups;
    std::vector<float> m_eventVolumes;
    // The event ids asked of the project that it lacks, each said once.
    std::set<int32_t> m_missingSaid;
    float m_duckLevel = 1.0f;
    float m_duckMinimum = -1.0f;
    float m_fadeOutTime = 0.1f;
    float m_fadeInTime = 0.2f;
    float m_holdTimer = 0.0f;
    float m_holdTime = 1.0f;
    int32_t m_duckingCategory = -1;
    int32_t m_duckedCategories[2] = {-1, -1};
    int32_t m_duckingPlaying = 0;
    std::vector<int32_t> m_resident;
};

// The process's sound system, made with its defaults on the first call. Engine thread.
qzSoundSystem* GetSoundSystem();
