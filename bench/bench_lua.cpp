// The script language against Debian's stock lua5.1 on the same script files: recursive calls, numeric
// loops, table reads and writes, string building; and a loop of bitwise operators against the same loop
// through lua-bitop in the stock interpreter.
//
// Both interpreters run as fresh child processes (ours is qzlua_run, built beside this program), and both
// time the same thing: the processor time of loading and running the script file, measured inside the
// child with clock() (os.clock in the stock one), so neither process start nor state set-up counts.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

#include "bench/qzBench.h"

#include "sys/os/os.h"

namespace {

const char* const kStockLua = "/usr/bin/lua5.1";

const char* const kCalls = R"(
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
local function ack(m, n)
  if m == 0 then return n + 1 end
  if n == 0 then return ack(m - 1, 1) end
  return ack(m - 1, ack(m, n - 1))
end
local Point = {}
Point.__index = Point
function Point.new(x, y) return setmetatable({x = x, y = y}, Point) end
function Point:add(o) return Point.new(self.x + o.x, self.y + o.y) end
local total = 0
for _ = 1, 4 do total = total + fib(27) end
local p = Point.new(0, 0)
local step = Point.new(1, 2)
for _ = 1, 300000 do p = p:add(step) end
print(total, ack(2, 500), p.x, p.y)
)";

const char* const kLoops = R"(
local s = 0
for i = 1, 8000000 do s = s + i * 0.5 - i / 4 end
local j, acc = 0, 0
while j < 2500000 do
  j = j + 1
  if j % 3 == 0 then acc = acc + j else acc = acc - 1 end
end
local r = 1
repeat r = r + 1 until r >= 1500000
print(s, acc, r)
)";

const char* const kTables = R"(
local n = 200000
local arr, sum = {}, 0
for _ = 1, 6 do
  for i = 1, n do arr[i] = i * 2 end
  for i = 1, n do sum = sum + arr[i] end
end
local keys, h = {}, {}
for i = 1, 1000 do keys[i] = "k" .. i end
for _ = 1, 300 do
  for i = 1, 1000 do local k = keys[i]; h[k] = (h[k] or 0) + i end
end
local obj = {x = 1, y = 2, z = 3}
for i = 1, 1000000 do obj.x = obj.y + obj.z; obj.y = obj.x - i end
local grid = {}
for y = 1, 300 do
  local row = {}
  grid[y] = row
  for x = 1, 300 do row[x] = x + y end
end
local g = 0
for _ = 1, 3 do for y = 1, 300 do local row = grid[y] for x = 1, 300 do g = g + row[x] end end end
print(sum, h.k1, h.k1000, obj.x, g)
)";

const char* const kStrings = R"(
local lengths = 0
for _ = 1, 6 do
  local s = ""
  for i = 1, 3000 do s = s .. i .. "," end
  lengths = lengths + #s
  local t = {}
  for i = 1, 20000 do t[#t + 1] = string.format("%d:%s", i, "item") end
  local joined = table.concat(t, ";")
  lengths = lengths + #joined + #joined:sub(1, 200):upper()
  for w in joined:gmatch("%d+:item;") do lengths = lengths + 1 end
  lengths = lengths + #(("ab"):rep(1000) .. tostring(lengths))
end
print(lengths)
)";

// Field extraction, packing and a rotation folded into an accumulator. lua-bitop's results are signed,
// ours unsigned: the stock script prints its accumulator modulo 2^32 so both print the same.
const char* const kBitopsOurs = R"(
local acc = 0
for i = 1, 4000000 do
  local lo, hi = i & 0xFFFF, i >> 16 & 0xFFFF
  local packed = hi << 16 | lo
  acc = acc ^^ ((packed << 3) | (packed >> 29))
end
print(acc)
)";

const char* const kBitopsStock = R"(
local bit = require "bit"
local band, bor, bxor, lshift, rshift = bit.band, bit.bor, bit.bxor, bit.lshift, bit.rshift
local acc = 0
for i = 1, 4000000 do
  local lo, hi = band(i, 0xFFFF), band(rshift(i, 16), 0xFFFF)
  local packed = bor(lshift(hi, 16), lo)
  acc = bxor(acc, bor(lshift(packed, 3), rshift(packed, 29)))
end
print(acc % 4294967296)
)";

std::string ScriptPath(const char* name, const char* text) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qzbench-lua";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::filesystem::path path = folder / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path.string();
}

// Runs a shell command; the processor seconds it reports on its last "@cpu " line, or a negative value
// on failure. What it prints before that line lands in `printed`.
double RunTimed(const std::string& command, std::string* printed) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1.0;
    std::string out;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, got);
    const int status = pclose(pipe);
    const size_t mark = out.rfind("@cpu ");
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || mark == std::string::npos) {
        printed->append(out);
        return -1.0;
    }
    printed->append(out.substr(0, mark));
    return std::atof(out.c_str() + mark + 5);
}

double RunOurs(const std::string& path, std::string* printed) {
    static const std::string runner = sys::ExecutableDirectory() + "/qzlua_run";
    return RunTimed("'" + runner + "' -t '" + path + "' 2>&1", printed);
}

double RunStock(const std::string& path, std::string* printed) {
    return RunTimed(std::string(kStockLua) + " -e 'local c = os.clock local t = c() dofile(\"" + path +
                        "\") print(string.format(\"@cpu %.6f\", c() - t))' 2>&1",
                    printed);
}

enum class Side { kOurs, kStock };

void RunScript(benchmark::State& state, Side side, const char* name, const char* ours, const char* stock) {
    const std::string ourPath = ScriptPath((std::string(name) + "_ours.lua").c_str(), ours);
    const std::string stockPath = ScriptPath((std::string(name) + "_stock.lua").c_str(), stock);
    // Both must compute the same before either is timed.
    std::string ourOut, stockOut;
    if (RunOurs(ourPath, &ourOut) < 0 || RunStock(stockPath, &stockOut) < 0 || ourOut != stockOut) {
        state.SkipWithError(("outputs differ: ours '" + ourOut + "' stock '" + stockOut + "'").c_str());
        return;
    }
    for (auto _ : state) {
        std::string printed;
        const double seconds =
            side == Side::kOurs ? RunOurs(ourPath, &printed) : RunStock(stockPath, &printed);
        if (seconds < 0) {
            state.SkipWithError("script failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

#define QZ_LUA_WORKLOAD(Name, ours, stock)                                                                   \
    void Lua##Name##Ours(benchmark::State& state) {                                                          \
        RunScript(state, Side::kOurs, #Name, ours, stock);                                                   \
    }                                                                                                        \
    void Lua##Name##Stock(benchmark::State& state) {                                                         \
        RunScript(state, Side::kStock, #Name, ours, stock);                                                  \
    }                                                                                                        \
    BENCHMARK(Lua##Name##Ours)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);                \
    BENCHMARK(Lua##Name##Stock)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0)

QZ_LUA_WORKLOAD(Calls, kCalls, kCalls);
QZ_LUA_WORKLOAD(Loops, kLoops, kLoops);
QZ_LUA_WORKLOAD(Tables, kTables, kTables);
QZ_LUA_WORKLOAD(Strings, kStrings, kStrings);
QZ_LUA_WORKLOAD(Bitops, kBitopsOurs, kBitopsStock);

} // namespace

// Benchmark names carry Google Benchmark's suffixes for the minimum time and the manual timing.
#define QZ_LUA_RUN_NAME(Name) "Lua" #Name "/min_time:2.000/manual_time"
QZ_FIGURE(luaCalls, "lua-vs-stock-calls", QZ_LUA_RUN_NAME(CallsOurs), QZ_LUA_RUN_NAME(CallsStock), "<=0.85",
          "Debian lua5.1");
QZ_FIGURE(luaLoops, "lua-vs-stock-loops", QZ_LUA_RUN_NAME(LoopsOurs), QZ_LUA_RUN_NAME(LoopsStock), "<=0.95",
          "Debian lua5.1");
QZ_FIGURE(luaTables, "lua-vs-stock-tables", QZ_LUA_RUN_NAME(TablesOurs), QZ_LUA_RUN_NAME(TablesStock),
          "<=0.8", "Debian lua5.1");
QZ_FIGURE(luaStrings, "lua-vs-stock-strings", QZ_LUA_RUN_NAME(StringsOurs), QZ_LUA_RUN_NAME(StringsStock),
          "<=0.85", "Debian lua5.1");
QZ_FIGURE(luaBitops, "lua-bitops-vs-bitop", QZ_LUA_RUN_NAME(BitopsStock), QZ_LUA_RUN_NAME(BitopsOurs),
          ">=4.6", "lua5.1 with lua-bitop");
