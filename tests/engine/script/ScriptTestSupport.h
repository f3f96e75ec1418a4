// A script host on a resource manager with scripts registered by name, an injected performance counter
// (1000 ticks a second) and the log captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <list>
#include <vector>

#include "engine/core/qzLog.h"
#include "engine/core/qzMessageQueue.h"
#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/script/qzScript.h"
#include "sys/os/os.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace script_test {

inline int64_t s_now = 0;
inline std::vector<std::string> s_log;

inline void CaptureLog(const char* text) {
    s_log.emplace_back(text);
}

// A start-up script that records every reference call in the global "calls".
inline const char* const kRecorder = R"(
calls = {}
local function add(text) calls[#calls + 1] = text end
SetCreateCurrentCoroutineContextFunctionReference(function(id) add('create ' .. id) end)
SetSetCurrentCoroutineContextFunctionReference(function(id) add('set ' .. id) end)
SetClearCurrentCoroutineContextFunctionReference(function() add('clear') end)
SetCleanupCurrentCoroutineContextFunctionReference(function() add('cleanup') end)
SetUpdateCoroutinesFunctionReference(function() add('update') end)
)";

class ScriptFixture : public ::testing::Test {
protected:
    void SetUp() override {
        s_now = 0;
        s_log.clear();
        sys::SetClockForTest([] { return s_now; }, 1000);
        qzSetPrintHook(CaptureLog);
        qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
    }
    void TearDown() override {
        CurrentScriptSlot = nullptr;
        qzScript::Close();
        for (qzResourceHandle* handle : handles) resources.Release(handle);
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
        qzSetPrintHook(nullptr);
        sys::SetClockForTest(nullptr, 0);
    }

    // Registers text under a resource name, as a mounted pak would.
    void AddScript(const char* name, const std::string& text) {
        files.push_back(text);
        std::string& bytes = files.back();
        qzResourceHandle* handle = resources.Acquire(name, reinterpret_cast<uint8_t*>(bytes.data()),
                                                     static_cast<uint32_t>(bytes.size()));
        ASSERT_NE(handle, nullptr);
        handles.push_back(handle);
    }
    void Start() {
        ASSERT_TRUE(qzScript::Init());
        ASSERT_TRUE(RegisterEngineScriptFunctions());
        L = qzScript::MainState();
    }

    // Runs code on the main state; its results joined by "," (tostring of each), or "error: ...".
    std::string Run(const std::string& code) {
        const int base = lua_gettop(L);
        if (luaL_loadbuffer(L, code.data(), code.size(), "test") != 0 ||
            lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
            std::string error = std::string("error: ") + lua_tostring(L, -1);
            lua_settop(L, base);
            return error;
        }
        std::string joined;
        lua_getglobal(L, "tostring");
        for (int i = base + 1; i < lua_gettop(L); ++i) {
            lua_pushvalue(L, -1);
            lua_pushvalue(L, i);
            lua_call(L, 1, 1);
            if (!joined.empty() || i > base + 1) joined += ",";
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            joined.append(text, length);
            lua_pop(L, 1);
        }
        lua_settop(L, base);
        return joined;
    }
    // The recorder's calls since the last read, joined by ";".
    std::string TakeCalls() {
        std::string calls = Run("local t = table.concat(calls, ';') calls = {} return t");
        return calls;
    }
    int Count(const std::string& part) const {
        int count = 0;
        for (const std::string& line : s_log) count += line.find(part) != std::string::npos;
        return count;
    }

    qzResourceManager resources;
    std::vector<qzResourceHandle*> handles;
    std::list<std::string> files; // nodes stay put: the handles point into them
    lua_State* L = nullptr;
};

} // namespace script_test
