// Feeds arbitrary bytes to the script language's chunk reader and to string.unpack / string.pack.
// The first byte picks the mode:
//   0: a valid header (either order) followed by the input, as a precompiled chunk;
//   1: a real chunk of a sample function (either order, stripped or not) with input bytes written over it
//      at input-chosen places and cut at an input-chosen length;
//   2: string.unpack with an input format, data and start position;
//   3: string.pack with an input format over a fixed mix of arguments.
// Chunks are only loaded, never run: loading must end in a function or an error, never a bad read.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lauxlib.h"
#include "lqzstrlib.h"
#include "lua.h"
#include "lualib.h"

namespace {

const char* const kSample = R"(
local function sample(n, ...)
  local parts, flag, nothing = {}, true, nil
  local function square(x) return x * x end
  for i = 1, n do parts[#parts + 1] = square(i) + 0.5 end
  local bits = (n << 4 | 3) ^^ 0x0F
  while n > 0 do n = n - 1 if n == 2 then break end end
  return table.concat(parts, ","), select("#", ...), flag, nothing, bits, "tail"
end
return string.dump(sample, ...)
)";

lua_State* NewState() {
    lua_State* L = luaL_newstate();
    const lua_CFunction openers[] = {luaopen_base, luaopen_table, luaopen_qzstring, luaopen_math};
    for (lua_CFunction open : openers) lua_cpcall(L, open, nullptr);
    return L;
}

// The sample dumped with strip and order; empty when the dump fails.
std::string SampleChunk(lua_State* L, int strip, const char* order) {
    std::string chunk;
    if (luaL_loadstring(L, kSample) != 0) return chunk;
    lua_pushnumber(L, strip);
    lua_pushstring(L, order);
    if (lua_pcall(L, 2, 1, 0) == 0) {
        size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        if (s) chunk.assign(s, len);
    }
    lua_pop(L, 1);
    return chunk;
}

void LoadChunk(lua_State* L, const std::string& chunk) {
    const int top = lua_gettop(L);
    const int status = luaL_loadbuffer(L, chunk.data(), chunk.size(), "=fuzz");
    if (status == 0 && !lua_isfunction(L, -1)) std::abort();
    if (status != 0 && !lua_isstring(L, -1)) std::abort();
    lua_settop(L, top);
}

void CallStringFunction(lua_State* L, const char* name, int nargs) {
    // the arguments are on the stack; the function goes below them
    lua_getglobal(L, "string");
    lua_getfield(L, -1, name);
    lua_remove(L, -2);
    lua_insert(L, -(nargs + 1));
    lua_pcall(L, nargs, LUA_MULTRET, 0);
}

bool HasLongNumber(const std::string& format) {
    int run = 0;
    for (char c : format) {
        run = (c >= '0' && c <= '9') ? run + 1 : 0;
        if (run > 4) return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t mode = data[0] & 3;
    const uint8_t flags = data[1];
    data += 2;
    size -= 2;
    lua_State* L = NewState();
    switch (mode) {
    case 0: {
        std::string chunk("\x1bLua\x51\x00\x01\x04\x04\x04\x08\x00", 12);
        chunk[6] = static_cast<char>(flags & 1);
        chunk.append(reinterpret_cast<const char*>(data), size);
        LoadChunk(L, chunk);
        break;
    }
    case 1: {
        std::string chunk = SampleChunk(L, flags & 1, (flags & 2) ? ">" : "<");
        if (chunk.size() < 13) std::abort(); // the sample must always dump
        // pairs of (position, byte) written over the chunk after its header
        size_t at = 0;
        for (; at + 2 <= size; at += 2) {
            const size_t pos = 12 + (static_cast<size_t>(data[at]) * 7 + at) % (chunk.size() - 12);
            chunk[pos] = static_cast<char>(data[at + 1]);
        }
        if (flags & 4) chunk.resize(12 + (flags * 131u) % (chunk.size() - 12));
        LoadChunk(L, chunk);
        break;
    }
    case 2: {
        const size_t formatLength = size > 0 ? data[0] % 32 : 0;
        if (size < 1 + formatLength) break;
        const std::string format(reinterpret_cast<const char*>(data + 1), formatLength);
        lua_pushlstring(L, reinterpret_cast<const char*>(data + 1 + formatLength), size - 1 - formatLength);
        lua_pushlstring(L, format.data(), format.size());
        lua_pushnumber(L, static_cast<int8_t>(flags));
        CallStringFunction(L, "unpack", 3);
        break;
    }
    case 3: {
        const std::string format(reinterpret_cast<const char*>(data), size);
        if (HasLongNumber(format)) break;
        lua_pushlstring(L, format.data(), format.size());
        for (int k = 0; k < 8; k++) {
            switch ((flags >> (k % 4)) & 3) {
            case 0:
                lua_pushnumber(L, -1.5 * k);
                break;
            case 1:
                lua_pushstring(L, "text");
                break;
            case 2:
                lua_pushboolean(L, k & 1);
                break;
            default:
                lua_pushnumber(L, 4294967296.0 * k);
                break;
            }
        }
        CallStringFunction(L, "pack", 9);
        break;
    }
    }
    lua_close(L);
    return 0;
}
