// Runs arbitrary text as a script resource on a script thread of the host, with an instruction limit
// so that loops end, and resumes it a few times. Precompiled chunks (a leading escape byte) have a fuzz
// target of their own.
#include <cstddef>
#include <cstdint>

#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/script/qzScript.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace {

constexpr int kInstructionLimit = 200000;

void StopRunaway(lua_State* state, lua_Debug*) {
    luaL_error(state, "instruction limit");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0 && data[0] == 0x1B) return 0;
    qzResourceManager resources;
    qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
    qzResourceHandle* handle =
        resources.Acquire("fuzz:script.lua", const_cast<uint8_t*>(data), static_cast<uint32_t>(size));
    if (qzScript::Init() && RegisterEngineScriptFunctions()) {
        lua_State* thread = qzScript::CreateThread();
        if (thread) {
            lua_sethook(thread, StopRunaway, LUA_MASKCOUNT, kInstructionLimit);
            qzScriptTriggerSlot slot;
            slot.thread = thread;
            CurrentScriptSlot = &slot;
            if (qzScript::LoadFile(thread, "fuzz:script.lua") == 0) {
                for (int resume = 0; resume < 4 && qzScript::ResumeThread(thread) == 1; ++resume) {
                }
            }
            CurrentScriptSlot = nullptr;
            qzScript::ReleaseThread(thread);
        }
    }
    qzScript::Close();
    if (handle) resources.Release(handle);
    qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
    return 0;
}
