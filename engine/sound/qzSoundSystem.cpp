/*
 * Plays sound events by id and tracks the running instances in the records of three groups.
 * SoundGroup::Play starts an event, sets its volume and hands a record to the event system as
 * callback data; OnEvent finds that record again and clears it when the instance ends. Pending
 * lists hold events whose data is to be freed, and duck counts link Play, OnEvent and
 * UpdateDucking. Init must come first and LoadProject before an event can start; after that Update
 * runs once a frame, and Shutdown undoes it all in a fixed order.
 */
#include "engine/sound/qzSoundSystem.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "engine/core/qzLog.h"
#include "engine/sound/SoundCueTable.h"

using sys::sound::Event;

namespace {

constexpr const char* kProjectName = sys::sound::kProjectFile;
constexpr uint32_t kStartMode = 0x08000221u;

// The line goes in as an argument, not as the format, so a percent sign in it is printed as it
// stands.
void ForwardLog(const char* line) {
    qzPrintf("%s", line);
}

// The test is written so that NaN fails it and gives 0; 1.5 gives 1 and -0.2 gives 0.
float Clamp01(float v) {
    return v > 0.0f ? std::min(v, 1.0f) : 0.0f;
}

} // namespace

// ---- groups ----------------------------------------------------------------------------------

SoundGroup::SoundGroup(qzSoundSystem* owner, int32_t capacity, int32_t mode, int32_t listener)
    : system(owner), tracked(size_t(capacity)), pendingMode(mode), listenerIndex(listener) {}

// The product is not clamped here; Play does that after multiplying in the event's own volume.
// Group 0.5, category 1 and master 0.8 give 0.4.
float SoundGroup::BaseVolume() const {
    return muted ? 0.0f : groupVolume * categoryVolume * system->masterVolume;
}

// The event is started before a record is looked for, and a muted group still starts it, at volume
// 0.
TrackedEvent* SoundGroup::Play(int32_t id) {
    Event* event = system->StartEvent(id);
    if (!event) return nullptr;
    event->SetVolume(Clamp01(BaseVolume() * system->EventVolume(id)));
    // An id still waiting in the finished-only list must come off it, or the next flush would free
    // the data while the new instance plays.
    if (pendingMode == kPending_FinishedOnly)
        RemovePending(id); // it plays again
    else if (pendingMode == kPending_Every)
        InsertPending(event, id);

    for (TrackedEvent& record : tracked) {
        // Both must be clear: a finished sound has no event, but its record stays reserved while
        // an emitter still holds a use of it.
        if (record.event || record.useCount) continue;
        record.duckClass = system->DuckClass(event);
        // Counted only for class 1; OnEvent takes it off again when the instance finishes or is
        // stolen.
        if (record.duckClass == 1) ++system->m_duckingPlaying;
        record.useCount += 1;
        record.group = this;
        record.event = event;
        record.eventId = id;
        record.suppressSync = 0;
        // The callback is set once the record is filled, because OnEvent ignores a record whose
        // event or group does not match.
        event->SetCallback(&qzSoundSystem::OnEvent, &record);
        return &record;
    }
    return nullptr;
}

// Use counts are left alone, so a record that is still held is not handed out again. With the
// event cleared, OnEvent ignores any callback that comes later.
void SoundGroup::StopAll() {
    for (TrackedEvent& record : tracked) {
        if (!record.event) continue;
        record.event->Stop(true);
        record.event = nullptr;
    }
}

// Binary search over sorted positions, which PendingAt maps to ring slots; callers hold the lock.
// With ids 3, 7, 9 and a search for 8, mid 1 holds 7, so lo becomes 2; mid 2 holds 9, so hi
// becomes 2; the result is 2, not found. An empty list gives 0 without reading a slot.
int32_t SoundGroup::Search(int32_t id, bool* found) const {
    int32_t lo = 0, hi = m_pendingCount;
    while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        int32_t at = PendingAt(mid).eventId;
        if (at == id) {
            *found = true;
            return mid;
        }
        if (at < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    *found = false;
    return lo;
}

bool SoundGroup::InsertPending(Event* event, int32_t id) {
    sys::Lock lock(m_lock);
    bool found = false;
    int32_t at = Search(id, &found);
    // A second insert of the same id keeps the first entry and its event.
    if (found || m_pendingCount == kPendingCapacity) return false;
    // The head is -1 while the list is empty, so it must be set before it is used to work out a
    // slot.
    if (m_pendingCount == 0) m_pendingHead = 0;
    // Moves from the back so that no entry is overwritten before it is copied. Adding 7 to ids 3,
    // 9 gives position 1: 9 moves from 1 to 2, then 7 takes 1.
    for (int32_t i = m_pendingCount; i > at; --i)
        m_pending[(m_pendingHead + i) % kPendingCapacity] =
            m_pending[(m_pendingHead + i - 1) % kPendingCapacity];
    m_pending[(m_pendingHead + at) % kPendingCapacity] = {event, id};
    ++m_pendingCount;
    m_pendingTail = (m_pendingHead + m_pendingCount - 1) % kPendingCapacity;
    return true;
}

// Closes the gap by moving each later entry one position down, which keeps the ids sorted for
// Search.
bool SoundGroup::RemovePending(int32_t id) {
    sys::Lock lock(m_lock);
    bool found = false;
    int32_t at = Search(id, &found);
    if (!found) return false;
    for (int32_t i = at; i + 1 < m_pendingCount; ++i)
        m_pending[(m_pendingHead + i) % kPendingCapacity] =
            m_pending[(m_pendingHead + i + 1) % kPendingCapacity];
    --m_pendingCount;
    if (m_pendingCount == 0)
        m_pendingHead = m_pendingTail = -1;
    else
        m_pendingTail = (m_pendingHead + m_pendingCount - 1) % kPendingCapacity;
    return true;
}

// The list ends up empty whatever happens to its entries: those of resident groups, or whose event
// cannot be found, are dropped without freeing anything. Without an event system nothing is freed
// at all.
void SoundGroup::FlushPending() {
    sys::Lock lock(m_lock);
    sys::sound::EventSystem* events = system->Events();
    for (int32_t i = 0; i < m_pendingCount && events; ++i) {
        PendingEntry entry = PendingAt(i);
        Event* event = entry.event;
        if (!event &&
            events->GetEventBySystemId(entry.eventId, sys::sound::kMode_Info, &event) != sys::sound::kOk)
            continue;
        int32_t group = system->EventGroup(entry.eventId);
        if (system->IsResidentGroup(group)) continue;
        events->FreeEventData(group, event);
    }
    m_pendingCount = 0;
    m_pendingHead = m_pendingTail = -1;
}

// ---- the system ------------------------------------------------------------------------------

qzSoundSystem::~qzSoundSystem() {
    Shutdown();
}

// Shutting down first lets Init be called again on a running system.
bool qzSoundSystem::Init(sys::sound::Output output) {
    Shutdown();
    sys::sound::SetLogCallback(&ForwardLog);
    m_events = std::make_unique<sys::sound::EventSystem>();
    if (output == sys::sound::kOutput_Device && sys::sound::EventSystem::NumDrivers() == 0)
        output = sys::sound::kOutput_None;
    m_events->Init(kVoices, output);
    // The listener stays at the origin: every event is heard as 2D.
    m_groups[0] = std::make_unique<SoundGroup>(this, 256, SoundGroup::kPending_Every, 0);
    m_groups[1] = std::make_unique<SoundGroup>(this, 8, SoundGroup::kPending_None, -1);
    // With two records, a third play while both are taken runs untracked. This is the one group
    // that Update flushes every frame.
    m_groups[2] = std::make_unique<SoundGroup>(this, 2, SoundGroup::kPending_FinishedOnly, -1);
    m_groupCount = kGroupCount;
    m_duckLevel = 1.0f;
    m_holdTimer = 0.0f;
    m_duckingPlaying = 0;
    return true;
}

bool qzSoundSystem::LoadProject() {
    sys::File* file = sys::OpenFileForRead(kProjectName);
    if (!file) {
        qzPrintf("qzSoundSystem: no \"%s\"\n", kProjectName);
        return false;
    }
    uint64_t size = 0;
    std::vector<uint8_t> bytes;
    // The limit of 1 GiB also keeps the size within the 32-bit count passed to the read below.
    bool ok = sys::GetFileSize(file, &size) && size < (1u << 30);
    if (ok) {
        bytes.resize(size_t(size));
        // An empty file counts as read and goes on to the overload, where the parse decides.
        ok = size == 0 || sys::ReadFileAt(file, bytes.data(), uint32_t(size), 0);
    }
    sys::CloseFile(file);
    if (!ok) {
        qzPrintf("qzSoundSystem: cannot read \"%s\"\n", kProjectName);
        return false;
    }
    return LoadProject(bytes.data(), bytes.size());
}

bool qzSoundSystem::LoadProject(const uint8_t* data, size_t size) {
    if (!m_events) return false;
    sys::sound::ProjectDef check;
    // Parsed into a throwaway first, so a bad image is turned down before the current project's
    // sounds are touched.
    if (!sys::sound::ParseProject(data, size, &check, kProjectName)) return false;
    // A new project replaces every instance: no record may keep an event of the old one.
    for (int32_t g = 0; g < m_groupCount; ++g) {
        // Both steps run before Load, while the pending events and the group table used by the
        // flush still belong to the old project.
        m_groups[g]->StopAll();
        m_groups[g]->FlushPending();
    }
    // StopAll cleared the records, so no callback will lower this count for the stopped events.
    m_duckingPlaying = 0;
    m_missingSaid.clear();
    if (!m_events->Load(data, size, kProjectName)) return false;
    const int32_t count = m_events->NumEvents();
    // An id stays at -1 when its info cannot be fetched.
    m_eventGroups.assign(size_t(count), -1);
    m_eventVolumes.clear();
    if (count == 0) return true;
    for (int32_t id = 0; id < count; ++id) {
        Event* info = nullptr;
        if (m_events->GetEventBySystemId(id, sys::sound::kMode_Info, &info) == sys::sound::kOk)
            m_eventGroups[size_t(id)] = info->Group();
    }
    // Volumes set with SetEventVolume for the previous project do not carry over.
    m_eventVolumes.assign(size_t(count), 1.0f);
    return true;
}

// An id outside the table gives 1, which leaves the product in Play unchanged.
float qzSoundSystem::EventVolume(int32_t id) const {
    return id >= 0 && size_t(id) < m_eventVolumes.size() ? m_eventVolumes[size_t(id)] : 1.0f;
}

// Stored without clamping and read by the next Play; instances already running keep their volume.
void qzSoundSystem::SetEventVolume(int32_t id, float volume) {
    if (id >= 0 && size_t(id) < m_eventVolumes.size()) m_eventVolumes[size_t(id)] = volume;
}

// Compares addresses only and never reads the record.
bool qzSoundSystem::OwnsRecord(const TrackedEvent* record) const {
    for (int32_t g = 0; g < m_groupCount; ++g) {
        const std::vector<TrackedEvent>& tracked = m_groups[g]->tracked;
        if (!tracked.empty() && record >= tracked.data() && record < tracked.data() + tracked.size())
            return true;
    }
    return false;
}

int32_t qzSoundSystem::EventGroup(int32_t id) const {
    return id >= 0 && size_t(id) < m_eventGroups.size() ? m_eventGroups[size_t(id)] : -1;
}

// Blocks the calling thread while the data gets ready, and starts the event only then.
Event* qzSoundSystem::StartEvent(int32_t id) {
    if (!m_events) return nullptr;
    if (id < 0 || id >= m_events->NumEvents()) {
        // Asked again and again as the game plays: said once for each id.
        if (m_missingSaid.insert(id).second)
            qzPrintf("qzSoundSystem: no event %d in %s (%d events)\n", id, kProjectName,
                     m_events->NumEvents());
        return nullptr;
    }
    Event* event = nullptr;
    if (m_events->GetEventBySystemId(id, kStartMode, &event) != sys::sound::kOk || !event) return nullptr;
    // The poll is bounded: data that never becomes ready gives none rather than a hang.
    for (int32_t poll = 0;; ++poll) {
        uint32_t state = 0;
        if (event->GetState(&state) != sys::sound::kOk) return nullptr;
        if (state & sys::sound::kEventState_Ready) break;
        // Checked after the state is read, so there are up to 1001 reads with 1000 yields between
        // them.
        if (poll == kReadyPolls) return nullptr;
        sys::YieldThread();
    }
    if (event->Start() != sys::sound::kOk) return nullptr;
    return event;
}

// Climbs from the event's category to the one just below master, so SetDucking has to be given
// categories of that level. If B lies in A and A in master, an event in B is judged as A.
int32_t qzSoundSystem::DuckClass(Event* event) const {
    if (m_duckingCategory == -1 && m_duckedCategories[0] == -1) return -1;
    const int32_t master = m_events->CategoryIndex("master");
    int32_t category = event->Category();
    // The bound ends the climb even if the parents form a loop.
    for (int32_t guard = 0; guard < 256; ++guard) {
        int32_t parent = m_events->CategoryParent(category);
        if (parent < 0 || parent == master) break;
        category = parent;
    }
    if (category == master) return -1;
    if (category == m_duckingCategory) return 1;
    if (category == m_duckedCategories[0] || category == m_duckedCategories[1]) return 0;
    return -1;
}

// Records keep the class they got in Play, so a change here affects only events started
// afterwards.
void qzSoundSystem::SetDucking(int32_t duckingCategory, int32_t ducked0, int32_t ducked1, float minimum) {
    m_duckingCategory = duckingCategory;
    m_duckedCategories[0] = ducked0;
    m_duckedCategories[1] = ducked1;
    m_duckMinimum = minimum;
}

// Entries stay through LoadProject and are cleared by Shutdown.
bool qzSoundSystem::AddResidentGroup(int32_t group) {
    if (int32_t(m_resident.size()) >= kResidentCapacity || IsResidentGroup(group)) return false;
    m_resident.push_back(group);
    return true;
}

bool qzSoundSystem::IsResidentGroup(int32_t group) const {
    return std::find(m_resident.begin(), m_resident.end(), group) != m_resident.end();
}

// The level falls while a ducking event plays, holds for m_holdTime after the last one ends, then
// climbs back to 1. With minimum 0.2, a fade-out of 0.1 and dt 0.016, each frame takes off 0.8 *
// 0.016 / 0.1 = 0.128, so 1 becomes 0.872.
void qzSoundSystem::UpdateDucking(float dt) {
    if (m_duckingCategory == -1 && m_duckedCategories[0] == -1) return;
    float level = m_duckLevel;
    if (m_duckingPlaying > 0) {
        m_holdTimer = 0.0f;
        // A fade time of zero jumps straight to the minimum instead of dividing by it.
        level = m_fadeOutTime <= 0.0f ? m_duckMinimum : level - (1.0f - m_duckMinimum) * dt / m_fadeOutTime;
    } else if (m_holdTimer <= m_holdTime) {
        m_holdTimer += dt;
    } else {
        level = m_fadeInTime <= 0.0f ? 1.0f : level + (1.0f - m_duckMinimum) * dt / m_fadeInTime;
    }
    level = std::max(std::min(level, 1.0f), m_duckMinimum);
    // Categories are only touched when the level has moved.
    if (level == m_duckLevel) return;
    for (int32_t category : m_duckedCategories)
        if (category >= 0 && m_events) m_events->SetCategoryVolume(category, level);
    m_duckLevel = level;
}

// Play reads the group and master volumes only when an event starts; this brings instances that
// are already playing up to date with them.
void qzSoundSystem::ApplyCategoryVolumes() {
    static const float kCategoryVolumes[2] = {1.0f, 1.0f};
    for (int32_t g = 0; g < m_groupCount; ++g) {
        SoundGroup& group = *m_groups[g];
        group.categoryVolume = Clamp01(kCategoryVolumes[g == 2 ? 1 : 0]);
        const float volume = group.muted ? 0.0f : group.groupVolume * group.categoryVolume * masterVolume;
        for (TrackedEvent& record : group.tracked)
            if (record.event) record.event->SetVolume(volume);
    }
}

// Stops at zero because LoadProject and Shutdown reset the count on their own.
void qzSoundSystem::DropDucking() {
    if (m_duckingPlaying > 0) --m_duckingPlaying;
}

void qzSoundSystem::OnEvent(Event* event, int type, uint32_t param, void* userData) {
    TrackedEvent* record = static_cast<TrackedEvent*>(userData);
    // Drops callbacks for a record that has been cleared, or reused for another event, since the
    // instance started.
    if (!record || record->event != event || !record->group) return;
    SoundGroup* group = record->group;
    qzSoundSystem* system = group->system;
    switch (type) {
    case sys::sound::kCallback_SyncPoint:
        if (group->syncHandler && !record->suppressSync) group->syncHandler(record, param, event);
        break;
    case sys::sound::kCallback_Stolen:
        if (record->duckClass > 0) system->DropDucking();
        // The use count and id stay, so the record remains its holder's until the use is given
        // back.
        record->event = nullptr;
        break;
    case sys::sound::kCallback_Finished:
        if (record->duckClass > 0) system->DropDucking();
        if (group->pendingMode == SoundGroup::kPending_FinishedOnly) {
            bool other = false;
            // The id is queued only if no other tracked record still plays it, as the flush frees
            // data by event and not by instance.
            for (const TrackedEvent& r : group->tracked)
                if (&r != record && r.event && r.eventId == record->eventId) other = true;
            if (!other) group->InsertPending(event, record->eventId);
        }
        record->event = nullptr;
        break;
    case sys::sound::kCallback_SoundDefInfo:
        // A param of 1500 is kept as 1.5.
        record->syncPointTime = float(param) / 1000.0f;
        break;
    default:
        break;
    }
}

// Callbacks come first, so an event that finishes this frame is queued and freed in the same call,
// and ducking sees the new count. Groups in the every-event mode are left out, since their entries
// may still be playing.
void qzSoundSystem::Update(float dt) {
    if (!m_events) return;
    m_events->Update();
    for (int32_t g = 0; g < m_groupCount; ++g)
        if (m_groups[g]->pendingMode == SoundGroup::kPending_FinishedOnly) m_groups[g]->FlushPending();
    UpdateDucking(dt);
}

// Prints the group's total and its events, then calls itself for each subgroup one tab deeper. The
// zeroed buffer holds at most 31 tabs, so it stays terminated.
void qzSoundSystem::ReportGroup(int32_t group, int32_t depth) {
    char indent[32] = {};
    for (int32_t i = 0; i < depth && i < 31; ++i) indent[i] = '\t';
    char name[32];
    snprintf(name, sizeof name, "Group %d/", group);
    qzPrintf("%s%s: %d\n", indent, name, int(m_events->GroupMemory(group)));
    for (int32_t id = 0; id < int32_t(m_eventGroups.size()); ++id) {
        if (m_eventGroups[size_t(id)] != group) continue;
        Event* info = nullptr;
        if (m_events->GetEventBySystemId(id, sys::sound::kMode_Info, &info) != sys::sound::kOk) continue;
        const char* cue = SoundCueTable::Name(id);
        qzPrintf("%s%s: %d\n", indent, cue ? cue : "(none)", int(info->MemoryUsed()));
    }
    for (int32_t sub = 0; sub < m_events->NumGroups(); ++sub)
        if (m_events->GroupParent(sub) == group) ReportGroup(sub, depth + 1);
}

void qzSoundSystem::ReportSoundMemory() {
    qzPrintf("\n------\nSFX mem usage\n------\n");
    qzPrintf("Heap alloc: %d\n", int(mallinfo2().uordblks));
    if (m_events) {
        qzPrintf("%s: %d\n", "Ex system", int(m_events->MemoryUsed()));
        qzPrintf("%s: %d\n", "Project", int(m_events->ProjectMemory()));
        for (int32_t g = 0; g < m_events->NumGroups(); ++g)
            if (m_events->GroupParent(g) < 0) ReportGroup(g, 0);
    }
    qzPrintf("\n------\nEND SFX mem usage\n------\n\n");
}

// The first number comes from the event system, so it can exceed the sum of the lines below it
// when Play left events untracked. The map merges instances of one id and sorts the ids.
std::string qzSoundSystem::ActiveChannelList() const {
    char line[160];
    std::snprintf(line, sizeof(line), "Active Channels: %d\n", m_events ? m_events->PlayingCount() : 0);
    std::string text = line;
    for (int32_t g = 0; g < m_groupCount; ++g) {
        std::map<int32_t, int32_t> playing;
        for (const TrackedEvent& record : m_groups[g]->tracked) {
            uint32_t state = 0;
            if (record.event && record.event->GetState(&state) == sys::sound::kOk &&
                (state & sys::sound::kEventState_Playing))
                ++playing[record.eventId];
        }
        for (const auto& [id, count] : playing) {
            const char* name = SoundCueTable::Name(id);
            std::snprintf(line, sizeof(line), "[%d] %s x %d\n", int(id), name ? name : "", int(count));
            text += line;
        }
    }
    return text;
}

void qzSoundSystem::Shutdown() {
    if (!m_events) return;
    for (int32_t g = 0; g < m_groupCount; ++g) {
        for (TrackedEvent& record : m_groups[g]->tracked) {
            if (record.event) record.event->Stop(true);
            // The reset also drops uses still held by emitters; OwnsRecord tells them whether a
            // record is still there.
            record = TrackedEvent{};
        }
    }
    // Needs the event system and the event group table, so it comes before both are torn down.
    for (int32_t g = 0; g < m_groupCount; ++g) m_groups[g]->FlushPending();
    // The stops' callbacks arrive while the records they name still exist (and are ignored).
    m_events->Update();
    for (auto& group : m_groups) group.reset();
    m_groupCount = 0;
    m_eventGroups.clear();
    m_eventVolumes.clear();
    m_resident.clear();
    m_duckingPlaying = 0;
    m_events->Release();
    m_events.reset();
}

// Only constructs the object; Init still has to be called. Its destructor shuts the sound down at
// process exit.
qzSoundSystem* GetSoundSystem() {
    static qzSoundSystem system;
    return &system;
}
