// The level script machine as a share of the 1/60 s frame budget: 75 running scripts, each a key frame
// of 30 interact-rect waits on the heroine's layer, with her standing inside every rect and never
// pressing, so every wait reads her position, the dialogue and the press each frame and keeps waiting.
// One iteration is one ScriptManager::Update.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/qzBench.h"
#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceManager.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/script/LevelScript.h"
#include "game/script/ScriptActionInteractRect.h"
#include "game/script/ScriptMachine.h"
#include "game/world/EnvBase.h"
#include "game/world/GameEntity.h"
#include "game/world/GameTick.h"
#include "tools/qzLayerWriter.h"

namespace {

constexpr uint32_t kWaits = 30;

void scripts_Update(benchmark::State& state) {
    qzResourceManager manager;
    qzServices::Set(qzServices::kSlot_ResourceManager, &manager);
    qzLayerWriter playfield(1, 1);
    playfield.AddScriptRect(0, 0, 255, 255);
    std::vector<uint8_t> playfieldBytes = playfield.Write();
    qzLayerWriter script(1, 1);
    for (uint32_t i = 0; i < kWaits; ++i) script.AddActionRecord(ScriptActionInteractRect::kType, 0, 0, 10);
    std::vector<uint8_t> scriptBytes = script.Write();
    std::vector<qzResourceHandle*> held;
    held.push_back(manager.Acquire("bench_pf.lyr", playfieldBytes.data(), uint32_t(playfieldBytes.size())));
    for (uint32_t id = 0; id < ScriptMachine::kSlots; ++id) {
        const std::string name = "bench_pf_s" + std::to_string(id) + ".lyr";
        held.push_back(manager.Acquire(name.c_str(), scriptBytes.data(), uint32_t(scriptBytes.size())));
    }
    {
        LevelWorldFlags flags;
        EnvBase env(&flags);
        auto* layer = new GameLayer("bench_pf.lyr", nullptr, false);
        env.playfieldList.push_back(0);
        env.layers.Append(layer);
        env.player = std::make_unique<PlayerFormManager>(&env, layer, FixedFromInt(128), FixedFromInt(128));
        env.playerEntity = env.player->form;
        ScriptMachine machine(nullptr, &env);
        for (uint32_t id = 0; id < ScriptMachine::kSlots; ++id) {
            ScriptStartRecord record;
            std::snprintf(record.layerName, sizeof record.layerName, "bench_pf");
            record.layer = layer;
            record.scriptId = int16_t(id);
            machine.slots[id] = machine.StartScript(record);
        }
        if (machine.ScriptCount() != ScriptMachine::kSlots) {
            state.SkipWithError("the scripts did not load");
        } else {
            GameTick::Get().newlyPressed = 0;
            for (auto _ : state) machine.Update();
            if (machine.ScriptCount() != ScriptMachine::kSlots) state.SkipWithError("a script ended");
        }
    }
    ScenePaletteNode::ClearCache();
    for (qzResourceHandle* handle : held)
        if (handle) manager.Release(handle);
    qzServices::ClearIf(qzServices::kSlot_ResourceManager, &manager);
}

} // namespace

BENCHMARK(scripts_Update)->Name("scripts/update_75_scripts_30_rect_waits")->Unit(benchmark::kMicrosecond);

QZ_FIGURE_CONST(scriptsUpdate, "script-machine-update-share", "scripts/update_75_scripts_30_rect_waits",
                1.0 / 60, "<0.005", "1/60 s frame budget");
