/*
 * Owns the in-memory copy of the save file and moves it to and from disk through profile jobs.
 * Init builds an empty save, RequestLoad queues a load, and the frame hook polls until PollLoad
 * can judge the result, pass progress to GameData and settings to GameSettingsManager, or start
 * anew. Save gathers progress, achievements and settings into the block and queues a write job.
 * Jobs are owned here and deleted once their result is no longer running.
 */
#include "game/progress/SaveGame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/app/qzGameCallbacks.h"
#include "engine/core/qzEngineServices.h"
#include "engine/core/qzHash.h"
#include "engine/core/qzLog.h"
#include "engine/input/qzInputManager.h"
#include "engine/input/qzInputMap.h"
#include "engine/platform/SaveLoadJob.h"
#include "engine/platform/SaveWriteJob.h"
#include "engine/platform/qzProfile.h"
#include "engine/resource/EngineTextTable.h"
#include "game/progress/AchievementQueue.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/progress/GameSettingsManager.h"
#include "sys/os/SetAside.h"
#include "sys/os/os.h"

// Exists from Init to Shutdown and is null outside that span, which is why the functions below
// test it.
std::unique_ptr<SaveData> SaveGame::s_data;
// Set while a load is waiting to be judged; RequestLoad refuses a second one until PollLoad has
// deleted it.
SaveLoadJob* SaveGame::s_load = nullptr;
bool SaveGame::s_loaded = false;
// Saves in order of request. The front job has been pushed to the profile job queue and the others
// wait here unpushed, so one save is written at a time. The count is kept separately because head
// and tail are equal both when the ring is empty and when it is full.
SaveWriteJob* SaveGame::s_ring[kRingCapacity] = {};
uint32_t SaveGame::s_ringHead = 0;
uint32_t SaveGame::s_ringTail = 0;
uint32_t SaveGame::s_ringCount = 0;

namespace {

// A profile that exists but is not active counts as none, so loads and saves are then skipped
// without an error.
qzProfile* ActiveProfile() {
    qzProfile* profile = qzProfileManager::Profile();
    return profile && profile->active ? profile : nullptr;
}

uint32_t StoredWord(const uint8_t* bytes) {
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The first word of the progress block holds the sum and is left out of it, as in
// GameData::ComputeChecksum.
uint32_t BlockChecksum(const uint8_t* block) {
    return Lookup2Hash(block + 4, SaveData::kGameDataSize - 4, 0);
}

void StoreBlockChecksum(uint8_t* block) {
    const uint32_t sum = BlockChecksum(block);
    std::memcpy(block, &sum, sizeof sum);
}

// The built-in pad button of an input-map action; words past the actions hold none.
uint32_t DefaultControl(uint32_t action) {
    return action < qzInputMap::kMaxActions ? kDefaultControls[action].padButton : 0;
}

// The most ".bad.N" names a refused save may take before none is kept.
constexpr uint32_t kMaxBadCopyNumber = 99;

// Logs a stored byte that must be 0 or 1 and reads it as replacement when it is not.
void CheckFlagByte(uint8_t& byte, const char* what, uint8_t replacement) {
    if (byte <= 1) return;
    qzPrintf("SaveGame: %s: %s byte is %u, not 0 or 1; %u used\n", LocalSavePath(0).c_str(), what, byte,
             replacement);
    byte = replacement;
}

// Logs and clears a reserved area that is not zero.
template <size_t N> void CheckReserved(uint8_t (&bytes)[N], size_t offset) {
    for (uint8_t b : bytes) {
        if (b == 0) continue;
        qzPrintf("SaveGame: %s: reserved bytes %zu to %zu are not zero; cleared\n", LocalSavePath(0).c_str(),
                 offset, offset + N - 1);
        std::memset(bytes, 0, N);
        return;
    }
}

} // namespace

SaveData* SaveGame::Data() {
    return s_data.get();
}

// The settings and control defaults come from ClearAllSaveData with -1, which also runs
// GameSettingsManager::Init. The captured pad codes are therefore ready before a load needs them
// as fallbacks.
void SaveGame::Init() {
    qzPrintf("SaveFile size: %d, SaveData size: %d TimeStamp %i\n", int(sizeof(SaveFileHeader)),
             int(sizeof(SaveData)), int(GetTimestamp()));
    s_data = std::make_unique<SaveData>();
    std::memset(s_data.get(), 0, sizeof(SaveData));
    ClearAchievementProgress();
    s_loaded = false;
    ClearAllSaveData(-1);
    // The clear zeroes the progress too. It holds a new block from here on, so that a save made before
    // the game starts, or a start without a load, never takes a zeroed one.
    GameData& game = GameData::Get();
    game.MakeFresh();
    game.StoreChecksum();
    std::memcpy(s_data->gameData, game.Block(), SaveData::kGameDataSize);
}

void SaveGame::InstallHooks() {
    GameSaveHooks hooks;
    hooks.init = [] {
        AchievementQueue::Instance().Init();
        SaveGame::Init();
    };
    hooks.requestLoad = &SaveGame::RequestLoad;
    hooks.loaded = [] { return !SaveGame::LoadPending(); };
    // The load is polled first, so a save it queues to replace a refused file is already in the
    // ring when the saves are polled.
    hooks.frame = [] {
        SaveGame::PollLoad();
        SaveGame::PollSaves();
    };
    hooks.shutdown = [] {
        SaveGame::Shutdown();
        AchievementQueue::Instance().Shutdown();
        AchievementTable::Shutdown();
    };
    SetGameSaveHooks(hooks);
}

void SaveGame::Shutdown() {
    // A save made just before quitting still reaches the disk: each job finishes in one step.
    for (uint32_t step = 0; s_ringCount && step < 2 * kRingCapacity + 2; ++step) {
        if (!qzProfileManager::Profile()) break;
        ProfileJobQueue::Step();
        PollSaves();
    }
    delete s_load;
    s_load = nullptr;
    // Jobs still left are deleted unwritten. The block goes last, because the jobs were
    // constructed with its address.
    while (s_ringCount) {
        delete RingAt(0);
        RingRemoveAt(0);
    }
    s_data.reset();
    s_loaded = false;
}

void SaveGame::ClearAllSaveFiles() {
    qzPrintf("ClearAllSaveFiles()\n");
    if (!s_data) return;
    for (int i = 0; i < 6; ++i) {
        qzPrintf("ClearSaveFile %d\n", i);
        std::memset(&s_data->files[i], 0, sizeof(SaveFileHeader));
    }
}

// Zeroes the whole block in either mode. With -1 it also refills the control words from the first
// input map, or from the built-in table without an input manager, copies them to the active
// profile and resets the live settings. Other modes leave the controls zero and the live settings
// alone. In both cases the progress is all zero afterwards, so callers must put a fresh block
// there.
void SaveGame::ClearAllSaveData(int32_t mode) {
    qzPrintf("ClearAllSaveData()\n");
    if (!s_data) return;
    std::memset(s_data.get(), 0, sizeof(SaveData));
    if (mode == -1) {
        uint32_t controls[SaveData::kControlCount] = {};
        qzInputManager* input = qzEngineServices::InputManager();
        // Actions past the map's own count get 0, so the map is not asked for an action it does
        // not have.
        for (uint32_t a = 0; a < SaveData::kControlCount; ++a)
            controls[a] = input ? (a < input->Map(0).ActionCount() ? input->Map(0).PadButton(a) : 0)
                                : DefaultControl(a);
        std::memcpy(s_data->controls, controls, sizeof controls);
        if (qzProfile* profile = ActiveProfile())
            for (auto& table : profile->controlTables) std::memcpy(table, controls, sizeof controls);
        for (SaveFileHeader& file : s_data->files) std::memset(&file, 0, sizeof file);
        GameSettingsManager::Instance().Init();
    } else {
        for (SaveFileHeader& file : s_data->files) std::memset(&file, 0, sizeof file);
    }
}

// Serves as the load job's test of a candidate block: the first word must be the magic number and
// the progress must match its own checksum.
bool SaveGame::IsSoundBlock(const uint8_t* block) {
    const uint8_t* progress = block + SaveData::kGameDataOffset;
    return StoredWord(block) == SaveData::kMagic && StoredWord(progress) == BlockChecksum(progress);
}

void SaveGame::RequestLoad() {
    qzProfile* profile = ActiveProfile();
    if (!profile || !s_data || s_load) return;
    s_load = new SaveLoadJob(profile, s_data.get());
    s_load->blockCheck = &IsSoundBlock;
    ProfileJobQueue::Push(s_load);
}

// Without a load job the answer is kLoad_Done, so that value alone does not prove that a load ever
// ran.
int32_t SaveGame::GetLoadStatus() {
    if (!s_load) return kLoad_Done;
    if (s_load->result == ProfileJob::kResult_Running) return kLoad_Running;
    return s_load->result == ProfileJob::kResult_Failed ? kLoad_NoSave : kLoad_Done;
}

bool SaveGame::CheckMagic() {
    const uint32_t timestamp = GetTimestamp();
    if (s_data && s_data->magic == timestamp) return true;
    qzPrintf("SaveData Timestampe %d\n", s_data ? int(s_data->magic) : 0);
    return false;
}

// Despite the name this is a fixed number that marks a save, not a clock time. CheckMagic compares
// it with the first word of the block.
uint32_t SaveGame::GetTimestamp() {
    qzPrintf("SaveGame Timestamp: %d\n", int(SaveData::kMagic));
    return SaveData::kMagic;
}

// PollLoad calls this before it queues the save that replaces the refused file, so the old bytes
// are moved out of the way first. With no local file, as on a first start, there is nothing to
// keep.
void SaveGame::KeepBadCopy() {
    const std::string path = LocalSavePath(0);
    if (!sys::FileExists(path.c_str())) return;
    // Renamed, never read: a refused file of any size keeps every byte, and an earlier one its name.
    std::string aside;
    // When the rename fails, the name left in aside tells the two reasons apart: a name means that
    // rename failed, an empty one means that all names were taken.
    if (sys::SetAside(path.c_str(), kMaxBadCopyNumber, &aside))
        qzPrintf("SaveGame: the refused save %s is kept as %s\n", path.c_str(), aside.c_str());
    else if (!aside.empty())
        qzPrintf("SaveGame: could not keep the refused save %s as %s\n", path.c_str(), aside.c_str());
    else
        qzPrintf("SaveGame: could not keep the refused save %s: %s.bad to .bad.%u are taken\n", path.c_str(),
                 path.c_str(), kMaxBadCopyNumber);
}

// A negative size means that none is known, so nothing is logged.
void SaveGame::NoteFileSize(int64_t size) {
    if (size < 0) return;
    const std::string path = LocalSavePath(0);
    if (size < int64_t(kSaveFileSize))
        qzPrintf("SaveGame: %s has %lld bytes, shorter than a save's %u: it was cut short\n", path.c_str(),
                 static_cast<long long>(size), kSaveFileSize);
}

// Repairs the loaded block in place before ApplySettings hands it on, since the progress checksum
// does not cover these bytes. Bad values are logged and replaced one at a time, so one damaged
// field does not cost the player the rest.
void SaveGame::CheckStoredFields() {
    if (!s_data) return;
    const std::string path = LocalSavePath(0);
    // A damaged byte is read as present, so the settings are still used, after the checks below.
    CheckFlagByte(s_data->settingsPresent, "settings-present", 1);
    GameSettingsManager& settings = GameSettingsManager::Instance();
    if (s_data->settingsPresent) {
        CheckFlagByte(s_data->settings[3], "vibration", 0);
        // Codes that name no button are their action's defaults.
        for (uint32_t i = 0; i < GameSettingsManager::kBindableCount; ++i) {
            // The offsets follow the record layout of GameSettingsManager::SaveToBytes: vibration
            // at byte 3, pad codes from byte 76 in steps of 4.
            uint8_t* at = s_data->settings + 76 + 4 * i;
            const uint32_t code = StoredWord(at);
            if (code <= qzInputMap::kUnmappedButton) continue;
            qzPrintf("SaveGame: %s: pad code %u of the settings is %u, past the %u buttons; %u used\n",
                     path.c_str(), i, code, qzInputMap::kUnmappedButton, settings.defaultPadCodes[i]);
            std::memcpy(at, &settings.defaultPadCodes[i], sizeof(uint32_t));
        }
    }
    for (uint32_t a = 0; a < SaveData::kControlCount; ++a) {
        const uint32_t code = s_data->controls[a];
        if (code <= qzInputMap::kUnmappedButton) continue;
        qzPrintf("SaveGame: %s: control word %u is %u, past the %u buttons; %u used\n", path.c_str(), a, code,
                 qzInputMap::kUnmappedButton, DefaultControl(a));
        s_data->controls[a] = DefaultControl(a);
    }
    CheckFlagByte(s_data->magicModeUnlocked, "magic-mode", 1);
    // Achievement records are 20 bytes apart, with the percentage in the last four. A NaN, -1 or
    // 101 is only logged here; the stored bytes stay as they are.
    for (uint32_t id = 0; id < SaveData::kAchievementSize / 20; ++id) {
        float percent;
        std::memcpy(&percent, s_data->achievements + 20 * id + 16, sizeof percent);
        if (std::isfinite(percent) && percent >= 0.0f && percent <= 100.0f) continue;
        qzPrintf("SaveGame: %s: achievement %u's percent is %g; read as 100 when completed, else 0\n",
                 path.c_str(), id, double(percent));
    }
    CheckReserved(s_data->reserved1297, offsetof(SaveData, reserved1297));
    CheckReserved(s_data->reserved1560, offsetof(SaveData, reserved1560));
    CheckReserved(s_data->reserved1569, offsetof(SaveData, reserved1569));
    CheckReserved(s_data->reserved2092, offsetof(SaveData, reserved2092));
}

// Rebuilds the live progress only; settings and achievements in the save block survive. ClearSlot
// moves the current slot, so it is set back to 0 before the checksum is stored. The save block
// still holds the bad progress until the Save at the end of PollLoad copies this one over it.
void SaveGame::RefuseProgress(const char* why) {
    qzPrintf("SaveGame: %s, every file starts anew\n", why);
    GameData& game = GameData::Get();
    game.MakeFresh();
    for (uint8_t slot = 0; slot < GameData::kSlotCount; ++slot) game.ClearSlot(slot);
    game.SetCurrentSlot(0);
    game.StoreChecksum();
}

// Returns true once per load, in the call that consumes its result. A load that is still running,
// or that was started for another profile, is left alone and gives false.
bool SaveGame::PollLoad() {
    if (!s_load || s_load->result == ProfileJob::kResult_Running || !s_data) return false;
    qzProfile* profile = qzProfileManager::Profile();
    if (!profile || s_load->profile != profile) return false;

    const int32_t status = GetLoadStatus();
    const int64_t localSize = s_load->localSize;
    const bool oldVersion = s_data->version < SaveData::kVersion;
    const bool magicOk = CheckMagic();
    // A local file too short for a save left the block as it was before the load: what it holds is not
    // this file's, whatever its version word says.
    const bool cutShort = localSize >= 0 && localSize < int64_t(kSaveFileSize);
    // Cleared means that the whole save block was wiped, refused that only the progress was
    // replaced. Either one stops the loaded progress from being copied into the game and causes a
    // new save below.
    bool cleared = false;
    bool refused = false;
    // A short file is tested first, because the block then holds nothing from it and its version
    // word means nothing. A wrong magic number together with an older version goes to the upgrade
    // branch instead.
    if (cutShort || (!magicOk && !oldVersion) || status == kLoad_NoSave) {
        qzPrintf("Load is invalid! Clear the save data\n");
        NoteFileSize(localSize);
        KeepBadCopy();
        ClearAllSaveData(-1);
        cleared = true;
    } else if (oldVersion) {
        qzPrintf("Upgrade error! Clear the save data\n");
        NoteFileSize(localSize);
        KeepBadCopy();
        // Mode 0 leaves the settings-present byte at zero, so ApplySettings below restores the
        // defaults through GameSettingsManager::Init.
        ClearAllSaveData(0);
        cleared = true;
    } else if (s_data->version > SaveData::kVersion) {
        // A newer program's save: its layout is not ours to read, and it must outlive this program.
        qzPrintf("SaveGame: %s is of version %u, newer than this program's %u; every file starts anew\n",
                 LocalSavePath(0).c_str(), s_data->version, SaveData::kVersion);
        KeepBadCopy();
        ClearAllSaveData(-1);
        cleared = true;
    } else if (StoredWord(s_data->gameData) != BlockChecksum(s_data->gameData)) {
        // Magic number and version are good here, so only the progress is given up and the
        // settings and achievements of this file are kept.
        KeepBadCopy();
        RefuseProgress("the progress checksum does not match");
        refused = true;
    }
    if (!cleared && !refused && localSize > int64_t(kSaveFileSize))
        qzPrintf("SaveGame: %s holds %lld bytes past its save; they are not read and the next save leaves "
                 "them out\n",
                 LocalSavePath(0).c_str(), static_cast<long long>(localSize - int64_t(kSaveFileSize)));
    GameData& game = GameData::Get();
    if (cleared) {
        game.MakeFresh();
        game.StoreChecksum();
    }
    if (!cleared && !refused) std::memcpy(game.Block(), s_data->gameData, SaveData::kGameDataSize);

    // Bindings applied in an earlier run come back with the save that kept them.
    if (s_data->settingsPresent) GameSettingsManager::Instance().bindingsReload = 1;
    ApplySettings();
    s_data->magic = GetTimestamp();
    s_data->version = SaveData::kVersion;
    // Writes the replacement at once. This Save copies the new progress from GameData over
    // whatever the block still held.
    if (cleared || refused) Save(false);
    delete s_load;
    s_load = nullptr;
    s_loaded = true;
    return true;
}

// With keepCopy the progress already in the block is kept and the live one is left out, so
// settings and achievements can be saved without saving the current play. Without an active
// profile nothing happens.
void SaveGame::Save(bool keepCopy) {
    qzProfile* profile = ActiveProfile();
    if (!profile || !s_data) return;
    s_data->magic = GetTimestamp();
    s_data->version = SaveData::kVersion;
    StampDateTime();
    if (!keepCopy) {
        GameData::Get().StoreChecksum();
        std::memcpy(s_data->gameData, GameData::Get().Block(), SaveData::kGameDataSize);
    }
    // Needed on the keepCopy path, where the block's sum is not otherwise refreshed, for instance
    // after a clear has zeroed it.
    StoreBlockChecksum(s_data->gameData);
    // Without a table the achievement bytes from the last load stay in the block and are written
    // again unchanged.
    if (AchievementTable::Exists()) StoreAchievementProgress();
    StoreSettings();

    auto* job = new SaveWriteJob(profile, s_data.get(), GetEngineText("PS3_SUBTITLE_SAVEINFO"));
    // An empty ring means that no save is with the queue, so this job is pushed now; otherwise
    // PollSaves pushes it when its turn comes.
    if (s_ringCount == 0) {
        ProfileJobQueue::Push(job);
    } else {
        // Starts at 1 because the front job is already with the queue and must not be deleted. A
        // waiting save of the same profile is superseded by this newer one. Of three quick saves,
        // the first is being written, the second waits, and the third takes the second's place. At
        // most one job per profile waits this way, so the loop can stop at the first match.
        for (uint32_t i = 1; i < s_ringCount; ++i) {
            if (RingAt(i)->profile != profile) continue;
            delete RingAt(i);
            RingRemoveAt(i);
            break;
        }
    }
    if (s_ringCount == kRingCapacity) {
        qzPrintf("SaveGame::Save: %u saves are waiting, this one is dropped\n", s_ringCount);
        delete job;
        return;
    }
    RingAppend(job);
}

void SaveGame::PollSaves() {
    while (s_ringCount) {
        SaveWriteJob* job = RingAt(0);
        if (job->result == ProfileJob::kResult_Running) break;
        // The next job is pushed while it is still at index 1; the removal below then makes it the
        // front. The loop goes on to test it as well.
        if (s_ringCount > 1) ProfileJobQueue::Push(RingAt(1));
        delete job;
        RingRemoveAt(0);
    }
}

// Counts from the oldest job, wrapping at the end of the array. It returns a reference so that
// RingRemoveAt can assign through it.
SaveWriteJob*& SaveGame::RingAt(uint32_t index) {
    return s_ring[(s_ringHead + index) % kRingCapacity];
}

// The caller must make sure that there is room, as Save does; on a full ring this would overwrite
// the oldest job.
void SaveGame::RingAppend(SaveWriteJob* job) {
    s_ring[s_ringTail] = job;
    s_ringTail = (s_ringTail + 1) % kRingCapacity;
    ++s_ringCount;
}

// Closes the gap by moving later jobs one place forward, so the order of saves is kept and the
// head stays put. It does not delete the job, so callers do that first. Of three jobs, removing
// index 1 moves index 2 down to it and clears the last place.
void SaveGame::RingRemoveAt(uint32_t index) {
    for (uint32_t k = index; k + 1 < s_ringCount; ++k) RingAt(k) = RingAt(k + 1);
    s_ringTail = (s_ringTail + kRingCapacity - 1) % kRingCapacity;
    s_ring[s_ringTail] = nullptr;
    if (--s_ringCount == 0) s_ringHead = s_ringTail = 0;
}

void SaveGame::ApplySettings() {
    if (!s_data) return;
    // The bytes outside the checksummed progress are checked field by field.
    CheckStoredFields();
    GameSettingsManager& settings = GameSettingsManager::Instance();
    // A save without settings gives the defaults, and the profile's control tables keep what they
    // hold.
    if (!s_data->settingsPresent) {
        settings.Init();
        return;
    }
    settings.LoadFromSave(s_data->settings);
    if (qzProfile* profile = ActiveProfile())
        for (auto& table : profile->controlTables) std::memcpy(table, s_data->controls, sizeof table);
}

void SaveGame::StoreSettings() {
    if (!s_data) return;
    GameSettingsManager::Instance().SaveToBytes(s_data->settings);
    StoreControls();
    s_data->settingsPresent = 1;
}

// The first of the profile's control tables is the one saved; ApplySettings copies it back into
// all of them.
void SaveGame::StoreControls() {
    qzProfile* profile = ActiveProfile();
    if (s_data && profile) std::memcpy(s_data->controls, profile->controlTables[0], sizeof s_data->controls);
}

void SaveGame::StampDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    StampDateTime(local);
}

void SaveGame::StampDateTime(const std::tm& local) {
    if (!s_data) return;
    SaveFileHeader& file = s_data->files[0];
    std::snprintf(file.time, sizeof file.time, "%02d:%02d", local.tm_hour % 100, local.tm_min % 100);
    // Months count from 0 and years from 1900 in this structure, so one is added and 100
    // subtracted: 5 January 2024 has month 0 and year 124 and gives 01/05/24.
    std::snprintf(file.date, sizeof file.date, "%02d/%02d/%d", (local.tm_mon + 1) % 100, local.tm_mday % 100,
                  (local.tm_year - 100) % 10000); // bounded so the field always holds it
}

void SaveGame::StoreAchievementProgress() {
    if (!s_data) return;
    for (uint32_t id = 0; id < AchievementTable::kCount; ++id)
        if (const AchievementRecord* record = GetAchievementRecord(id))
            std::memcpy(s_data->achievements + 20 * id, record, sizeof *record);
}

void SaveGame::ClearAchievementProgress() {
    if (s_data) std::memset(s_data->achievements, 0, sizeof s_data->achievements);
}
