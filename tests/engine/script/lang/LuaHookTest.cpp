// Call, return and line hooks see the same events in our language as in the stock interpreter, also for
// the calls and returns that the virtual machine makes without the general call path when no hook asks
// for them.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/script/lang/LuaRunner.h"

extern "C" {
#include "lua.h"
}

namespace {

// Calls with fewer and more arguments than parameters, results into fixed and open counts, recursion,
// tail calls, varargs, methods through __index and a native function in between.
const char* const kBody = R"(local function add(a, b) return a + (b or 0) end
local function fib(n)
  if n < 2 then return n end
  return add(fib(n - 1), fib(n - 2))
end
local function tail(n) if n == 0 then return "done" end return tail(n - 1) end
local function va(...) return select("#", ...), ... end
local obj = setmetatable({}, {__index = {get = function(self, k) return k, self end}})
local r = {fib(5), tail(3), va(add(1), 2), obj:get(7)}
local x = add(add(1, 2), #r)
)";

// Every event of a script function (the stock side sees its own hook-setting chunk as "main" and
// natives as "C": both are left out), on one line.
const char* const kStockPrelude =
    "local out = {} local function hook(e, l) local a = debug.getinfo(2, 'S') if a.what == 'C' then "
    "return end if e == 'line' then out[#out + 1] = l elseif a.what == 'Lua' then out[#out + 1] = e .. "
    "a.linedefined end end stop = debug.sethook debug.sethook(hook, 'crl')\n";

std::string g_events;

// As the stock side's hook reads it: the function running when the event came (for a tail return the
// event itself carries no function).
void Hook(lua_State* L, lua_Debug* ar) {
    static const char* const kNames[] = {"call", "return", "line", "count", "tail return"};
    lua_Debug frame;
    if (!lua_getstack(L, 0, &frame)) return;
    lua_getinfo(L, "S", &frame);
    const std::string what = frame.what;
    std::string event;
    if (ar->event == LUA_HOOKLINE && what != "C")
        event = std::to_string(ar->currentline);
    else if (what == "Lua")
        event = kNames[ar->event] + std::to_string(frame.linedefined);
    if (event.empty()) return;
    if (!g_events.empty()) g_events += ' ';
    g_events += event;
}

int Stop(lua_State* L) {
    lua_sethook(L, nullptr, 0, 0);
    return 0;
}

TEST(LuaHooks, CallReturnAndLineEventsMatchTheStockInterpreter) {
    const std::string stockFile = TempPath("hooks.lua");
    ASSERT_TRUE(WriteTextFile(stockFile,
                              std::string(kStockPrelude) + kBody + "stop() print(table.concat(out, ' '))\n"));
    const ProgramOutput stock = RunProgram(QZ_STOCK_LUA, stockFile);
    ASSERT_EQ(stock.exitCode, 0) << stock.out;

    LuaRunner runner;
    lua_State* L = runner.State();
    lua_register(L, "stop", &Stop);
    g_events.clear();
    lua_sethook(L, &Hook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE, 0);
    std::string error;
    // The first line stands for the stock side's prelude, so that both number the lines alike.
    ASSERT_TRUE(runner.Run(std::string("--\n") + kBody + "stop()\n", nullptr, &error, "@hooks.lua")) << error;
    lua_sethook(L, nullptr, 0, 0);

    EXPECT_NE(g_events.find("call2"), std::string::npos) << g_events; // the events are there at all
    EXPECT_EQ(g_events + "\n", stock.out);
}

TEST(LuaHooks, ACountHookOfOneSeesEveryInstructionOfTheCalledFunctions) {
    LuaRunner runner;
    lua_State* L = runner.State();
    static int counted;
    counted = 0;
    lua_sethook(
        L, [](lua_State*, lua_Debug*) { ++counted; }, LUA_MASKCOUNT, 1);
    std::string error;
    ASSERT_TRUE(runner.Run("local function f(x) return x end for i = 1, 100 do f(i) end", nullptr, &error))
        << error;
    lua_sethook(L, nullptr, 0, 0);
    // CLOSURE, three LOADK and FORPREP; FORLOOP 101 times; MOVE, MOVE and CALL 100 times; the callee's
    // RETURN 100 times; the chunk's RETURN (the stock interpreter counts the same).
    EXPECT_EQ(counted, 5 + 101 + 300 + 100 + 1);
}

} // namespace
