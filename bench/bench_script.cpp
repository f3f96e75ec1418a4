// The script host's per-frame costs against the bare interpreter calls they wrap, in the same run, with
// the game's coroutine contexts: a resume of a thread that yields at once (the context set and cleared
// around it), and a scripted component's frame update (three reference calls), each against the same
// calls made with lua_rawgeti, lua_pcall and lua_resume.
#include <cstring>

#include "bench/qzBench.h"

#include "bench/qzBenchScriptHost.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/script/qzScriptedComponent.h"

extern "C" {
#include "lauxlib.h"
}

namespace {

const char* const kYielder = "while true do coroutine.yield() end";

void ScriptResumeHost(benchmark::State& state) {
    qzBenchScriptHost host;
    if (!host.ContextsOn()) return state.SkipWithError("the start-up script set no context calls");
    lua_State* thread = qzScript::CreateThread();
    qzScript::SetInstanceScript(thread, kYielder, 0);
    for (auto _ : state) benchmark::DoNotOptimize(qzScript::ResumeThread(thread));
    qzScript::ReleaseThread(thread);
}
BENCHMARK(ScriptResumeHost);

// A thread of the host's, so it has a context to set, resumed with the bare calls.
void ScriptResumeBare(benchmark::State& state) {
    qzBenchScriptHost host;
    if (!host.ContextsOn()) return state.SkipWithError("the start-up script set no context calls");
    lua_State* thread = qzScript::CreateThread();
    luaL_loadstring(thread, kYielder);
    for (auto _ : state) benchmark::DoNotOptimize(qzBenchBareResume(thread));
    qzScript::ReleaseThread(thread);
}
BENCHMARK(ScriptResumeBare);

void ScriptComponentUpdateHost(benchmark::State& state) {
    qzBenchScriptHost host;
    if (!host.ContextsOn()) return state.SkipWithError("the start-up script set no context calls");
    qzScriptedComponentRecord record = {};
    std::strcpy(reinterpret_cast<char*>(record.scriptData), "bench:none.lua");
    qzObject* component = qzCreateObject(qzClassId::qzScriptedComponent, nullptr, &record);
    if (!component) {
        state.SkipWithError("no scripted component");
        return;
    }
    for (auto _ : state) static_cast<qzScriptedComponent*>(component)->Update(1.0f / 60.0f);
    delete component;
}
BENCHMARK(ScriptComponentUpdateHost);

void ScriptComponentUpdateBare(benchmark::State& state) {
    qzBenchScriptHost host;
    if (!host.ContextsOn()) return state.SkipWithError("the start-up script set no context calls");
    lua_State* thread = qzScript::CreateThread();
    const int32_t id = qzBenchContextId(thread);
    for (auto _ : state) {
        qzBenchBareCall(thread, qzScript::kSetCurrentCoroutineContext, &id);
        qzBenchBareCall(thread, qzScript::kUpdateCoroutines);
        qzBenchBareCall(thread, qzScript::kClearCurrentCoroutineContext);
    }
    qzScript::ReleaseThread(thread);
}
BENCHMARK(ScriptComponentUpdateBare);

} // namespace

QZ_FIGURE(scriptResume, "script-resume-vs-lua-resume", "ScriptResumeHost", "ScriptResumeBare", "<=1.25",
          "lua_resume between the same context calls");
QZ_FIGURE(scriptComponent, "script-component-update-vs-pcall", "ScriptComponentUpdateHost",
          "ScriptComponentUpdateBare", "<=1.2", "lua_rawgeti and lua_pcall");
