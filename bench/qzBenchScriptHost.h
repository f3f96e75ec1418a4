// A script host as the game starts it: its own resource manager holding the engine's start-up script,
// whose coroutine contexts are set and cleared around every resume and update; and those calls made
// with the bare interpreter API, for references that do the same work without the host.
#pragma once

#include <string>

#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/script/qzScript.h"
#include "tools/qzDemoScripts.h"

extern "C" {
#include "lua.h"
}

struct qzBenchScriptHost {
    qzBenchScriptHost() : common(DemoCommonScript()) {
        qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
        handle = resources.Acquire("_engine:qzcommon.lua", reinterpret_cast<uint8_t*>(common.data()),
                                   static_cast<uint32_t>(common.size()));
        qzScript::Init();
        L = qzScript::MainState();
    }
    ~qzBenchScriptHost() {
        qzScript::Close();
        if (handle) resources.Release(handle);
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
    }
    // Whether the start-up script set the context calls: without them a figure measures less than the game.
    bool ContextsOn() const {
        return qzScript::ReferenceSlot(qzScript::kSetCurrentCoroutineContext) != qzScript::kNoReference &&
               qzScript::ReferenceSlot(qzScript::kClearCurrentCoroutineContext) != qzScript::kNoReference &&
               qzScript::ReferenceSlot(qzScript::kUpdateCoroutines) != qzScript::kNoReference;
    }
    qzResourceManager resources;
    std::string common;
    qzResourceHandle* handle = nullptr;
    lua_State* L = nullptr;
};

// The context id the host passes for a thread.
inline int32_t qzBenchContextId(lua_State* thread) {
    const CoroutineContext* context = qzScript::ThreadState(thread)->context;
    return context ? context->id.value.integer : 0;
}

// A reference call with the bare API: the function from the registry, its argument, a protected call.
inline void qzBenchBareCall(lua_State* thread, qzScript::Reference reference, const int32_t* id = nullptr) {
    lua_rawgeti(thread, LUA_REGISTRYINDEX, qzScript::ReferenceSlot(reference));
    if (id) lua_pushinteger(thread, *id);
    lua_pcall(thread, id ? 1 : 0, 0, 0);
}

// A resume wrapped in the context calls, as a plain interpreter keeping the same contexts must make it.
inline int qzBenchBareResume(lua_State* thread) {
    const int32_t id = qzBenchContextId(thread);
    qzBenchBareCall(thread, qzScript::kSetCurrentCoroutineContext, &id);
    const int status = lua_resume(thread, 0);
    qzBenchBareCall(thread, qzScript::kClearCurrentCoroutineContext);
    return status;
}
