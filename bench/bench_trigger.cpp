// Script triggers' per-frame cost: RunScripts of 1,000 triggers, each resuming an enter script that
// waits, against resuming each trigger's coroutine directly through the interpreter's call.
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

// 1,000 triggers whose enter scripts have started and wait.
struct Triggers {
    Triggers() {
        for (int i = 0; i < kTriggers; ++i) {
            auto trigger = std::make_unique<qzScriptTrigger>();
            trigger->SetMode(0);
            trigger->SetScripts(kWaiter, "");
            // The first update finds the trigger's one presence and starts the enter script.
            trigger->Update(1.0f / 60.0f);
            list.push_back(std::move(trigger));
        }
    }
    std::vector<std::unique_ptr<qzScriptTrigger>> list;
};

// Each run makes its own host and triggers and takes them down again, threads first, before the next
// benchmark (the script benchmarks close the program's script state when they end). Both benchmarks
// make them in the same order from a fresh state, so neither gains from where its allocations fell.
struct TriggerSetup {
    Host host;
    Triggers triggers;
};

void TriggerRunScripts(benchmark::State& state) {
    TriggerSetup setup;
    Triggers& triggers = setup.triggers;
    for (auto _ : state) {
        for (auto& trigger : triggers.list) trigger->RunScripts(1.0f / 60.0f);
    }
}
BENCHMARK(TriggerRunScripts);

// The same coroutines, the triggers' own threads, resumed with the bare interpreter call. Each is
// found in its trigger, as RunScripts must: a list of the threads alone would spare the reference the
// visit to every trigger object that any per-trigger update makes.
void TriggerResumeBare(benchmark::State& state) {
    TriggerSetup setup;
    Triggers& triggers = setup.triggers;
    for (auto _ : state) {
        for (auto& trigger : triggers.list) benchmark::DoNotOptimize(lua_resume(trigger->GetSlot(0).thread, 0));
    }
}
BENCHMARK(TriggerResumeBare);

} // namespace

QZ_FIGURE(triggerRunScripts, "trigger-run-scripts-vs-lua-resume", "TriggerRunScripts", "TriggerResumeBare",
          "<=1.3", "lua_resume of the same coroutines");
