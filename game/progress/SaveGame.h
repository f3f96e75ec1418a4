// Everything the game keeps between runs, in one 3072-byte block: a header, six file headers, the
// progress of the three files, the settings record, the control words, the magic-mode byte and the
// achievement progress. It is read once at start-up through the active profile's load job and written
// whole by a save job each time the game saves. Engine thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>

class SaveLoadJob;
class SaveWriteJob;

struct SaveFileHeader {
    uint8_t reserved0[72];
    char time[8]; // "%02d:%02d"
    uint8_t reserved80[8];
    char date[16]; // "%02d/%02d/%d", the year less 2000
};
static_assert(sizeof(SaveFileHeader) == 104);

struct SaveData {
    static constexpr uint32_t kMagic = 0x54FED476;
    static constexpr uint32_t kVersion = 32;
    static constexpr size_t kSize = 3072;
    static constexpr size_t kGameDataOffset = 632;
    static constexpr size_t kGameDataSize = 536;
    static constexpr size_t kSettingsSize = 128;
    static constexpr size_t kControlCount = 64;
    static constexpr size_t kAchievementOffset = 1572;
    static constexpr size_t kAchievementSize = 26 * 20;

    uint32_t magic;
    uint32_t version;
    SaveFileHeader files[6];
    uint8_t gameData[kGameDataSize];
    uint8_t settings[kSettingsSize];
    uint8_t settingsPresent;
    uint8_t reserved1297[7];
    uint32_t controls[kControlCount];
    uint8_t reserved1560[8];
    uint8_t magicModeUnlocked;
    uint8_t reserved1569[3];
    uint8_t achievements[kAchievementSize];
    uint8_t reserved2092[980];
};
static_assert(sizeof(SaveData) == SaveData::kSize);
static_assert(offsetof(SaveData, gameData) == SaveData::kGameDataOffset);
static_assert(offsetof(SaveData, settings) == 1168);
static_assert(offsetof(SaveData, settingsPresent) == 1296);
static_assert(offsetof(SaveData, controls) == 1304);
static_assert(offsetof(SaveData, magicModeUnlocked) == 1568);
static_assert(offsetof(SaveData, achievements) == SaveData::kAchievementOffset);

class SaveGame {
public:
    enum LoadStatus : int32_t { kLoad_Running = 0, kLoad_Done = 1, kLoad_NoSave = 2 };
    static constexpr uint32_t kRingCapacity = 8;
    // The first name a refused save is kept under; later ones take ".bad.1", ".bad.2", ...
    static constexpr const char* kBadCopyName = "save0.sav.bad";

    // Gives the engine's game callbacks the save data's init, load, frame polls and shutdown.
    static void InstallHooks();
    // Makes the save data, cleared with the first player's controls captured, and puts a fresh progress
    // block (with its checksum) in it; the achievement progress stays cleared.
    static void Init();
    // Lets the queued saves finish (a few profile-job steps), then drops the save data and every job.
    static void Shutdown();
    // None before Init.
    static SaveData* Data();

    static void ClearAllSaveFiles();
    // Zeroes the block; mode -1 also captures the controls, zeroes the file headers and resets the
    // settings, any other mode only zeroes the headers.
    static void ClearAllSaveData(int32_t mode);

    // With an active profile: the load job of slot 0 into the save data, pushed.
    static void RequestLoad();
    // Once per frame: true on the frame the load was handled (the block then checked, cleared or
    // refused as needed, and the settings applied).
    static bool PollLoad();
    static int32_t GetLoadStatus();
    static bool LoadPending() { return s_load != nullptr; }
    // True once a load has been handled in this run.
    static bool Loaded() { return s_loaded; }

    static bool CheckMagic();
    // A whole 3072-byte block with the magic and a progress block whose checksum matches: what makes a
    // local file a save, whatever its description says.
    static bool IsSoundBlock(const uint8_t* block);
    static uint32_t GetTimestamp();

    // With an active profile: stamps and fills the block (the progress from GameData unless keepCopy),
    // stores its checksum and queues a save job; a queued save of the same profile is replaced.
    static void Save(bool keepCopy);
    // Once per frame: retires finished save jobs and submits the next.
    static void PollSaves();
    static uint32_t PendingSaves() { return s_ringCount; }

    static void ApplySettings();
    static void StoreSettings();
    static void StoreControls();
    static void StampDateTime();
    static void StampDateTime(const std::tm& local);
    static void StoreAchievementProgress();
    static void ClearAchievementProgress();

private:
    static void RingAppend(SaveWriteJob* job);
    static void RingRemoveAt(uint32_t index);
    static SaveWriteJob*& RingAt(uint32_t index);
    static void RefuseProgress(const char* why);
    // Renames the local save aside to the first free ".bad" name (logged).
    static void KeepBadCopy();
    // Logs a local file too short to hold a save (size -1: none was read).
    static void NoteFileSize(int64_t size);
    // Range checks of the fields the progress checksum does not cover; what is replaced is logged.
    static void CheckStoredFields();

    static std::unique_ptr<SaveData> s_data;
    static SaveLoadJob* s_load;
    static bool s_loaded;
    static SaveWriteJob* s_ring[kRingCapacity];
    static uint32_t s_ringHead;
    static uint32_t s_ringTail;
    static uint32_t s_ringCount;
};
