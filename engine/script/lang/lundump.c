/*
** The chunk reader. Reads chunks of either byte order. Nothing is trusted:
** every count and size is honoured only as far as the stream really holds
** bytes (vectors and strings grow as their bytes arrive, so a corrupted count
** costs no huge allocation), a short chunk is "unexpected end", and each
** function's code then goes through the code checker.
*/

#include <string.h>

#define lundump_c
#define LUA_CORE

#include "lua.h"

#include "ldebug.h"
#include "ldo.h"
#include "lfunc.h"
#include "lmem.h"
#include "lobject.h"
#include "lstring.h"
#include "lundump.h"
#include "lzio.h"

typedef char UndumpIntIs32[(sizeof(int) == 4) ? 1 : -1];
typedef char UndumpInstructionIs32[(sizeof(Instruction) == 4) ? 1 : -1];
typedef char UndumpNumberIs64[(sizeof(lua_Number) == 8) ? 1 : -1];

/* a vector starts with room for this many items and doubles as its items arrive */
#define FIRST_ROOM 64

typedef struct {
    lua_State* L;
    ZIO* Z;
    Mbuffer* b;
    const char* name;
    int swap; /* the chunk's order is not the machine's */
} LoadState;

static void fail(LoadState* S, const char* why) {
    luaO_pushfstring(S->L, "%s: %s in precompiled chunk", S->name, why);
    luaD_throw(S->L, LUA_ERRSYNTAX);
}

static void getblock(LoadState* S, void* block, size_t size) {
    if (luaZ_read(S->Z, block, size) != 0) fail(S, "unexpected end");
}

/* `count` values of `width` bytes, reversing each when the orders differ. */
static void getvalues(LoadState* S, void* values, size_t count, size_t width) {
    unsigned char* p = (unsigned char*)values;
    size_t v, b;
    getblock(S, values, count * width);
    if (!S->swap || width == 1) return;
    for (v = 0; v < count; v++, p += width)
        for (b = 0; b < width / 2; b++) {
            unsigned char t = p[b];
            p[b] = p[width - 1 - b];
            p[width - 1 - b] = t;
        }
}

static int getbyte(LoadState* S) {
    unsigned char b;
    getblock(S, &b, 1);
    return b;
}

static int getint(LoadState* S) {
    int x;
    getvalues(S, &x, 1, sizeof(x));
    if (x < 0) fail(S, "bad integer");
    return x;
}

static lua_Number getnumber(LoadState* S) {
    lua_Number x;
    getvalues(S, &x, 1, sizeof(x));
    return x;
}

/* A string, or NULL for the size 0. The buffer grows with the bytes that really arrive. */
static TString* getstring(LoadState* S) {
    unsigned int size;
    size_t got = 0;
    char* s = NULL;
    getvalues(S, &size, 1, sizeof(size));
    if (size == 0) return NULL;
    while (got < size) {
        size_t room = (got < LUA_MINBUFFER) ? LUA_MINBUFFER : got * 2;
        if (room > size) room = size;
        s = luaZ_openspace(S->L, S->b, room);
        getblock(S, s + got, room - got);
        got = room;
    }
    return luaS_newlstr(S->L, s, size - 1); /* the stored size counts the closing zero */
}

/* The next capacity of a vector that holds `have` items on its way to `total`. */
static int nextroom(int have, int total) {
    int room = (have < FIRST_ROOM / 2) ? FIRST_ROOM : (have > total / 2) ? total : have * 2;
    return (room > total) ? total : room;
}

static void getcode(LoadState* S, Proto* f) {
    int n = getint(S);
    int done = 0;
    while (done < n) {
        int room = nextroom(done, n);
        luaM_reallocvector(S->L, f->code, f->sizecode, room, Instruction);
        f->sizecode = room;
        getvalues(S, f->code + done, (size_t)(room - done), sizeof(Instruction));
        done = room;
    }
}

static Proto* getfunction(LoadState* S, TString* parentsource);

static void getconstants(LoadState* S, Proto* f) {
    int n = getint(S);
    int idx;
    for (idx = 0; idx < n; idx++) {
        TValue* o;
        if (idx == f->sizek) {
            int room = nextroom(idx, n);
            int j;
            luaM_reallocvector(S->L, f->k, f->sizek, room, TValue);
            for (j = f->sizek; j < room; j++) setnilvalue(&f->k[j]); /* the collector walks them all */
            f->sizek = room;
        }
        o = &f->k[idx];
        switch (getbyte(S)) {
        case LUA_TNIL:
            setnilvalue(o);
            break;
        case LUA_TBOOLEAN:
            setbvalue(o, getbyte(S) != 0);
            break;
        case LUA_TNUMBER:
            setnvalue(o, getnumber(S));
            break;
        case LUA_TSTRING: {
            TString* s = getstring(S);
            if (s == NULL) fail(S, "bad constant");
            setsvalue2n(S->L, o, s);
            break;
        }
        default:
            fail(S, "bad constant");
        }
    }
    n = getint(S);
    for (idx = 0; idx < n; idx++) {
        if (idx == f->sizep) {
            int room = nextroom(idx, n);
            int j;
            luaM_reallocvector(S->L, f->p, f->sizep, room, Proto*);
            for (j = f->sizep; j < room; j++) f->p[j] = NULL;
            f->sizep = room;
        }
        f->p[idx] = getfunction(S, f->source);
    }
}

static void getdebug(LoadState* S, Proto* f) {
    int n = getint(S);
    int done = 0;
    int idx;
    while (done < n) {
        int room = nextroom(done, n);
        luaM_reallocvector(S->L, f->lineinfo, f->sizelineinfo, room, int);
        f->sizelineinfo = room;
        getvalues(S, f->lineinfo + done, (size_t)(room - done), sizeof(int));
        done = room;
    }
    n = getint(S);
    for (idx = 0; idx < n; idx++) {
        if (idx == f->sizelocvars) {
            int room = nextroom(idx, n);
            int j;
            luaM_reallocvector(S->L, f->locvars, f->sizelocvars, room, LocVar);
            for (j = f->sizelocvars; j < room; j++) f->locvars[j].varname = NULL;
            f->sizelocvars = room;
        }
        f->locvars[idx].varname = getstring(S);
        if (f->locvars[idx].varname == NULL) fail(S, "bad code"); /* error messages print the names */
        f->locvars[idx].startpc = getint(S);
        f->locvars[idx].endpc = getint(S);
    }
    n = getint(S);
    /* names are indexed by upvalue number: all of them or none */
    if (n != 0 && n != f->nups) fail(S, "bad code");
    for (idx = 0; idx < n; idx++) {
        if (idx == f->sizeupvalues) {
            int room = nextroom(idx, n);
            int j;
            luaM_reallocvector(S->L, f->upvalues, f->sizeupvalues, room, TString*);
            for (j = f->sizeupvalues; j < room; j++) f->upvalues[j] = NULL;
            f->sizeupvalues = room;
        }
        f->upvalues[idx] = getstring(S);
        if (f->upvalues[idx] == NULL) fail(S, "bad code");
    }
}

static Proto* getfunction(LoadState* S, TString* parentsource) {
    Proto* f;
    if (++S->L->nCcalls > LUAI_MAXCCALLS) fail(S, "code too deep");
    f = luaF_newproto(S->L);
    /* anchored on the stack while its parts are read */
    setptvalue2s(S->L, S->L->top, f);
    incr_top(S->L);
    f->source = getstring(S);
    if (f->source == NULL) f->source = parentsource;
    f->linedefined = getint(S);
    f->lastlinedefined = getint(S);
    f->nups = (lu_byte)getbyte(S);
    f->numparams = (lu_byte)getbyte(S);
    f->is_vararg = (lu_byte)getbyte(S);
    f->maxstacksize = (lu_byte)getbyte(S);
    getcode(S, f);
    getconstants(S, f);
    getdebug(S, f);
    if (!luaG_checkcode(f)) fail(S, "bad code");
    S->L->top--;
    S->L->nCcalls--;
    return f;
}

static int machineorder(void) {
    const union {
        int i;
        char c;
    } probe = {1};
    return probe.c == 1 ? 1 : 0;
}

static void getheader(LoadState* S) {
    char expected[LUAC_HEADERSIZE];
    char h[LUAC_HEADERSIZE];
    luaU_header(expected);
    getblock(S, h, LUAC_HEADERSIZE);
    /* any order byte but the machine's own means the other order */
    S->swap = (h[LUAC_HEADER_ORDER] != expected[LUAC_HEADER_ORDER]);
    h[LUAC_HEADER_ORDER] = expected[LUAC_HEADER_ORDER];
    if (memcmp(expected, h, LUAC_HEADERSIZE) != 0) fail(S, "bad header");
}

Proto* luaU_undump(lua_State* L, ZIO* Z, Mbuffer* buff, const char* name) {
    LoadState S;
    if (*name == '@' || *name == '=')
        S.name = name + 1;
    else if (*name == LUA_SIGNATURE[0])
        S.name = "binary string";
    else
        S.name = name;
    S.L = L;
    S.Z = Z;
    S.b = buff;
    S.swap = 0;
    getheader(&S);
    return getfunction(&S, luaS_newliteral(L, "=?"));
}

void luaU_header(char* h) {
    memcpy(h, LUA_SIGNATURE, sizeof(LUA_SIGNATURE) - 1);
    h += sizeof(LUA_SIGNATURE) - 1;
    *h++ = (char)LUAC_VERSION;
    *h++ = (char)LUAC_FORMAT;
    *h++ = (char)machineorder();
    *h++ = (char)LUAC_SIZE_INT;
    *h++ = (char)LUAC_SIZE_SIZE;
    *h++ = (char)LUAC_SIZE_INSTRUCTION;
    *h++ = (char)LUAC_SIZE_NUMBER;
    *h++ = (char)(((lua_Number)0.5) == 0); /* 0: numbers are not integral */
}
