// The script host's per-frame costs against the bare interpreter calls they wrap, in the same run: a
// resume of a thread that yields at once, and a scripted component's frame update (three reference
// calls) against the same three calls made with lua_rawgeti and lua_pcall.
#include <cstring>

#include "bench/qzBench.h"

#include "engine/core/qzServices.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/script/qzScript.h"
#include "engine/script/qzScriptedComponent.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace {

const char* const kYielder = "while true do coroutine.yield() end";

// A host on its own resource manager with context references that do nothing.
struct Host {
    Host() {
        qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
        qzScript::Init();
        L = qzScript::MainState();
        luaL_dostring(L, "SetSetCurrentCoroutineContextFunctionReference(function(id) end)\n"
                         "SetClearCurrentCoroutineContextFunctionReference(function() end)\n"
                         "SetUpdateCoroutinesFunctionReference(function() end)");
    }
    ~Host() {
        qzScript::Close();
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
    }
    qzResourceManager resources;
    lua_State* L = nullptr;
};

void ScriptResumeHost(benchmark::State& state) {
    Host host;
    for (int i = 0; i < qzScript::kReferenceCount; ++i)
        qzScript::SetReferenceSlot(static_cast<qzScript::Reference>(i), qzScript::kNoReference);
    lua_State* thread = qzScript::CreateThread();
    qzScript::SetInstanceScript(thread, kYielder, 0);
    for (auto _ : state) benchmark::DoNotOptimize(qzScript::ResumeThread(thread));
    qzScript::ReleaseThread(thread);
}
BENCHMARK(ScriptResumeHost);

void ScriptResumeBare(benchmark::State& state) {
    Host host;
    lua_State* thread = lua_newthread(host.L);
    luaL_loadstring(thread, kYielder);
    for (auto _ : state) benchmark::DoNotOptimize(lua_resume(thread, 0));
    lua_pop(host.L, 1);
}
BENCHMARK(ScriptResumeBare);

void ScriptComponentUpdateHost(benchmark::State& state) {
    Host host;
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
    Host host;
    lua_State* thread = qzScript::CreateThread();
    const int32_t set = qzScript::ReferenceSlot(qzScript::kSetCurrentCoroutineContext);
    const int32_t update = qzScript::ReferenceSlot(qzScript::kUpdateCoroutines);
    const int32_t clear = qzScript::ReferenceSlot(qzScript::kClearCurrentCoroutineContext);
    for (auto _ : state) {
        lua_rawgeti(thread, LUA_REGISTRYINDEX, set);
        lua_pushnumber(thread, 0);
        lua_pcall(thread, 1, 0, 0);
        lua_rawgeti(thread, LUA_REGISTRYINDEX, update);
        lua_pcall(thread, 0, 0, 0);
        lua_rawgeti(thread, LUA_REGISTRYINDEX, clear);
        lua_pcall(thread, 0, 0, 0);
    }
    qzScript::ReleaseThread(thread);
}
BENCHMARK(ScriptComponentUpdateBare);

} // namespace

QZ_FIGURE(scriptResume, "script-resume-vs-lua-resume", "ScriptResumeHost", "ScriptResumeBare", "<=1.25",
          "bare lua_resume");
QZ_FIGURE(scriptComponent, "script-component-update-vs-pcall", "ScriptComponentUpdateHost",
          "ScriptComponentUpdateBare", "<=1.2", "lua_rawgeti and lua_pcall");
