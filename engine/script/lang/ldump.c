/*
** The chunk writer. Sizes in the chunk are 32 bits whatever the host's
** size_t; multi-byte values are reversed one by one when the chunk's order is
** not the machine's.
*/

#include <stddef.h>
#include <string.h>

#define ldump_c
#define LUA_CORE

#include "lua.h"

#include "lobject.h"
#include "lstate.h"
#include "lundump.h"

/* Serialises a function prototype, and the prototypes nested in it, to a caller-supplied writer
   callback. luaU_dumpx settles the byte order, writes the header and hands the root to
   putfunction, which recurses through putconstants. Output funnels through putblock, and one
   DumpState carries the settings and first error for the whole run. The order of the put calls is
   the chunk layout, so a reader must take the fields in the same sequence. The array typedefs stop
   compilation where a type has another width. */
typedef char DumpIntIs32[(sizeof(int) == 4) ? 1 : -1];
typedef char DumpInstructionIs32[(sizeof(Instruction) == 4) ? 1 : -1];
typedef char DumpNumberIs64[(sizeof(lua_Number) == 8) ? 1 : -1];

typedef struct {
    lua_State* L;
    lua_Writer writer;
    void* data;
    int strip;
    int swap; /* the chunk's order is not the machine's */
    /* Zero while all is well, else the writer's own nonzero result, or 1 for a string too long to
       store. */
    int status;
} DumpState;

/* After the first failure nothing more is written. */
static void putblock(DumpState* D, const void* block, size_t size) {
    if (D->status == 0 && size > 0) {
        /* The callback runs with the state unlocked, because it may call API functions that take
           the lock themselves. */
        lua_unlock(D->L);
        D->status = (*D->writer)(D->L, block, size, D->data);
        lua_lock(D->L);
    }
}

/* `count` values of `width` bytes, each reversed by itself when swapping. */
static void putvalues(DumpState* D, const void* values, size_t count, size_t width) {
    unsigned char scratch[512];
    const unsigned char* src = (const unsigned char*)values;
    if (!D->swap || width == 1) {
        putblock(D, values, count * width);
        return;
    }
    while (count > 0 && D->status == 0) {
        /* Whole values only: 128 four-byte or 64 eight-byte values fill the 512 bytes, so none is
           split between blocks. */
        size_t batch = sizeof(scratch) / width;
        size_t v, b;
        if (batch > count) batch = count;
        for (v = 0; v < batch; v++)
            for (b = 0; b < width; b++) scratch[v * width + b] = src[v * width + width - 1 - b];
        putblock(D, scratch, batch * width);
        src += batch * width;
        count -= batch;
    }
}

static void putbyte(DumpState* D, int value) {
    unsigned char b = (unsigned char)value;
    putblock(D, &b, 1);
}

static void putint(DumpState* D, int value) {
    putvalues(D, &value, 1, sizeof(value));
}

static void putnumber(DumpState* D, lua_Number value) {
    putvalues(D, &value, 1, sizeof(value));
}

/* A 32-bit size that counts the terminating zero (0: no string), then the bytes. */
static void putstring(DumpState* D, const TString* s) {
    if (s == NULL) {
        unsigned int none = 0;
        putvalues(D, &none, 1, 4);
        return;
    }
    /* At this length, adding one for the terminator would wrap to 0, the mark for no string. An
       empty string has size 1 and stays distinct from NULL. */
    if (s->tsv.len >= 0xFFFFFFFFu) { /* does not fit the chunk's size field */
        if (D->status == 0) D->status = 1;
        return;
    }
    {
        unsigned int size = (unsigned int)s->tsv.len + 1;
        putvalues(D, &size, 1, 4);
        putblock(D, getstr(s), size);
    }
}

static void putfunction(DumpState* D, const Proto* f, const TString* parentsource);

static void putconstants(DumpState* D, const Proto* f) {
    int n = f->sizek;
    int idx;
    putint(D, n);
    for (idx = 0; idx < n; idx++) {
        const TValue* o = &f->k[idx];
        /* The tag goes first because it tells a reader which payload follows; nil has none. */
        putbyte(D, ttype(o));
        switch (ttype(o)) {
        case LUA_TNIL:
            break;
        case LUA_TBOOLEAN:
            putbyte(D, bvalue(o));
            break;
        case LUA_TNUMBER:
            putnumber(D, nvalue(o));
            break;
        case LUA_TSTRING:
            putstring(D, rawtsvalue(o));
            break;
        default:
            lua_assert(0);
            break;
        }
    }
    n = f->sizep;
    putint(D, n);
    /* Passing this function's source lets a child with the same string pointer omit its own. */
    for (idx = 0; idx < n; idx++) putfunction(D, f->p[idx], f->source);
}

static void putdebug(DumpState* D, const Proto* f) {
    /* Stripping writes zero counts instead of dropping the lists, so the layout stays the same. */
    int n = D->strip ? 0 : f->sizelineinfo;
    int idx;
    putint(D, n);
    putvalues(D, f->lineinfo, (size_t)n, sizeof(int));
    n = D->strip ? 0 : f->sizelocvars;
    putint(D, n);
    for (idx = 0; idx < n; idx++) {
        putstring(D, f->locvars[idx].varname);
        putint(D, f->locvars[idx].startpc);
        putint(D, f->locvars[idx].endpc);
    }
    n = D->strip ? 0 : f->sizeupvalues;
    putint(D, n);
    for (idx = 0; idx < n; idx++) putstring(D, f->upvalues[idx]);
}

static void putfunction(DumpState* D, const Proto* f, const TString* parentsource) {
    /* a nested function sharing its parent's source names none */
    putstring(D, (f->source == parentsource || D->strip) ? NULL : f->source);
    putint(D, f->linedefined);
    putint(D, f->lastlinedefined);
    putbyte(D, f->nups);
    putbyte(D, f->numparams);
    putbyte(D, f->is_vararg);
    putbyte(D, f->maxstacksize);
    putint(D, f->sizecode);
    putvalues(D, f->code, (size_t)f->sizecode, sizeof(Instruction));
    putconstants(D, f);
    putdebug(D, f);
}

static void putheader(DumpState* D, int little) {
    char h[LUAC_HEADERSIZE];
    luaU_header(h);
    /* Set after luaU_header has filled the buffer, so the requested order replaces what was there.
       The header goes out as single bytes, never swapped. */
    h[LUAC_HEADER_ORDER] = (char)(little ? 1 : 0);
    putblock(D, h, LUAC_HEADERSIZE);
}

int luaU_dumpx(lua_State* L, const Proto* f, lua_Writer w, void* data, int strip, int order) {
    DumpState D;
    int little = luaU_machineislittle();
    /* Any other character, such as the '=' from luaU_dump, keeps the machine's order. */
    if (order == '<')
        little = 1;
    else if (order == '>')
        little = 0;
    D.L = L;
    D.writer = w;
    D.data = data;
    D.strip = strip;
    /* Asking for '>' on a little-endian machine gives little 0 against 1, so values are swapped. */
    D.swap = (little != luaU_machineislittle());
    D.status = 0;
    putheader(&D, little);
    putfunction(&D, f, NULL);
    return D.status;
}

int luaU_dump(lua_State* L, const Proto* f, lua_Writer w, void* data, int strip) {
    return luaU_dumpx(L, f, w, data, strip, '=');
}
