// Script triggers' per-frame cost with the game's coroutine contexts: RunScripts of 1,000 triggers, each
// updating its context's coroutines and resuming an enter script that waits, against the same context
// calls and resume of each trigger's coroutine made directly through the interpreter's API.
#include <memory>
#include <vector>

#include "bench/qzBench.h"

#include "bench/qzBenchScriptHost.h"
#include "engine/script/qzScriptTrigger.h"

namespace {

constexpr int kTriggers = 1000;
const char* const kWaiter = "while true do coroutine.yield() end";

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
    qzBenchScriptHost host;
    Triggers triggers;
};

void TriggerRunScripts(benchmark::State& state) {
    TriggerSetup setup;
    if (!setup.host.ContextsOn()) return state.SkipWithError("the start-up script set no context calls");
    Triggers& triggers = setup.triggers;
    for (auto _ : state) {
        for (auto& trigger : triggers.list) trigger->RunScripts(1.0f / 60.0f);
    }
}
BENCHMARK(TriggerRunScripts);

// The same coroutines, the triggers' own threads, with the bare interpreter calls: each context's
// coroutine update between setting and clearing it, then the resume between the same two calls. Each
// thread is found in its trigger, as RunScripts must: a list of the threads alone would spare the
// reference the visit to every trigger object that any per-trigger update makes.
void TriggerResumeBare(benchmark::State& state) {
    TriggerSetup setup;
    if (!setup.host.ContextsOn()) return state.SkipWithError("the start-up script set no context calls");
    Triggers& triggers = setup.triggers;
    for (auto _ : state) {
        for (auto& trigger : triggers.list) {
            lua_State* thread = trigger->GetSlot(0).thread;
            const int32_t id = qzBenchContextId(thread);
            qzBenchBareCall(thread, qzScript::kSetCurrentCoroutineContext, &id);
            qzBenchBareCall(thread, qzScript::kUpdateCoroutines);
            qzBenchBareCall(thread, qzScript::kClearCurrentCoroutineContext);
            benchmark::DoNotOptimize(qzBenchBareResume(thread));
        }
    }
}
BENCHMARK(TriggerResumeBare);

} // namespace

QZ_FIGURE(triggerRunScripts, "trigger-run-scripts-vs-lua-resume", "TriggerRunScripts", "TriggerResumeBare",
          "<=1.3", "lua_resume and lua_pcall of the same context calls");
