// The level script machine as a share of the 1/60 s frame budget: 75 running scripts of one key frame
// of 30 actions each on the heroine's layer, every action kept waiting, so each reads what it waits
// for every frame. Two mixes: 30 interact-rect waits with her inside every rect and never pressing;
// and rect and actor waits, timers, level-byte waits, flag tests, a fade and mailbox posts to her.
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
#include "game/script/ScriptKeyFrame.h"
#include "game/script/ScriptMachine.h"
#include "game/world/EnvBase.h"
#include "game/world/GameEntity.h"
#include "game/world/GameTick.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzTestHeroine.h"

namespace {

constexpr uint32_t kActions = 30;

// Runs the benchmark over 75 copies of the script layer, on a playfield layer holding rect 0 round
// her and rect 1 far from her. Skipped when a script did not load all its actions.
void RunScripts(benchmark::State& state, const qzLayerWriter& script) {
    qzResourceManager manager;
    qzServices::Set(qzServices::kSlot_ResourceManager, &manager);
    qzLayerWriter playfield(1, 1);
    playfield.AddScriptRect(0, 0, 255, 255);
    playfield.AddScriptRect(1000, 1000, 1100, 1100);
    std::vector<uint8_t> playfieldBytes = playfield.Write();
    std::vector<uint8_t> scriptBytes = script.Write();
    std::vector<qzResourceHandle*> held;
    held.push_back(manager.Acquire("bench_pf.lyr", playfieldBytes.data(), uint32_t(playfieldBytes.size())));
    for (uint32_t id = 0; id < ScriptMachine::kSlots; ++id) {
        const std::string name = "bench_pf_s" + std::to_string(id) + ".lyr";
        held.push_back(manager.Acquire(name.c_str(), scriptBytes.data(), uint32_t(scriptBytes.size())));
    }
    {
        TestHeroineScope forms; // the plain heroine
        LevelWorldFlags flags;
        EnvBase env(&flags);
        auto* layer = new GameLayer("bench_pf.lyr", nullptr, false);
        env.playfieldList.push_back(0);
        env.layers.Append(layer);
        env.player = std::make_unique<PlayerFormManager>(&env, layer, FixedFromInt(128), FixedFromInt(128));
        env.playerEntity = env.player->form;
        ScriptMachine machine(nullptr, &env);
        uint32_t loaded = 0;
        for (uint32_t id = 0; id < ScriptMachine::kSlots; ++id) {
            ScriptStartRecord record;
            std::snprintf(record.layerName, sizeof record.layerName, "bench_pf");
            record.layer = layer;
            record.scriptId = int16_t(id);
            machine.slots[id] = machine.StartScript(record);
            const LevelScript* started = machine.slots[id];
            if (started && started->keyFrames[0] && uint32_t(started->keyFrames[0]->count) == kActions)
                ++loaded;
        }
        if (loaded != ScriptMachine::kSlots) {
            state.SkipWithError("a script did not load all its actions (an action type has no class)");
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

void scripts_Update(benchmark::State& state) {
    qzLayerWriter script(1, 1);
    for (uint32_t i = 0; i < kActions; ++i) script.AddActionRecord(ScriptActionInteractRect::kType, 0, 0, 10);
    RunScripts(state, script);
}

// Actions that keep waiting while she stands in rect 0, never presses and no actor exists, with the
// number of each in one script.
struct Waiting {
    uint16_t type;
    uint8_t p1, p2, p3;
    uint16_t p4;
    uint32_t count;
};
constexpr Waiting kMix[] = {
    {217, 1, 0, 0, 0, 4},      // wait in the far rect
    {215, 0, 0, 0, 0, 4},      // wait for the press in her rect
    {219, 0, 0, 0, 0, 3},      // wait outside her rect
    {216, 50, 0, 0, 0, 3},     // wait near an actor that is not there
    {214, 51, 0, 0, 0, 3},     // wait for the press at an actor that is not there
    {221, 0, 0, 0, 65535, 3},  // a timer of 65535 frames
    {220, 7, 9, 0, 0, 3},      // wait for level byte 7 to be 9
    {181, 0, 3, 1, 255, 2},    // test a flag (once), no jump taken while others wait
    {186, 0, 31, 0, 65535, 1}, // a fade over 65535 frames: the overlay written every frame
    {194, 1, 1, 3, 4096, 2},   // post her a walk to herself
    {218, 52, 0, 0, 0, 2},     // ping an actor that never answers
};

void scripts_UpdateMix(benchmark::State& state) {
    qzLayerWriter script(1, 1);
    uint32_t total = 0;
    for (const Waiting& w : kMix)
        for (uint32_t i = 0; i < w.count; ++i, ++total)
            script.AddActionRecord(w.type, 0, w.p1, w.p2, w.p3, w.p4);
    if (total != kActions) state.SkipWithError("the mix is not 30 actions");
    RunScripts(state, script);
}

} // namespace

BENCHMARK(scripts_Update)->Name("scripts/update_75_scripts_30_rect_waits")->Unit(benchmark::kMicrosecond);

BENCHMARK(scripts_UpdateMix)
    ->Name("scripts/update_75_scripts_30_mixed_actions")
    ->Unit(benchmark::kMicrosecond);

QZ_FIGURE_CONST(scriptsUpdate, "script-machine-update-share", "scripts/update_75_scripts_30_rect_waits",
                1.0 / 60, "<0.0012", "1/60 s frame budget");
QZ_FIGURE_CONST(scriptsUpdateMix, "script-actions-update-share", "scripts/update_75_scripts_30_mixed_actions",
                1.0 / 60, "<0.00071", "1/60 s frame budget");
