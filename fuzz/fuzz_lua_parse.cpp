// Feeds arbitrary text to the script language's lexer and parser (compiling only, nothing runs), once
// in one piece and once through a reader that hands it over in small pieces, so that token boundaries
// fall on buffer refills. Every function compiled must pass the chunk checker that loading a saved
// chunk applies.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" {
#include "lauxlib.h"
#include "ldebug.h"
#include "lobject.h"
#include "lstate.h"
#include "lua.h"
}

namespace {

struct PieceReader {
    const char* data;
    size_t size;
    size_t pos;
    size_t piece;
};

const char* ReadPiece(lua_State*, void* ud, size_t* size) {
    PieceReader* r = static_cast<PieceReader*>(ud);
    if (r->pos >= r->size) {
        *size = 0;
        return nullptr;
    }
    size_t n = r->size - r->pos;
    if (n > r->piece) n = r->piece;
    const char* p = r->data + r->pos;
    r->pos += n;
    *size = n;
    return p;
}

void CheckAll(const Proto* p) {
    if (!luaG_checkcode(p)) std::abort();
    for (int i = 0; i < p->sizep; i++) CheckAll(p->p[i]);
}

void Compile(const uint8_t* data, size_t size, size_t piece) {
    lua_State* L = luaL_newstate();
    if (L == nullptr) return;
    PieceReader reader{reinterpret_cast<const char*>(data), size, 0, piece};
    if (lua_load(L, ReadPiece, &reader, "=fuzz") == 0) {
        const TValue* f = L->top - 1;
        if (!ttisfunction(f) || clvalue(f)->c.isC) std::abort();
        CheckAll(clvalue(f)->l.p);
    }
    lua_close(L);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A leading escape byte selects the chunk reader, which has a fuzz target of its own.
    if (size > 0 && data[0] == 0x1B) return 0;
    Compile(data, size, size > 0 ? size : 1);
    Compile(data, size, 1 + (size % 7));
    return 0;
}
