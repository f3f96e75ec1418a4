// Puts arbitrary bytes in the user folder as save slot 0 and starts the game's side of it: the load with
// its checks, the progress, the achievement records and the settings record, then the level world of
// slot 0 as the title starts it, with the slot's selected item, pike ball, drinks and magic edited by
// a few more bytes, and every slot's gem count perhaps pushed to 999 and past it. Whatever the file holds,
// the progress that comes out carries its own checksum, every percent lies in 0..100, every pad code names a
// button or none, and slot 0 reaches the test level, which runs a few ticks while the heroine uses the slot's
// selected item.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/input/qzInputMap.h"
#include "engine/platform/ScanSaveSlotsJob.h"
#include "engine/platform/qzProfile.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/resource/qzResourceManager.h"
#include "game/flow/StandardWorld.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/ScreenFade.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/progress/GameSettingsManager.h"
#include "game/progress/SaveGame.h"
#include "game/ui/FileMenu.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "sys/os/os.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzSaveFileWriter.h"

namespace {

void Quiet(const char*) {}

// The test level's files, held for the process.
qzResourceManager* LevelResources() {
    static qzResourceManager manager;
    static auto files = demo_level::Files();
    for (auto& [name, bytes] : files) manager.Acquire(name.c_str(), bytes.data(), uint32_t(bytes.size()));
    return &manager;
}

// A user folder of this process's own under /tmp, and the level's files.
bool Prepare() {
    qzSetPrintHook(&Quiet);
    const std::string home = "/tmp/qzfuzz_savegame_" + std::to_string(getpid());
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    qzServices::Set(qzServices::kSlot_ResourceManager, LevelResources());
    return sys::CreateDirectories(sys::UserFolder().c_str());
}

// The input's first bytes edit slot 0 after the load as play would leave it; the rest is the save file.
struct SlotEdits {
    uint8_t selectedSlot;
    uint8_t formByte; // the pike ball's level in its low bits
    uint8_t drinks;   // potions in the low nibble, vials in the high one
    uint8_t magic;
    uint8_t owned; // bit 0: every usable item's bit set; bit 1: gem counts from 999 up (bits 2-7)
};

// Play never stores more than 999 gems, but a file can hold up to the count's 10-bit maximum; the
// word's other bits stay as the file gives them.
constexpr uint16_t kGemCountMask = 0x3FF, kMostGems = 999;

void ApplyEdits(GameData& game, const SlotEdits& edits) {
    uint8_t* block = game.Block();
    const uint8_t s = game.CurrentSlot();
    block[GameData::kSelectedItemOffset + s] = edits.selectedSlot;
    block[GameData::kFormOffset + s] = edits.formByte;
    block[GameData::kCounterOffset + s] = edits.drinks;
    block[GameData::kMagicOffset + s] = edits.magic;
    if (edits.owned & 1)
        for (uint8_t item = 1; item <= 12; ++item) game.SetItemBit(item, true);
    if (edits.owned & 2)
        for (uint32_t slot = 0; slot < GameData::kSlotCount; ++slot) {
            uint8_t* word = block + GameData::kGemWordOffset + 2 * slot;
            const uint32_t over = (uint32_t(edits.owned >> 2) + slot) % (kGemCountMask - kMostGems + 1);
            const uint16_t gems = uint16_t(kMostGems + over);
            const uint16_t value = uint16_t(((word[0] | word[1] << 8) & ~kGemCountMask) | gems);
            word[0] = uint8_t(value), word[1] = uint8_t(value >> 8);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    if (!ready || size > (1u << 16) || size < sizeof(SlotEdits)) return 0;
    SlotEdits edits;
    std::memcpy(&edits, data, sizeof edits);
    data += sizeof edits, size -= sizeof edits;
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

    ApplyEdits(game, edits);
    // The title's start of slot 0: an edited level or room falls back, the level is built and runs.
    FileMenu::StartSlot(0);
    GameStateStack::Get().Reset();
    ScreenFade::Get().Reset();
    {
        StandardWorld world(FileMenu::kFirstAreaState);
        if (!world.Env()->Built()) std::abort();
        // The selected slot's item used on the first ticks: whatever the slot, pike-ball and drink bytes
        // say, the heroine's use of it stays sound.
        GameTick& input = GameTick::Get();
        for (int tick = 0; tick < 10; ++tick) {
            input.held = tick >= 1 && tick <= 3 ? kButton_Magic : 0;
            input.newlyPressed = tick == 1 ? kButton_Magic : 0;
            world.Update();
        }
        input.held = input.newlyPressed = 0;
    }
    GameStateStack::Get().Reset();
    ScenePaletteNode::ClearCache();
    SpriteSheetNode::ReleaseSpriteIndexBuffer();
    // The level's textures go with the releases a frame would run.
    for (uint32_t i = 0; i < 2; ++i) {
        qzGpuReleaseList::Get(i).Run();
        qzGpuReleaseList::Get(i).Rewind();
    }

    SaveGame::Shutdown();
    AchievementTable::Shutdown();
    qzProfileManager::Shutdown();
    return 0;
}
