// Puts arbitrary bytes (or a valid save that a short input edits) in the user folder as save slot 0 and
// starts the game's side of it: the load with its checks, the progress, the achievement records and the
// settings record, the controls screen opened on the loaded settings (a row bound to a key from the
// input, then applied), then the file select over the loaded files, pressed by a button sequence from the
// input's tail (slots, copy, erase, the boxes' answers, Escape), then the level world of the slot it
// started (slot 0 when it started none), with the slot's selected item, pike ball, drinks and magic
// edited by a few more bytes, and every slot's gem count perhaps pushed to 999 and past it. Whatever the
// file holds, the progress that comes out carries its own checksum, every percent lies in 0..100, every
// pad code names a button or none, every slot button reads its file's time or "NEW" as the file is in
// use or not, every save the file select makes carries its checksum, the controls screen opens on the
// loaded keys and an apply leaves the input map on the settings' keys, and the slot reaches the test level,
// which runs a few ticks while the heroine uses the slot's selected item.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/input/qzControllerManager.h"
#include "engine/input/qzInputMap.h"
#include "engine/platform/ScanSaveSlotsJob.h"
#include "engine/platform/qzProfile.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/ui/qzUIButton.h"
#include "engine/ui/qzUIMessageBox.h"
#include "engine/ui/qzUIRoot.h"
#include "game/flow/StandardWorld.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/ScreenFade.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/progress/GameSettingsManager.h"
#include "game/progress/SaveGame.h"
#include "game/ui/ConfigMenu.h"
#include "game/ui/FileMenu.h"
#include "game/ui/MenuServices.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "sys/os/os.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzDemoMenus.h"
#include "tools/qzSaveFileWriter.h"

namespace {

void Quiet(const char*) {}

// The test level's files and the menus' banks, held for the process.
qzResourceManager* LevelResources() {
    static qzResourceManager manager;
    static auto files = demo_level::Files();
    static auto menus = demo_menus::Files();
    for (auto* set : {&files, &menus})
        for (auto& [name, bytes] : *set) manager.Acquire(name.c_str(), bytes.data(), uint32_t(bytes.size()));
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

// The save file's bytes. An input shorter than a save file edits a valid one instead, so that the file
// select has files in use to copy and erase and the settings hold the built-in controls: its first
// byte says which of the three files are in use (bits 0-2) and how many hours they were played (bits
// 3-7), the rest is XORed into the progress from the files' gem words on; the checksum follows the
// edits. The seeds in fuzz/corpus/save_game copy, erase, answer No and Escape, and bind a key.
std::vector<uint8_t> SaveBytes(const uint8_t* data, size_t size) {
    if (size >= qzSaveFileWriter::kHeaderSize + qzSaveFileWriter::kBlockSize) return {data, data + size};
    qzSaveBlockSource source;
    // With the built-in controls stored, so that the controls screen opens on a full set of keys.
    source.SetSettings(qzSettingsRecordSource::Defaults());
    const uint8_t used = size ? data[0] : 0;
    constexpr uint32_t kHour = 216000;
    for (uint32_t slot = 0; slot < GameData::kSlotCount; ++slot)
        if (used >> slot & 1)
            qzSaveBlockSource::MarkInUse(source.progress, slot, 1 + (used >> 3) * kHour * (slot + 1));
    for (size_t i = 1; i < size && 3 + i < source.progress.size(); ++i) source.progress[3 + i] ^= data[i];
    return qzSaveFileWriter::Build("a save", qzSaveFileWriter::BuildBlock(source));
}

// One step of the file select's button sequence, a byte: bits 0-2 the button (7 the quit button),
// bits 3-4 what is done (0 press it, 1 answer the box Yes, 2 answer No, 3 Escape), bits 5-7 the frames
// that run after it, less one.
constexpr size_t kMostSteps = 48;
constexpr int kSlideInFrames = 70;

MenuInputFrame g_input;

void Frame(FileMenu& menu) {
    menu.Update();
    qzUIRoot::Get().Update(1.0f / 60.0f);
    g_input = MenuInputFrame{};
}

// Every slot button reads its file's time when the file is in use, else "NEW".
void CheckLabels(const FileMenu& menu) {
    const GameData& game = GameData::Get();
    for (uint8_t slot = 0; slot < GameData::kSlotCount; ++slot) {
        uint32_t time = 0;
        std::memcpy(&time, game.Block() + GameData::kPlayTimeOffset + 4 * slot, sizeof time);
        const std::string expected = FileMenu::SlotInUse(game, slot) ? FileMenu::FormatPlayTime(time) : "NEW";
        if (menu.Label(slot) != expected) std::abort();
    }
}

// The menus without sound, music or cursor, on the fuzzer's input; every save a screen asks for stores
// the progress with its checksum.
const MenuServices& QuietServices() {
    static const MenuServices services = [] {
        MenuServices s = Menu::DefaultServices();
        s.readInput = [](MenuInputFrame& out) { out = g_input; };
        s.playSound = [](int32_t) {};
        s.playMusic = [](int32_t) {};
        s.fadeOutMusic = [](int32_t) {};
        s.musicPlaying = [](int32_t) { return true; };
        s.showCursor = [](bool) {};
        s.requestQuit = [](int32_t) {};
        s.saveProgress = [] {
            Menu::DefaultServices().saveProgress();
            const GameData& game = GameData::Get();
            if (game.StoredChecksum() != game.ComputeChecksum()) std::abort();
        };
        return s;
    }();
    return services;
}

qzInputMap* g_map = nullptr;

// The controls screen on the loaded settings: it shows their keys; a row is pressed and the map
// captures a key, then apply (when every action is bound) leaves the map on the settings' keys.
void DriveControls(uint8_t row, uint8_t key) {
    constexpr float kStep = 1.0f / 60.0f;
    Menu::SetServices(&QuietServices());
    qzUI::Init(1920.0f, 1080.0f, 1920.0f, 1080.0f);
    GameStateStack::Get().Reset();
    qzControllerManager controllers;
    qzInputMap map(0, nullptr, &controllers);
    map.Update(kStep);
    g_map = &map;
    ConfigMenu::SetMapQuery([] { return g_map; });
    ConfigMenu::CoolDown() = 0.0f;
    {
        const GameSettingsManager& settings = GameSettingsManager::Instance();
        ConfigMenu menu;
        for (uint32_t i = 0; i < GameSettingsManager::kBindableCount; ++i)
            if (menu.WorkingKey(GameSettingsManager::kBindableActions[i]) != settings.keys[i]) std::abort();
        menu.OnButton(int32_t(row % ConfigMenu::kActions));
        menu.UpdateState();
        controllers.PressKey(key);
        map.Update(kStep);
        menu.UpdateState();
        controllers.ClearKeys();
        map.Update(kStep);
        menu.UpdateState();
        if (menu.ApplyEnabled()) {
            menu.OnButton(ConfigMenu::kApply);
            for (uint32_t i = 0; i < GameSettingsManager::kBindableCount; ++i) {
                const uint32_t action = GameSettingsManager::kBindableActions[i];
                if (action < map.ActionCount() && map.Key(action) != settings.keys[i]) std::abort();
            }
        }
    }
    ConfigMenu::SetMapQuery(nullptr);
    g_map = nullptr;
    GameStateStack::Get().Reset();
    qzUI::Shutdown();
    Menu::SetServices(nullptr);
}

// Runs the file select over the loaded files; true when it started a slot, which is then current.
bool DriveFileSelect(const uint8_t* steps, size_t count) {
    Menu::SetServices(&QuietServices());
    qzUI::Init(1920.0f, 1080.0f, 1920.0f, 1080.0f);
    GameStateStack& stack = GameStateStack::Get();
    stack.Reset();
    bool started = false;
    {
        FileMenu menu;
        CheckLabels(menu);
        for (int frame = 0; frame < kSlideInFrames; ++frame) Frame(menu);
        for (size_t i = 0; i < std::min(count, kMostSteps) && !stack.busy; ++i) {
            const uint8_t step = steps[i];
            const int32_t button = step & 7;
            switch ((step >> 3) & 3) {
            case 0:
                // Only what a player can press: a disabled button takes neither clicks nor focus.
                if (qzUIButton* pressed = menu.Button(button);
                    pressed && (pressed->flags & qzUINode::kFlagEnabled))
                    pressed->Press(5);
                break;
            case 3:
                g_input.keyHeld[27] = g_input.keyPressed[27] = true;
                break;
            default:
                qzUIMessageBox::result =
                    (step >> 3 & 3) == 1 ? qzUIMessageBox::kResult_Yes : qzUIMessageBox::kResult_No;
                qzUIMessageBox::answered = 1;
                break;
            }
            for (int frame = 0; frame <= step >> 5; ++frame) Frame(menu);
            CheckLabels(menu);
        }
        // A start asks for its state once its slide-out is over.
        for (int frame = 0; frame < 80 && menu.Leaving() && !stack.busy; ++frame) Frame(menu);
        const uint8_t state = GameData::Get().Location().stateNumber;
        started = stack.busy && (state == FileMenu::kFirstAreaState || state == FileMenu::kModeSelectState);
    }
    stack.Reset();
    qzUI::Shutdown();
    Menu::SetServices(nullptr);
    g_input = MenuInputFrame{};
    return started;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    if (!ready || size > (1u << 16) || size < sizeof(SlotEdits) + 1) return 0;
    SlotEdits edits;
    std::memcpy(&edits, data, sizeof edits);
    data += sizeof edits, size -= sizeof edits;
    // The file select's steps are the input's last bytes, as many as the next byte says.
    const size_t stepCount = std::min<size_t>(data[0], size - 1);
    data += 1, size -= 1 + stepCount;
    const uint8_t* steps = data + size;
    if (!qzSaveFileWriter::WriteFile(LocalSavePath(0), SaveBytes(data, size))) return 0;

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

    // The row and the key come from bytes the slot edits use too.
    DriveControls(edits.drinks, edits.magic);
    ApplyEdits(game, edits);
    // The file select's start, else its start step for slot 0: an edited level or room falls back, the
    // level is built and runs.
    if (!DriveFileSelect(steps, stepCount)) FileMenu::StartSlot(0);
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
