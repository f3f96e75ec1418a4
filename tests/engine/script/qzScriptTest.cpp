// The script host: start-up, loading, threads on the injected clock, reference calls, tracebacks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/script/ScriptTestSupport.h"

namespace {

using script_test::s_log;
using script_test::s_now;
using script_test::ScriptFixture;

// The two names Start looks up on its own. Text must be added under them before Start, and kCommon
// runs ahead of kAutoload.
constexpr const char* kCommon = "_engine:qzcommon.lua";
constexpr const char* kAutoload = "autoload:common.lua";

// The engine's start-up script missing is said once, by name; the game's is optional.
TEST_F(ScriptFixture, InitWithoutStartupScriptsRegistersEveryGlobalAndNoNativeAccess) {
    Start();
    // Run gives back a chunk's results as text, so a global that does not exist reads as "nil".
    for (const char* name : {"print",
                             "rand",
                             "volume",
                             "SetCreateCurrentCoroutineContextFunctionReference",
                             "SetSetCurrentCoroutineContextFunctionReference",
                             "SetClearCurrentCoroutineContextFunctionReference",
                             "SetCleanupCurrentCoroutineContextFunctionReference",
                             "SetUpdateCoroutinesFunctionReference",
                             "loadfile",
                             "sleep",
                             "timer",
                             "clearTimer",
                             "setDoF",
                             "setBloom",
                             "setDepthFog",
                             "coroutine",
                             "require",
                             "string",
                             "table",
                             "math",
                             "dofile"})
        EXPECT_NE(Run(std::string("return type(") + name + ")"), "nil") << name;
    EXPECT_EQ(Run("return type(io), type(os), type(debug), type(package.loadlib)"), "nil,nil,nil,nil");
    // The Lua searchers stay, the two that load native libraries go.
    EXPECT_EQ(Run("return type(package.loaders[1]), type(package.loaders[2]), type(package.loaders[3])"),
              "function,function,nil");
    // select('#') counts results, so a print that returned nil would give 1 here, where no result
    // gives 0.
    EXPECT_EQ(Run("return select('#', print('x')), select('#', print(2)), select('#', print('x', 1))"),
              "0,0,0");
    ASSERT_EQ(s_log.size(), 1u);
    EXPECT_NE(s_log[0].find("start-up script _engine:qzcommon.lua is missing"), std::string::npos)
        << s_log[0];
    // The main state has thread data but no coroutine context; CreateThread is what gives a thread
    // one.
    EXPECT_EQ(qzScript::ThreadState(L)->context, nullptr);
}

TEST_F(ScriptFixture, StartupScriptsRunInOrderAndABrokenFirstOneIsReported) {
    // With (order or '') each script works whether or not the other ran, so the final text shows
    // both which scripts ran and in what order.
    AddScript(kCommon, "order = (order or '') .. 'engine'");
    AddScript(kAutoload, "order = (order or '') .. '+autoload'");
    Start();
    EXPECT_EQ(Run("return order"), "engine+autoload");
    // The second half needs a fresh state, since a surviving order would still begin with
    // "engine".
    qzScript::Close();

    s_log.clear();
    files.front() = "order = = 1";
    Start();
    EXPECT_EQ(Run("return order"), "+autoload");
    ASSERT_FALSE(s_log.empty());
    // rfind with position 0 tests for a prefix, which leaves the rest of Lua's own message open.
    EXPECT_EQ(s_log[0].rfind("qzScript::LoadFile( LUA ERROR ) (_engine:qzcommon.lua) : "
                             "[string \"_engine:qzcommon.lua\"]:1:",
                             0),
              0u)
        << s_log[0];
    EXPECT_EQ(lua_gettop(L), 0);
}

// A successful LoadFile returns 0 and leaves one function on the stack. A script that cannot be
// had yet counts as success with an empty function; a compile error returns non-zero and leaves
// nothing.
TEST_F(ScriptFixture, LoadFileNeverWaitsAndAcceptsChunksOfEitherByteOrder) {
    AddScript("scripts:answer.lua", "return 6 * 7");
    qzMessageQueue reads;
    // Nothing serves the reads queue, so what this manager asks for stays unread.
    qzResourceManager pending(&reads);
    Start();
    EXPECT_EQ(qzScript::LoadFile(L, "scripts:answer.lua"), 0);
    lua_call(L, 0, 1);
    EXPECT_EQ(lua_tonumber(L, -1), 42.0);
    lua_settop(L, 0);

    // No handle of that name, and one whose read is still queued: an empty chunk at once.
    EXPECT_EQ(qzScript::LoadFile(L, "scripts:missing.lua"), 0);
    ASSERT_TRUE(lua_isfunction(L, -1));
    // LUA_MULTRET keeps whatever the chunk returns, so an empty stack afterwards proves that it
    // returned nothing.
    lua_call(L, 0, LUA_MULTRET);
    EXPECT_EQ(lua_gettop(L), 0);
    qzServices::Set(qzServices::kSlot_ResourceManager, &pending);
    EXPECT_EQ(qzScript::LoadFile(L, "scripts:answer.lua"), 0);
    lua_call(L, 0, LUA_MULTRET);
    EXPECT_EQ(lua_gettop(L), 0);
    qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
    while (qzMessage* request = reads.TryPop()) {
        // No reader takes these requests, so the test frees both the buffer carried in arg1 and
        // the message itself.
        delete[] reinterpret_cast<char*>(request->arg1);
        delete request;
    }
    EXPECT_EQ(Run("return type(loadfile('scripts:missing.lua')), select('#', loadfile(1, 2))"), "function,0");

    for (const char* order : {"<", ">"}) {
        // One of the two byte orders is foreign to whichever machine runs the test. A binary chunk
        // holds zero bytes, so it has to travel as std::string with its length.
        const std::string chunk =
            Run(std::string("return string.dump(function() return 'dumped' end, '") + order + "')");
        const std::string name = std::string("scripts:chunk") + (order[0] == '<' ? "le" : "be") + ".luac";
        AddScript(name.c_str(), chunk);
        EXPECT_EQ(Run("return loadfile('" + name + "')()"), "dumped") << order;
    }
    AddScript("scripts:broken.lua", "return +");
    EXPECT_NE(qzScript::LoadFile(L, "scripts:broken.lua"), 0);
    EXPECT_EQ(Count("qzScript::LoadFile( LUA ERROR ) (scripts:broken.lua) : [string \"scripts:broken.lua\"]"),
              1);
    EXPECT_EQ(lua_gettop(L), 0);
}

// The recorder runs as the start-up script and notes the reference calls in a Lua table; TakeCalls
// returns them joined by semicolons and empties the list.
class ScriptThreadTest : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        AddScript(kCommon, script_test::kRecorder);
        Start();
    }
    // A thread running text as the trigger slot's thread.
    lua_State* Slot(const char* text) {
        lua_State* thread = qzScript::CreateThread();
        EXPECT_EQ(qzScript::SetInstanceScript(thread, text, static_cast<uint32_t>(std::strlen(text))), 0);
        slot.thread = thread;
        // sleep and timer hold a thread only if it is the current slot's, so both the slot's
        // thread and this pointer are set. The fixture has one slot: a second call replaces the
        // thread in it, and the test releases each thread itself.
        CurrentScriptSlot = &slot;
        TakeCalls();
        return thread;
    }
    qzScriptTriggerSlot slot;
};

// ResumeThread returns 1 while the thread waits, 0 once it has finished and 2 after a runtime
// error.
TEST_F(ScriptThreadTest, SleepHoldsTheThreadWithoutAnyCallUntilItsTimeHasPassed) {
    struct Case {
        const char* argument;
        int64_t stillAsleepAt; // ms; -1: none
        int64_t wakesAt;
    };
    // The string '2' converts to a number and sleeps 2000 ms. 'x' does not and counts as zero: the
    // thread still yields once but may go on at time 0.
    for (const Case& c : {Case{"1.5", 1499, 1500}, Case{"'2'", 1999, 2000}, Case{"'x'", -1, 0}}) {
        s_now = 0;
        lua_State* thread = Slot((std::string("sleep(") + c.argument + ") woke = true").c_str());
        ASSERT_EQ(qzScript::ResumeThread(thread), 1) << c.argument;
        TakeCalls();
        if (c.stillAsleepAt >= 0) {
            s_now = c.stillAsleepAt;
            EXPECT_EQ(qzScript::ResumeThread(thread), 1) << c.argument;
            // An early resume returns 1 without entering the thread, so no context is set or
            // cleared.
            EXPECT_EQ(TakeCalls(), "") << c.argument;
        }
        s_now = c.wakesAt;
        EXPECT_EQ(qzScript::ResumeThread(thread), 0) << c.argument;
        // Clears woke so that the next case cannot pass on this one's value.
        EXPECT_EQ(Run("local w = woke woke = nil return w"), "true") << c.argument;
        qzScript::ReleaseThread(thread);
    }
}

TEST_F(ScriptThreadTest, SleepOutsideTheCurrentSlotReturnsAtOnce) {
    lua_State* thread = Slot("sleep(5) timer(5) woke = true");
    // With no current slot both waits return at once, and a single resume reaches the end of the
    // script.
    CurrentScriptSlot = nullptr;
    EXPECT_EQ(qzScript::ResumeThread(thread), 0);
    EXPECT_EQ(Run("return woke"), "true");
    EXPECT_EQ(Run("sleep(1) return 'main'"), "main");
    qzScript::ReleaseThread(thread);
}

TEST_F(ScriptThreadTest, TimerResumesWithTrueWhileTimeIsLeftAndClearTimerEndsIt) {
    lua_State* thread = Slot("n = 0 while timer(2) do n = n + 1 end");
    EXPECT_EQ(qzScript::ResumeThread(thread), 1);
    // The first resume stopped inside timer with n at 0; these three get true and count n to 1, 2
    // and 3.
    for (int64_t t : {500, 1000, 1999}) {
        s_now = t;
        EXPECT_EQ(qzScript::ResumeThread(thread), 1) << t;
    }
    EXPECT_EQ(Run("return n"), "3");
    s_now = 2000;
    EXPECT_EQ(qzScript::ResumeThread(thread), 0);
    EXPECT_EQ(Run("return n"), "3");
    qzScript::ReleaseThread(thread);

    s_now = 0;
    // At 1000 ms the first timer still has time left, so a is true. After clearTimer, timer(0)
    // starts anew with nothing left and returns false without yielding, hence the finish in that
    // same resume.
    thread = Slot("a = timer(5) clearTimer() b = timer(0)");
    EXPECT_EQ(qzScript::ResumeThread(thread), 1);
    s_now = 1000;
    EXPECT_EQ(qzScript::ResumeThread(thread), 0);
    EXPECT_EQ(Run("return a, b"), "true,false");
    qzScript::ReleaseThread(thread);
}

TEST_F(ScriptThreadTest, ReferenceCallsFollowEachThreadsContext) {
    lua_State* first = qzScript::CreateThread();
    lua_State* second = qzScript::CreateThread();
    const int n = qzScript::ThreadState(first)->context->id.value.integer;
    const std::string a = std::to_string(n), b = std::to_string(n + 1);
    EXPECT_EQ(qzScript::ThreadState(second)->context->id.value.integer, n + 1);
    EXPECT_EQ(TakeCalls(), "create " + a + ";create " + b);
    // Size 0 makes the host measure the text itself; the yield seen below shows that the text was
    // loaded.
    EXPECT_EQ(qzScript::SetInstanceScript(first, "coroutine.yield()", 0), 0);
    EXPECT_EQ(qzScript::SetInstanceScript(second, "", 0), 0);
    EXPECT_EQ(TakeCalls(), "set " + a + ";clear;set " + b + ";clear");
    EXPECT_EQ(qzScript::ResumeThread(first), 1);
    EXPECT_EQ(qzScript::ResumeThread(second), 0);
    EXPECT_EQ(TakeCalls(), "set " + a + ";clear;set " + b + ";clear");
    qzScript::ThreadState(first)->context->Update(0.016f);
    EXPECT_EQ(TakeCalls(), "set " + a + ";update;clear");
    qzScript::ReleaseThread(second);
    qzScript::ReleaseThread(first);
    // A release sets the thread's context and calls cleanup, with no clear after it.
    EXPECT_EQ(TakeCalls(), "set " + b + ";cleanup;set " + a + ";cleanup");
    EXPECT_EQ(
        Run("local k = 0 for name in pairs(_G) do if name:find('^thread') then k = k + 1 end end return k"),
        "0");
}

TEST_F(ScriptFixture, NoReferenceCallsWhileEverySlotIsUnset) {
    // The recorder is still loaded, so a stray reference call would show up in TakeCalls.
    AddScript(kCommon, std::string(script_test::kRecorder) + "calls = {}");
    Start();
    for (int i = 0; i < qzScript::kReferenceCount; ++i)
        qzScript::SetReferenceSlot(static_cast<qzScript::Reference>(i), qzScript::kNoReference);
    lua_State* thread = qzScript::CreateThread();
    qzScript::SetInstanceScript(thread, "coroutine.yield()", 0);
    EXPECT_EQ(qzScript::ResumeThread(thread), 1);
    qzScript::ThreadState(thread)->context->Update(0.0f);
    qzScript::ReleaseThread(thread);
    EXPECT_EQ(TakeCalls(), "");
}

TEST_F(ScriptThreadTest, SettingAReferenceAgainReleasesTheOldOne) {
    const int32_t before = qzScript::ReferenceSlot(qzScript::kUpdateCoroutines);
    Run("SetUpdateCoroutinesFunctionReference(function() calls[#calls + 1] = 'second' end)");
    const int32_t after = qzScript::ReferenceSlot(qzScript::kUpdateCoroutines);
    // luaL_ref hands out freed numbers first, so a different number shows that the new reference
    // was taken before the old one was released.
    EXPECT_NE(after, before);
    lua_rawgeti(L, LUA_REGISTRYINDEX, before);
    // A released registry entry may hold a free-list number instead of nil, hence the test for a
    // function.
    EXPECT_FALSE(lua_isfunction(L, -1));
    lua_pop(L, 1);
    lua_State* thread = qzScript::CreateThread();
    TakeCalls();
    qzScript::ThreadState(thread)->context->Update(0.0f);
    const std::string id = std::to_string(qzScript::ThreadState(thread)->context->id.value.integer);
    EXPECT_EQ(TakeCalls(), "set " + id + ";second;clear");
    qzScript::ReleaseThread(thread);
}

TEST_F(ScriptThreadTest, DeepErrorReportsTheFirstTwelveAndLastTenLevels) {
    // Storing the result in r prevents a tail call, so each f keeps its own level on the stack.
    lua_State* thread =
        Slot("local function f(n) if n == 0 then error('deep') end local r = f(n - 1) return r end "
             "f(30)");
    s_log.clear();
    EXPECT_EQ(qzScript::ResumeThread(thread), 2);
    ASSERT_FALSE(s_log.empty());
    EXPECT_EQ(s_log[0].rfind("qzScript::ResumeThread( LUA ERROR ) : [string \"?\"]:1: deep", 0), 0u)
        << s_log[0];
    std::vector<std::string> levels;
    for (const std::string& line : s_log)
        if (line[0] == '\t') levels.push_back(line);
    // The stack is 33 levels deep: error, 31 calls of f for n from 30 to 0, and the main chunk.
    // Twelve and ten are printed, and the 11 between them are left out.
    ASSERT_EQ(levels.size(), 22u);
    EXPECT_EQ(levels.front(), "\t[C]: in function 'error'\n");
    EXPECT_EQ(levels[1], "\t[string \"?\"]: 1: in function 'f'\n");
    EXPECT_EQ(levels.back(), "\t[string \"?\"]: in main chunk\n");
    qzScript::ReleaseThread(thread);
}

TEST_F(ScriptThreadTest, AReferenceFailingEveryFrameNeverGrowsTheStack) {
    Run("SetUpdateCoroutinesFunctionReference(function() error('every frame') end)");
    lua_State* thread = Slot("coroutine.yield()");
    ASSERT_EQ(qzScript::ResumeThread(thread), 1);
    // Measured while the thread waits; one value left behind per failed call would add 10000 by
    // the end.
    const int top = lua_gettop(thread);
    s_log.clear();
    for (int frame = 0; frame < 10000; ++frame) qzScript::ThreadState(thread)->context->Update(0.0f);
    EXPECT_EQ(lua_gettop(thread), top);
    EXPECT_EQ(Count("qzScript::CallFunction( LUA ERROR ) (function reference"), 10000);
    qzScript::ReleaseThread(thread);
}

} // namespace
