// Script triggers' per-frame cost: RunScripts of 1,000 triggers, each resuming an enter script that
// waits, against resuming 1,000 such coroutines directly through the interpreter's calls.
#include <memory>
#include <vector>

#include "bench/qzBench.h"

#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/script/qzScript.h"
#include "engine/script/qzScriptTrigger.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace {

constexpr int kTriggers = 1000;
const char* const kWaiter = "while true do coroutine.yield() end";

// A host with no context references, so only the resumes themselves are measured.
struct Host {
    Host() {
        qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
        qzScript::Init();
        for (int i = 0; i < qzScript::kReferenceCount; ++i)
            qzScript::SetReferenceSlot(static_cast<qzScript::Reference>(i), qzScript::kNoReference);
        L = qzScript::MainState();
    }
    ~Host() {
        qzScript::Close();
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
    }
    qzResourceManager resources;
    lua_State* L = nullptr;
};

void TriggerRunScripts(benchmark::State& state) {
    Host host;
    std::vector<std::unique_ptr<qzScriptTrigger>> triggers;
    for (int i = 0; i < kTriggers; ++i) {
        auto trigger = std::make_unique<qzScriptTrigger>();
        trigger->SetMode(0);
        trigger->SetScripts(kWaiter, "");
        // The first update finds the trigger's one presence and starts the enter script.
        trigger->Update(1.0f / 60.0f);
        triggers.push_back(std::move(trigger));
    }
    for (auto _ : state) {
        for (auto& trigger : triggers) trigger->RunScripts(1.0f / 60.0f);
    }
    triggers.clear();
}
BENCHMARK(TriggerRunScripts);

void TriggerResumeBare(benchmark::State& state) {
    Host host;
    std::vector<lua_State*> threads;
    for (int i = 0; i < kTriggers; ++i) {
        lua_State* thread = lua_newthread(host.L);
        luaL_ref(host.L, LUA_REGISTRYINDEX);
        luaL_loadstring(thread, kWaiter);
        lua_resume(thread, 0);
        threads.push_back(thread);
    }
    for (auto _ : state) {
        for (lua_State* thread : threads) benchmark::DoNotOptimize(lua_resume(thread, 0));
    }
}
BENCHMARK(TriggerResumeBare);

} // namespace

QZ_FIGURE(triggerRunScripts, "trigger-run-scripts-vs-lua-resume", "TriggerRunScripts", "TriggerResumeBare",
          "<=1.3", "lua_resume of the same coroutines");
