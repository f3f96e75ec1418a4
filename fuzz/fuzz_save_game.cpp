// Puts arbitrary bytes in the user folder as save slot 0 and starts the game's side of it: the load
// with its checks, the progress, the achievement records and the settings record. Whatever the file
// holds, the progress that comes out carries its own checksum, every percent lies in 0..100 and every
// pad code names a button or none.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/qzLog.h"
#include "engine/input/qzInputMap.h"
#include "engine/platform/ScanSaveSlotsJob.h"
#include "engine/platform/qzProfile.h"
#include "game/framework/AchievementTable.h"
#include "game/framework/GameData.h"
#include "game/framework/GameSettingsManager.h"
#include "game/framework/SaveGame.h"
#include "sys/os/os.h"
#include "tools/qzSaveFileWriter.h"

namespace {

void Quiet(const char*) {}

// A user folder of this process's own under /tmp.
bool Prepare() {
    qzSetPrintHook(&Quiet);
    const std::string home = "/tmp/qzfuzz_savegame_" + std::to_string(getpid());
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    return sys::CreateDirectories(sys::UserFolder().c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    if (!ready || size > (1u << 16)) return 0;
    if (!qzSaveFileWriter::WriteFile(LocalSavePath(0), std::vector<uint8_t>(data, data + size))) return 0;

    qzProfileManager::Init();
    qzProfileManager::Profile()->SetActive(true);
    SaveGame::Init();
    SaveGame::RequestLoad();
    for (int frame = 0; frame < 8 && (SaveGame::LoadPending() || SaveGame::PendingSaves()); ++frame) {
        qzProfileManager::RunFrame();
        SaveGame::PollLoad();
        SaveGame::PollSaves();
    }
    if (SaveGame::LoadPending() || !SaveGame::Loaded()) std::abort();

    GameData& game = GameData::Get();
    game.Init();
    if (game.StoredChecksum() != game.ComputeChecksum()) std::abort();
    AchievementTable::Init();
    for (uint32_t id = 0; id < AchievementTable::kCount; ++id) {
        const float percent = GetAchievementRecord(id)->percent;
        if (!(percent >= 0.0f && percent <= 100.0f)) std::abort();
    }
    GameSettingsManager& settings = GameSettingsManager::Instance();
    settings.bindingsReload = 1;
    settings.LoadFromSave(SaveGame::Data()->settings);
    for (uint32_t code : settings.padCodes)
        if (code > qzInputMap::kUnmappedButton) std::abort();
    // Stored controls are used, and so checked, only with stored settings.
    if (SaveGame::Data()->settingsPresent)
        for (uint32_t code : SaveGame::Data()->controls)
            if (code > qzInputMap::kUnmappedButton) std::abort();

    SaveGame::Shutdown();
    AchievementTable::Shutdown();
    qzProfileManager::Shutdown();
    return 0;
}
