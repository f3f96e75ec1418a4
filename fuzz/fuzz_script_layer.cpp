// Runs a script layer made of arbitrary bytes, both as a level's playfield and as the script file that
// playfield's actions ask for (under every script id), for 300 frames with a heroine walking across
// the layer and pressing interact now and then, and a dialogue that opens and closes with an answer.
// The first byte picks whether the layer is the fuzzed bytes themselves or a well-formed layer whose
// records (every action type, with any parameters) and rects come from them. Every type runs the class
// the game builds in for it (a type without one is logged and skipped, as in the game). The save point
// saves for real, into a user folder made for the process under a fresh temporary
// XDG_DATA_HOME. Nothing may be read outside the bytes, nothing may hang, and every resource taken must
// be given back.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>

#include "engine/core/qzServices.h"
#include "engine/platform/qzProfile.h"
#include "engine/resource/qzResourceManager.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/ScreenFade.h"
#include "game/progress/GameData.h"
#include "game/player/PlayerForms.h"
#include "game/progress/SaveGame.h"
#include "game/script/LevelScript.h"
#include "game/script/ScriptMachine.h"
#include "game/world/EnvBase.h"
#include "game/world/GameEntity.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "game/world/LevelObjectSpawn.h"
#include "sys/os/os.h"
#include "tools/qzLayerWriter.h"

namespace {

constexpr int kFrames = 300;

// Opens when a conversation starts and closes after a while with an answer.
class FuzzDialogue : public DialogueManager {
public:
    using DialogueManager::DialogueManager;
    bool IsIdle() const override { return open == 0; }
    void StartConversation(uint32_t id) override {
        DialogueManager::StartConversation(id);
        open = 1 + id % 40;
    }
    bool Finished() const override { return finished; }
    uint8_t Answer() const override { return answer; }
    void OnScriptsRan() override {
        finished = false;
        if (open && --open == 0) {
            finished = true;
            answer = uint8_t(lastConversation & 1);
        }
    }
    uint32_t open = 0;
    bool finished = false;
    uint8_t answer = 0;
};

std::vector<uint8_t> WellFormedLayer(const uint8_t* data, size_t size) {
    qzLayerWriter writer(1, 1);
    size_t at = 0;
    for (int r = 0; r < 4 && at + 8 <= size; ++r, at += 8)
        writer.AddScriptRect(
            uint16_t(data[at] | data[at + 1] << 8), uint16_t(data[at + 2] | data[at + 3] << 8),
            uint16_t(data[at + 4] | data[at + 5] << 8), uint16_t(data[at + 6] | data[at + 7] << 8));
    // Key frames 0-7 so that they follow each other; p1 mostly a rect, an actor or a sub-operation
    // (0-23), sometimes any byte; the flags byte carries the facing bit.
    for (; at + 8 <= size; at += 8) {
        const uint8_t p1 = data[at + 7] & 0x80 ? data[at + 2] : uint8_t(data[at + 2] % 24);
        writer.AddActionRecord(uint16_t(178 + data[at] % 48), data[at + 1] % 8, p1, data[at + 3],
                               data[at + 4], uint16_t(data[at + 5] | data[at + 6] << 8),
                               uint8_t(data[at + 7] & 0x30));
    }
    return writer.Write();
}

// Once a process: a fresh user folder under a temporary XDG_DATA_HOME, an active profile and the save
// data, so that saves go to disk there and never to the user's own folder.
void SetUpSaving() {
    static bool done = false;
    if (done) return;
    done = true;
    static char root[] = "/tmp/qzfuzzscriptXXXXXX";
    if (!::mkdtemp(root)) std::abort();
    ::setenv("XDG_DATA_HOME", root, 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    });
    if (!sys::CreateDirectories(sys::UserFolder().c_str())) std::abort();
    qzProfileManager::Init();
    qzProfileManager::Profile()->SetActive(true);
    SaveGame::Init();
}

// Lets queued saves run their jobs.
void RunSaves() {
    qzProfileManager::RunFrame();
    SaveGame::PollSaves();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 16)) return 0;
    const uint8_t pick = data[0];
    std::vector<uint8_t> layer =
        (pick & 1) ? WellFormedLayer(data + 1, size - 1) : std::vector<uint8_t>(data + 1, data + size);
    if (layer.empty()) layer.push_back(0);

    SetUpSaving();
    GameData::Get().MakeFresh();
    GameStateStack::Get().Reset();
    ScreenFade::Get().Reset();
    PlayerLiveForm = PlayerTargetForm = 0;
    PlayerControlByte = 1;
    ScriptMachine::ClearRegistry();
    // The heroine the scripts meet is the game's own human form.
    [[maybe_unused]] static const bool forms = (PlayerForms::Install(), true);

    qzResourceManager manager;
    qzServices::Set(qzServices::kSlot_ResourceManager, &manager);
    std::vector<qzResourceHandle*> held;
    held.push_back(manager.Acquire("cave_pf_1.lyr", layer.data(), uint32_t(layer.size())));
    for (int id = 0; id < 256; ++id) {
        const std::string name = "cave_pf_1_s" + std::to_string(id) + ".lyr";
        held.push_back(manager.Acquire(name.c_str(), layer.data(), uint32_t(layer.size())));
    }
    {
        LevelWorldFlags flags;
        EnvBase env(&flags);
        env.dialogue = std::make_unique<FuzzDialogue>(&env);
        auto* playfield = new GameLayer("cave_pf_1.lyr", nullptr, false);
        env.playfieldList.push_back(0);
        env.layers.Append(playfield);
        env.layerKinds.push_back(EnvBase::kKind_Playfield);
        env.player = std::make_unique<PlayerFormManager>(&env, playfield, 0, 0);
        env.playerEntity = env.player->form;
        env.playerEntity->state = 2;
        ScriptMachine machine(nullptr, &env);
        for (int frame = 0; frame < kFrames; ++frame) {
            // She walks right along a row the first byte picks, pressing interact every seventh frame.
            env.playerEntity->position =
                FixedVec2{FixedFromInt(frame * 3 - 20) + 2047, FixedFromInt((pick >> 1) * 2) - 4095};
            GameTick::Get().newlyPressed = uint16_t(frame % 7 == 0 ? kButton_Interact : 0);
            machine.Update();
            RunSaves();
            if (machine.ScriptCount() > ScriptMachine::kSlots) std::abort();
        }
    }
    for (int i = 0; i < 16 && SaveGame::PendingSaves(); ++i) RunSaves();
    GameTick::Get().newlyPressed = 0;
    ScriptMachine::ClearRegistry();
    GameStateStack::Get().Reset();
    ScenePaletteNode::ClearCache();
    for (qzResourceHandle* handle : held)
        if (handle) manager.Release(handle);
    qzServices::ClearIf(qzServices::kSlot_ResourceManager, &manager);
    if (manager.HandleCount() != 0) std::abort();
    return 0;
}
