/*
** The script language's virtual machine.
**
** Value operations used all over the core (conversions, comparisons, indexing
** with metamethods, concatenation) and the instruction loop. The loop keeps the
** 5.1 semantics instruction for instruction; it dispatches through a table of
** label addresses where the compiler offers them, inlines the common cases of
** table access and numeric comparison, and adds the five bitwise instructions.
*/

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#define lvm_c
#define LUA_CORE

#include "lua.h"

#include "ldebug.h"
#include "ldo.h"
#include "lfunc.h"
#include "lgc.h"
#include "lobject.h"
#include "lopcodes.h"
#include "lstate.h"
#include "lstring.h"
#include "ltable.h"
#include "ltm.h"
#include "lvm.h"

/* how many __index / __newindex values are followed before giving up */
#define MAX_META_CHAIN 100

#if defined(__GNUC__)
#define VM_LIKELY(x) __builtin_expect(!!(x), 1)
#define VM_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define VM_LIKELY(x) (x)
#define VM_UNLIKELY(x) (x)
#endif

/* ------------------------------------------------------------------------ */
/* conversions                                                               */
/* ------------------------------------------------------------------------ */

const TValue* luaV_tonumber(const TValue* obj, TValue* n) {
    lua_Number num;
    if (ttisnumber(obj)) return obj;
    if (ttisstring(obj) && luaO_str2d(svalue(obj), &num)) {
        setnvalue(n, num);
        return n;
    }
    return NULL;
}

/*
** Whole numbers below 10^14 in magnitude are written digit by digit: "%.14g"
** prints exactly their digits, and most numbers that scripts turn into text
** are such counts and indices. Negative zero keeps its sign through the
** general path.
*/
int luaV_tostring(lua_State* L, StkId obj) {
    char text[LUAI_MAXNUMBER2STR];
    lua_Number n;
    if (!ttisnumber(obj)) return 0;
    n = nvalue(obj);
    if (n > -1e14 && n < 1e14 && n == (lua_Number)(long long)n && (n != 0 || !signbit(n))) {
        long long v = (long long)n;
        unsigned long long u = v < 0 ? 0ULL - (unsigned long long)v : (unsigned long long)v;
        char* end = text + sizeof(text);
        char* at = end;
        do {
            *--at = (char)('0' + u % 10);
            u /= 10;
        } while (u != 0);
        if (v < 0) *--at = '-';
        setsvalue2s(L, obj, luaS_newlstr(L, at, (size_t)(end - at)));
        return 1;
    }
    lua_number2str(text, n);
    setsvalue2s(L, obj, luaS_new(L, text));
    return 1;
}

/*
** Operand of a bitwise instruction: the number truncated toward zero to a
** 64-bit integer, of which the low 32 bits count. Anything outside the 64-bit
** range (infinities and NaN included) is the integer 0x8000000000000000,
** whose low bits are all zero. On x86-64 that is exactly what the truncating
** conversion instruction yields, so one instruction does it.
*/
#if defined(__x86_64__) || defined(_M_X64)
static inline unsigned int bitoperand(lua_Number n) {
    return (unsigned int)(unsigned long long)_mm_cvttsd_si64(_mm_set_sd(n));
}
#else
static inline unsigned int bitoperand(lua_Number n) {
    if (n >= -9223372036854775808.0 && n < 9223372036854775808.0)
        return (unsigned int)(unsigned long long)(long long)n;
    return 0;
}
#endif

/* ------------------------------------------------------------------------ */
/* hooks and metamethod calls                                                */
/* ------------------------------------------------------------------------ */

/* Runs the count and line hooks before the instruction at pc - 1. */
static void runhooks(lua_State* L, const Instruction* pc) {
    lu_byte mask = L->hookmask;
    const Instruction* previous = L->savedpc;
    L->savedpc = pc;
    if ((mask & LUA_MASKCOUNT) && L->hookcount == 0) {
        resethookcount(L);
        luaD_callhook(L, LUA_HOOKCOUNT, -1);
    }
    if (mask & LUA_MASKLINE) {
        Proto* p = ci_func(L->ci)->l.p;
        int npc = pcRel(pc, p);
        int line = getline(p, npc);
        /* a new function, a backward jump or a new line all report the line */
        if (npc == 0 || pc <= previous || line != getline(p, pcRel(previous, p)))
            luaD_callhook(L, LUA_HOOKLINE, line);
    }
}

/* Calls metamethod f(p1, p2) and stores its one result in res. */
static void metacallresult(lua_State* L, StkId res, const TValue* f, const TValue* p1, const TValue* p2) {
    ptrdiff_t where = savestack(L, res);
    setobj2s(L, L->top, f);
    setobj2s(L, L->top + 1, p1);
    setobj2s(L, L->top + 2, p2);
    luaD_checkstack(L, 3);
    L->top += 3;
    luaD_call(L, L->top - 3, 1);
    res = restorestack(L, where);
    L->top--;
    setobjs2s(L, res, L->top);
}

/* Calls metamethod f(p1, p2, p3) for no result. */
static void metacall(lua_State* L, const TValue* f, const TValue* p1, const TValue* p2, const TValue* p3) {
    setobj2s(L, L->top, f);
    setobj2s(L, L->top + 1, p1);
    setobj2s(L, L->top + 2, p2);
    setobj2s(L, L->top + 3, p3);
    luaD_checkstack(L, 4);
    L->top += 4;
    luaD_call(L, L->top - 4, 0);
}

/* A binary metamethod of the first operand, else of the second; 0 when neither has one. */
static int binarymeta(lua_State* L, const TValue* p1, const TValue* p2, StkId res, TMS event) {
    const TValue* tm = luaT_gettmbyobj(L, p1, event);
    if (ttisnil(tm)) tm = luaT_gettmbyobj(L, p2, event);
    if (ttisnil(tm)) return 0;
    metacallresult(L, res, tm, p1, p2);
    return 1;
}

/* The equality metamethod two metatables share, or NULL. */
static const TValue* sharedeqmeta(lua_State* L, Table* mt1, Table* mt2, TMS event) {
    const TValue* tm1 = fasttm(L, mt1, event);
    const TValue* tm2;
    if (tm1 == NULL) return NULL;
    if (mt1 == mt2) return tm1;
    tm2 = fasttm(L, mt2, event);
    if (tm2 == NULL) return NULL;
    return luaO_rawequalObj(tm1, tm2) ? tm1 : NULL;
}

/* An order metamethod both operands share: its truth value, or -1 when there is none. */
static int ordermeta(lua_State* L, const TValue* p1, const TValue* p2, TMS event) {
    const TValue* tm1 = luaT_gettmbyobj(L, p1, event);
    const TValue* tm2;
    if (ttisnil(tm1)) return -1;
    tm2 = luaT_gettmbyobj(L, p2, event);
    if (!luaO_rawequalObj(tm1, tm2)) return -1;
    metacallresult(L, L->top, tm1, p1, p2);
    return !l_isfalse(L->top);
}

/* ------------------------------------------------------------------------ */
/* indexing                                                                  */
/* ------------------------------------------------------------------------ */

/* luaH_get with the string case inline: most keys the instructions look up are constant names. */
static inline const TValue* rawget(Table* h, const TValue* key) {
    if (ttisstring(key)) {
        const TString* name = rawtsvalue(key);
        const Node* n = gnode(h, lmod(name->tsv.hash, sizenode(h)));
        do {
            if (ttisstring(gkey(n)) && rawtsvalue(gkey(n)) == name) return gval(n);
            n = gnext(n);
        } while (n != NULL);
        return luaO_nilobject;
    }
    return luaH_get(h, key);
}

/*
** h[key] where that needs no call: a value found in h, or found through at
** most one __index table, or the nil of a miss nothing overrides. NULL when
** luaV_gettable has to follow the metamethods; it then takes the same steps
** from the start.
*/
static inline const TValue* getnocall(lua_State* L, Table* h, const TValue* key) {
    const TValue* res = rawget(h, key);
    const TValue* tm;
    if (VM_LIKELY(!ttisnil(res)) || (tm = fasttm(L, h->metatable, TM_INDEX)) == NULL) return res;
    if (!ttistable(tm)) return NULL;
    h = hvalue(tm);
    res = rawget(h, key);
    if (!ttisnil(res) || fasttm(L, h->metatable, TM_INDEX) == NULL) return res;
    return NULL;
}

void luaV_gettable(lua_State* L, const TValue* t, TValue* key, StkId val) {
    int hop;
    for (hop = 0; hop < MAX_META_CHAIN; hop++) {
        const TValue* tm;
        if (ttistable(t)) {
            Table* h = hvalue(t);
            const TValue* res = luaH_get(h, key);
            if (!ttisnil(res) || (tm = fasttm(L, h->metatable, TM_INDEX)) == NULL) {
                setobj2s(L, val, res);
                return;
            }
        } else if (ttisnil(tm = luaT_gettmbyobj(L, t, TM_INDEX))) {
            luaG_typeerror(L, t, "index");
        }
        if (ttisfunction(tm)) {
            metacallresult(L, val, tm, t, key);
            return;
        }
        t = tm; /* index the __index value in turn */
    }
    luaG_runerror(L, "loop in gettable");
}

void luaV_settable(lua_State* L, const TValue* t, TValue* key, StkId val) {
    int hop;
    TValue next;
    for (hop = 0; hop < MAX_META_CHAIN; hop++) {
        const TValue* tm;
        if (ttistable(t)) {
            Table* h = hvalue(t);
            TValue* slot = luaH_set(L, h, key);
            if (!ttisnil(slot) || (tm = fasttm(L, h->metatable, TM_NEWINDEX)) == NULL) {
                setobj2t(L, slot, val);
                h->flags = 0; /* the table may be a metatable: forget its cached absences */
                luaC_barriert(L, h, val);
                return;
            }
        } else if (ttisnil(tm = luaT_gettmbyobj(L, t, TM_NEWINDEX))) {
            luaG_typeerror(L, t, "index");
        }
        if (ttisfunction(tm)) {
            metacall(L, tm, t, key, val);
            return;
        }
        /* copy: the __newindex value may live in a table that a set rehashes */
        setobj(L, &next, tm);
        t = &next;
    }
    luaG_runerror(L, "loop in settable");
}

/* ------------------------------------------------------------------------ */
/* comparison                                                                */
/* ------------------------------------------------------------------------ */

/* Locale order of two strings that may hold embedded zeros. */
static int stringorder(const TString* ls, const TString* rs) {
    const char* l = getstr(ls);
    size_t llen = ls->tsv.len;
    const char* r = getstr(rs);
    size_t rlen = rs->tsv.len;
    for (;;) {
        int c = strcoll(l, r);
        size_t part;
        if (c != 0) return c;
        /* equal up to the first zero: compare what follows it */
        part = strlen(l);
        if (part == rlen) return (part == llen) ? 0 : 1;
        if (part == llen) return -1;
        part++;
        l += part;
        llen -= part;
        r += part;
        rlen -= part;
    }
}

int luaV_lessthan(lua_State* L, const TValue* l, const TValue* r) {
    int res;
    if (ttype(l) != ttype(r)) return luaG_ordererror(L, l, r);
    if (ttisnumber(l)) return luai_numlt(nvalue(l), nvalue(r));
    if (ttisstring(l)) return stringorder(rawtsvalue(l), rawtsvalue(r)) < 0;
    if ((res = ordermeta(L, l, r, TM_LT)) != -1) return res;
    return luaG_ordererror(L, l, r);
}

static int lessequal(lua_State* L, const TValue* l, const TValue* r) {
    int res;
    if (ttype(l) != ttype(r)) return luaG_ordererror(L, l, r);
    if (ttisnumber(l)) return luai_numle(nvalue(l), nvalue(r));
    if (ttisstring(l)) return stringorder(rawtsvalue(l), rawtsvalue(r)) <= 0;
    if ((res = ordermeta(L, l, r, TM_LE)) != -1) return res;
    /* no __le: a <= b is not (b < a) */
    if ((res = ordermeta(L, r, l, TM_LT)) != -1) return !res;
    return luaG_ordererror(L, l, r);
}

int luaV_equalval(lua_State* L, const TValue* t1, const TValue* t2) {
    const TValue* tm;
    lua_assert(ttype(t1) == ttype(t2));
    switch (ttype(t1)) {
    case LUA_TNIL:
        return 1;
    case LUA_TNUMBER:
        return luai_numeq(nvalue(t1), nvalue(t2));
    case LUA_TBOOLEAN:
        return bvalue(t1) == bvalue(t2); /* booleans are stored as 0 and 1 */
    case LUA_TLIGHTUSERDATA:
        return pvalue(t1) == pvalue(t2);
    case LUA_TUSERDATA:
        if (uvalue(t1) == uvalue(t2)) return 1;
        tm = sharedeqmeta(L, uvalue(t1)->metatable, uvalue(t2)->metatable, TM_EQ);
        break;
    case LUA_TTABLE:
        if (hvalue(t1) == hvalue(t2)) return 1;
        tm = sharedeqmeta(L, hvalue(t1)->metatable, hvalue(t2)->metatable, TM_EQ);
        break;
    default:
        return gcvalue(t1) == gcvalue(t2);
    }
    if (tm == NULL) return 0;
    metacallresult(L, L->top, tm, t1, t2);
    return !l_isfalse(L->top);
}

/* ------------------------------------------------------------------------ */
/* concatenation and arithmetic fallbacks                                    */
/* ------------------------------------------------------------------------ */

/*
** Concatenates the `total` values ending at base + last, right to left: each
** pass joins as many strings and numbers as are adjacent, or calls __concat
** for one pair.
*/
void luaV_concat(lua_State* L, int total, int last) {
    do {
        StkId top = L->base + last + 1;
        int joined = 2;
        if (!(ttisstring(top - 2) || ttisnumber(top - 2)) || !tostring(L, top - 1)) {
            if (!binarymeta(L, top - 2, top - 1, top - 2, TM_CONCAT)) luaG_concaterror(L, top - 2, top - 1);
        } else if (tsvalue(top - 1)->len == 0) {
            (void)tostring(L, top - 2); /* x .. "" is x as a string */
        } else {
            size_t length = tsvalue(top - 1)->len;
            char* buffer;
            int n;
            for (joined = 1; joined < total && tostring(L, top - joined - 1); joined++) {
                size_t l = tsvalue(top - joined - 1)->len;
                if (l >= MAX_SIZET - length) luaG_runerror(L, "string length overflow");
                length += l;
            }
            buffer = luaZ_openspace(L, &G(L)->buff, length);
            length = 0;
            for (n = joined; n > 0; n--) {
                size_t l = tsvalue(top - n)->len;
                memcpy(buffer + length, svalue(top - n), l);
                length += l;
            }
            setsvalue2s(L, top - joined, luaS_newlstr(L, buffer, length));
        }
        total -= joined - 1;
        last -= joined - 1;
    } while (total > 1);
}

/* Arithmetic once the fast path failed: numeric strings, then metamethods. */
static void arithslow(lua_State* L, StkId ra, const TValue* rb, const TValue* rc, TMS op) {
    TValue nb, nc;
    const TValue* b = luaV_tonumber(rb, &nb);
    const TValue* c = (b != NULL) ? luaV_tonumber(rc, &nc) : NULL;
    if (c != NULL) {
        lua_Number x = nvalue(b), y = nvalue(c);
        switch (op) {
        case TM_ADD:
            setnvalue(ra, luai_numadd(x, y));
            break;
        case TM_SUB:
            setnvalue(ra, luai_numsub(x, y));
            break;
        case TM_MUL:
            setnvalue(ra, luai_nummul(x, y));
            break;
        case TM_DIV:
            setnvalue(ra, luai_numdiv(x, y));
            break;
        case TM_MOD:
            setnvalue(ra, luai_nummod(x, y));
            break;
        case TM_POW:
            setnvalue(ra, luai_numpow(x, y));
            break;
        case TM_UNM:
            setnvalue(ra, luai_numunm(x));
            break;
        default:
            lua_assert(0);
            break;
        }
    } else if (!binarymeta(L, rb, rc, ra, op)) {
        luaG_aritherror(L, rb, rc);
    }
}

/* ------------------------------------------------------------------------ */
/* the instruction loop                                                      */
/* ------------------------------------------------------------------------ */

#define RA(i) (base + GETARG_A(i))
#define RB(i) (base + GETARG_B(i))
#define RC(i) (base + GETARG_C(i))
#define RKB(i) (ISK(GETARG_B(i)) ? k + INDEXK(GETARG_B(i)) : base + GETARG_B(i))
#define RKC(i) (ISK(GETARG_C(i)) ? k + INDEXK(GETARG_C(i)) : base + GETARG_C(i))
#define KBx(i) (k + GETARG_Bx(i))

#define dojump(L, pc, offset)                                                                                \
    {                                                                                                        \
        (pc) += (offset);                                                                                    \
        luai_threadyield(L);                                                                                 \
    }

/* luaF_close's own test first: most frames that end have no open upvalue of their own. */
#define closeupvalues(L, level)                                                                              \
    {                                                                                                        \
        if ((L)->openupval != NULL && ngcotouv((L)->openupval)->v >= (level)) luaF_close(L, level);          \
    }

/* Anything that may raise an error, call or reallocate the stack saves pc first and reloads base after. */
#define Protect(x)                                                                                           \
    {                                                                                                        \
        L->savedpc = pc;                                                                                     \
        { x; };                                                                                              \
        base = L->base;                                                                                      \
    }

/*
** Dispatch. With GCC and Clang every instruction ends in its own indirect
** jump through a table of label addresses; otherwise a switch in a loop.
*/
#if defined(__GNUC__) && !defined(QZLUA_SWITCH_DISPATCH)
#define VM_THREADED 1
#define VM_CASE(op) L_##op:
#define VM_DISPATCH(o) goto* dispatch[o];
/* with hooks active the general fetch runs them; otherwise each handler dispatches the next itself */
#define VM_NEXT                                                                                              \
    {                                                                                                        \
        if (VM_UNLIKELY(L->hookmask & (LUA_MASKLINE | LUA_MASKCOUNT))) goto fetch;                           \
        i = *pc++;                                                                                           \
        ra = RA(i);                                                                                          \
        goto* dispatch[GET_OPCODE(i)];                                                                       \
    }
#else
#define VM_THREADED 0
#define VM_CASE(op) case op:
#define VM_DISPATCH(o) switch (o)
#define VM_NEXT continue
#endif

#define arith_op(op, tm)                                                                                     \
    {                                                                                                        \
        TValue* rb = RKB(i);                                                                                 \
        TValue* rc = RKC(i);                                                                                 \
        if (VM_LIKELY(ttisnumber(rb) && ttisnumber(rc))) {                                                   \
            lua_Number nb = nvalue(rb), nc = nvalue(rc);                                                     \
            setnvalue(ra, op(nb, nc));                                                                       \
        } else {                                                                                             \
            Protect(arithslow(L, ra, rb, rc, tm));                                                           \
        }                                                                                                    \
    }

/* Numbers only: no string conversion, no metamethod. */
#define bit_op(expr)                                                                                         \
    {                                                                                                        \
        TValue* rb = RKB(i);                                                                                 \
        TValue* rc = RKC(i);                                                                                 \
        if (VM_LIKELY(ttisnumber(rb) && ttisnumber(rc))) {                                                   \
            unsigned int x = bitoperand(nvalue(rb)), y = bitoperand(nvalue(rc));                             \
            setnvalue(ra, cast_num(expr));                                                                   \
        } else {                                                                                             \
            Protect(luaG_aritherror(L, rb, rc));                                                             \
        }                                                                                                    \
    }

/* GCC would merge the handlers' identical dispatch tails back into one indirect jump */
#if VM_THREADED && defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-crossjumping")))
#endif
void luaV_execute(lua_State* L, int nexeccalls) {
    LClosure* cl;
    StkId base;
    TValue* k;
    const Instruction* pc;
    Instruction i;
    StkId ra;
#if VM_THREADED
    /* in OpCode order */
    static const void* const dispatch[NUM_OPCODES] = {
        &&L_OP_MOVE,      &&L_OP_LOADK,    &&L_OP_LOADBOOL,  &&L_OP_LOADNIL,  &&L_OP_GETUPVAL,
        &&L_OP_GETGLOBAL, &&L_OP_GETTABLE, &&L_OP_SETGLOBAL, &&L_OP_SETUPVAL, &&L_OP_SETTABLE,
        &&L_OP_NEWTABLE,  &&L_OP_SELF,     &&L_OP_ADD,       &&L_OP_SUB,      &&L_OP_MUL,
        &&L_OP_DIV,       &&L_OP_MOD,      &&L_OP_POW,       &&L_OP_UNM,      &&L_OP_NOT,
        &&L_OP_LEN,       &&L_OP_CONCAT,   &&L_OP_JMP,       &&L_OP_EQ,       &&L_OP_LT,
        &&L_OP_LE,        &&L_OP_TEST,     &&L_OP_TESTSET,   &&L_OP_CALL,     &&L_OP_TAILCALL,
        &&L_OP_RETURN,    &&L_OP_FORLOOP,  &&L_OP_FORPREP,   &&L_OP_TFORLOOP, &&L_OP_SETLIST,
        &&L_OP_CLOSE,     &&L_OP_CLOSURE,  &&L_OP_VARARG,    &&L_OP_BAND,     &&L_OP_BOR,
        &&L_OP_BXOR,      &&L_OP_BSHL,     &&L_OP_BSHR};
#endif

reentry: /* a Lua function starts or resumes in the current frame */
    lua_assert(isLua(L->ci));
    pc = L->savedpc;
    cl = &clvalue(L->ci->func)->l;
    base = L->base;
    k = cl->p->k;

    for (;;) {
#if VM_THREADED
    fetch:
#endif
        i = *pc++;
        if (VM_UNLIKELY(L->hookmask & (LUA_MASKLINE | LUA_MASKCOUNT)) &&
            (--L->hookcount == 0 || L->hookmask & LUA_MASKLINE)) {
            runhooks(L, pc);
            if (L->status == LUA_YIELD) { /* the hook yielded: resume at this instruction */
                L->savedpc = pc - 1;
                return;
            }
            base = L->base;
        }
        /* calls may move the stack: handlers recompute ra after them */
        ra = RA(i);
        lua_assert(base == L->base && L->base == L->ci->base);
        lua_assert(base <= L->top && L->top <= L->stack + L->stacksize);
        lua_assert(L->top == L->ci->top || luaG_checkopenop(i));
        VM_DISPATCH(GET_OPCODE(i)) {
            VM_CASE(OP_MOVE) {
                setobjs2s(L, ra, RB(i));
                VM_NEXT;
            }
            VM_CASE(OP_LOADK) {
                setobj2s(L, ra, KBx(i));
                VM_NEXT;
            }
            VM_CASE(OP_LOADBOOL) {
                setbvalue(ra, GETARG_B(i));
                if (GETARG_C(i)) pc++;
                VM_NEXT;
            }
            VM_CASE(OP_LOADNIL) {
                TValue* rb = RB(i);
                do {
                    setnilvalue(rb--);
                } while (rb >= ra);
                VM_NEXT;
            }
            VM_CASE(OP_GETUPVAL) {
                setobj2s(L, ra, cl->upvals[GETARG_B(i)]->v);
                VM_NEXT;
            }
            VM_CASE(OP_GETGLOBAL) {
                TValue* key = KBx(i);
                const TValue* res = rawget(cl->env, key);
                lua_assert(ttisstring(key));
                if (VM_LIKELY(!ttisnil(res)) || fasttm(L, cl->env->metatable, TM_INDEX) == NULL) {
                    setobj2s(L, ra, res);
                } else {
                    TValue env;
                    sethvalue(L, &env, cl->env);
                    Protect(luaV_gettable(L, &env, key, ra));
                }
                VM_NEXT;
            }
            VM_CASE(OP_GETTABLE) {
                StkId rb = RB(i);
                TValue* rc = RKC(i);
                if (VM_LIKELY(ttistable(rb))) {
                    const TValue* res = getnocall(L, hvalue(rb), rc);
                    if (VM_LIKELY(res != NULL)) {
                        setobj2s(L, ra, res);
                        VM_NEXT;
                    }
                }
                Protect(luaV_gettable(L, rb, rc, ra));
                VM_NEXT;
            }
            VM_CASE(OP_SETGLOBAL) {
                TValue* key = KBx(i);
                lua_assert(ttisstring(key));
                if (VM_LIKELY(fasttm(L, cl->env->metatable, TM_NEWINDEX) == NULL)) {
                    /* no __newindex: a raw set */
                    Table* h = cl->env;
                    TValue* slot;
                    Protect(slot = luaH_setstr(L, h, rawtsvalue(key)));
                    setobj2t(L, slot, ra);
                    h->flags = 0;
                    luaC_barriert(L, h, ra);
                } else {
                    TValue env;
                    sethvalue(L, &env, cl->env);
                    Protect(luaV_settable(L, &env, key, ra));
                }
                VM_NEXT;
            }
            VM_CASE(OP_SETUPVAL) {
                UpVal* uv = cl->upvals[GETARG_B(i)];
                setobj(L, uv->v, ra);
                luaC_barrier(L, uv, ra);
                VM_NEXT;
            }
            VM_CASE(OP_SETTABLE) {
                TValue* rb = RKB(i);
                TValue* rc = RKC(i);
                if (VM_LIKELY(ttistable(ra))) {
                    Table* h = hvalue(ra);
                    TValue* slot;
                    if (fasttm(L, h->metatable, TM_NEWINDEX) == NULL) {
                        /* no __newindex: a raw set (which refuses nil and NaN keys); a name already
                           in the table is set in place */
                        const TValue* found = ttisstring(rb) ? rawget(h, rb) : luaO_nilobject;
                        if (found != luaO_nilobject)
                            slot = cast(TValue*, found);
                        else
                            Protect(slot = luaH_set(L, h, rb));
                    } else {
                        /* an existing entry is overwritten in place; a new key may meet __newindex */
                        slot = cast(TValue*, luaH_get(h, rb));
                        if (ttisnil(slot)) {
                            Protect(luaV_settable(L, ra, rb, rc));
                            VM_NEXT;
                        }
                    }
                    setobj2t(L, slot, rc);
                    h->flags = 0; /* the table may be a metatable: forget its cached absences */
                    luaC_barriert(L, h, rc);
                    VM_NEXT;
                }
                Protect(luaV_settable(L, ra, rb, rc));
                VM_NEXT;
            }
            VM_CASE(OP_NEWTABLE) {
                int b = GETARG_B(i);
                int c = GETARG_C(i);
                sethvalue(L, ra, luaH_new(L, luaO_fb2int(b), luaO_fb2int(c)));
                Protect(luaC_checkGC(L));
                VM_NEXT;
            }
            VM_CASE(OP_SELF) {
                StkId rb = RB(i);
                TValue* rc = RKC(i);
                setobjs2s(L, ra + 1, rb);
                if (ttistable(rb)) {
                    const TValue* res = getnocall(L, hvalue(rb), rc);
                    if (VM_LIKELY(res != NULL)) {
                        setobj2s(L, ra, res);
                        VM_NEXT;
                    }
                }
                Protect(luaV_gettable(L, rb, rc, ra));
                VM_NEXT;
            }
            VM_CASE(OP_ADD) {
                arith_op(luai_numadd, TM_ADD);
                VM_NEXT;
            }
            VM_CASE(OP_SUB) {
                arith_op(luai_numsub, TM_SUB);
                VM_NEXT;
            }
            VM_CASE(OP_MUL) {
                arith_op(luai_nummul, TM_MUL);
                VM_NEXT;
            }
            VM_CASE(OP_DIV) {
                arith_op(luai_numdiv, TM_DIV);
                VM_NEXT;
            }
            VM_CASE(OP_MOD) {
                arith_op(luai_nummod, TM_MOD);
                VM_NEXT;
            }
            VM_CASE(OP_POW) {
                arith_op(luai_numpow, TM_POW);
                VM_NEXT;
            }
            VM_CASE(OP_UNM) {
                TValue* rb = RB(i);
                if (ttisnumber(rb)) {
                    lua_Number nb = nvalue(rb);
                    setnvalue(ra, luai_numunm(nb));
                } else {
                    Protect(arithslow(L, ra, rb, rb, TM_UNM));
                }
                VM_NEXT;
            }
            VM_CASE(OP_NOT) {
                int res = l_isfalse(RB(i)); /* read before ra is written: they may be one register */
                setbvalue(ra, res);
                VM_NEXT;
            }
            VM_CASE(OP_LEN) {
                const TValue* rb = RB(i);
                if (ttistable(rb)) {
                    setnvalue(ra, cast_num(luaH_getn(hvalue(rb))));
                } else if (ttisstring(rb)) {
                    setnvalue(ra, cast_num(tsvalue(rb)->len));
                } else {
                    Protect(if (!binarymeta(L, rb, luaO_nilobject, ra, TM_LEN))
                                luaG_typeerror(L, rb, "get length of"));
                }
                VM_NEXT;
            }
            VM_CASE(OP_CONCAT) {
                int b = GETARG_B(i);
                int c = GETARG_C(i);
                Protect(luaV_concat(L, c - b + 1, c); luaC_checkGC(L));
                setobjs2s(L, RA(i), base + b);
                VM_NEXT;
            }
            VM_CASE(OP_JMP) {
                dojump(L, pc, GETARG_sBx(i));
                VM_NEXT;
            }
            VM_CASE(OP_EQ) {
                TValue* rb = RKB(i);
                TValue* rc = RKC(i);
                int res;
                if (ttisnumber(rb) && ttisnumber(rc)) {
                    res = luai_numeq(nvalue(rb), nvalue(rc));
                } else {
                    Protect(res = equalobj(L, rb, rc));
                }
                if (res == GETARG_A(i)) dojump(L, pc, GETARG_sBx(*pc));
                pc++;
                VM_NEXT;
            }
            VM_CASE(OP_LT) {
                TValue* rb = RKB(i);
                TValue* rc = RKC(i);
                int res;
                if (ttisnumber(rb) && ttisnumber(rc)) {
                    res = luai_numlt(nvalue(rb), nvalue(rc));
                } else {
                    Protect(res = luaV_lessthan(L, rb, rc));
                }
                if (res == GETARG_A(i)) dojump(L, pc, GETARG_sBx(*pc));
                pc++;
                VM_NEXT;
            }
            VM_CASE(OP_LE) {
                TValue* rb = RKB(i);
                TValue* rc = RKC(i);
                int res;
                if (ttisnumber(rb) && ttisnumber(rc)) {
                    res = luai_numle(nvalue(rb), nvalue(rc));
                } else {
                    Protect(res = lessequal(L, rb, rc));
                }
                if (res == GETARG_A(i)) dojump(L, pc, GETARG_sBx(*pc));
                pc++;
                VM_NEXT;
            }
            VM_CASE(OP_TEST) {
                if (l_isfalse(ra) != GETARG_C(i)) dojump(L, pc, GETARG_sBx(*pc));
                pc++;
                VM_NEXT;
            }
            VM_CASE(OP_TESTSET) {
                TValue* rb = RB(i);
                if (l_isfalse(rb) != GETARG_C(i)) {
                    setobjs2s(L, ra, rb);
                    dojump(L, pc, GETARG_sBx(*pc));
                }
                pc++;
                VM_NEXT;
            }
            VM_CASE(OP_CALL) {
                int b = GETARG_B(i);
                int nresults = GETARG_C(i) - 1;
                if (b != 0) L->top = ra + b; /* else the previous open instruction set top */
                L->savedpc = pc;
                if (VM_LIKELY(ttisfunction(ra)) && !clvalue(ra)->c.isC) {
                    /*
                    ** A Lua function without varargs, with room for its frame and no call
                    ** hook: the frame is entered here as luaD_precall would enter it, and
                    ** the callee runs without leaving the loop. Anything else goes through
                    ** luaD_precall below.
                    */
                    LClosure* callee = &clvalue(ra)->l;
                    Proto* p = callee->p;
                    if (VM_LIKELY(!p->is_vararg && L->ci != L->end_ci && !(L->hookmask & LUA_MASKCALL) &&
                                  (char*)L->stack_last - (char*)L->top >
                                      (p->maxstacksize + p->numparams) * (int)sizeof(TValue))) {
                        CallInfo* ci;
                        StkId top = L->top;
                        L->ci->savedpc = pc;
                        base = ra + 1;
                        if (top > base + p->numparams) top = base + p->numparams; /* extra arguments */
                        ci = ++L->ci;
                        ci->func = ra;
                        L->base = ci->base = base;
                        ci->top = base + p->maxstacksize;
                        ci->tailcalls = 0;
                        ci->nresults = nresults;
                        for (; top < ci->top; top++) setnilvalue(top); /* missing arguments and locals */
                        L->top = top;
                        L->savedpc = pc = p->code;
                        cl = callee;
                        k = p->k;
                        nexeccalls++;
                        VM_NEXT;
                    }
                }
                switch (luaD_precall(L, ra, nresults)) {
                case PCRLUA:
                    nexeccalls++;
                    goto reentry; /* run the callee in this same loop */
                case PCRC:
                    /* a native function already ran; fixed result counts restore top */
                    if (nresults >= 0) L->top = L->ci->top;
                    base = L->base;
                    VM_NEXT;
                default:
                    return; /* yielded */
                }
            }
            VM_CASE(OP_TAILCALL) {
                int b = GETARG_B(i);
                if (b != 0) L->top = ra + b;
                L->savedpc = pc;
                lua_assert(GETARG_C(i) - 1 == LUA_MULTRET);
                switch (luaD_precall(L, ra, LUA_MULTRET)) {
                case PCRLUA: {
                    /* move the callee's frame down over the caller's and drop one frame */
                    CallInfo* ci = L->ci - 1;
                    StkId func = ci->func;
                    StkId pfunc = (ci + 1)->func;
                    int n;
                    closeupvalues(L, ci->base);
                    L->base = ci->base = ci->func + ((ci + 1)->base - pfunc);
                    for (n = 0; pfunc + n < L->top; n++) setobjs2s(L, func + n, pfunc + n);
                    ci->top = L->top = func + n;
                    lua_assert(L->top == L->base + clvalue(func)->l.p->maxstacksize);
                    ci->savedpc = L->savedpc;
                    ci->tailcalls++;
                    L->ci--;
                    goto reentry;
                }
                case PCRC:
                    base = L->base;
                    VM_NEXT;
                default:
                    return; /* yielded */
                }
            }
            VM_CASE(OP_RETURN) {
                int b = GETARG_B(i);
                if (b != 0) L->top = ra + b - 1;
                closeupvalues(L, base);
                L->savedpc = pc;
                if (VM_LIKELY(nexeccalls > 1 && !(L->hookmask & LUA_MASKRET))) {
                    /* back to a caller in this loop without a return hook: luaD_poscall's moves */
                    CallInfo* ci = L->ci--;
                    StkId res = ci->func;
                    StkId first = ra;
                    int wanted = ci->nresults;
                    int n;
                    for (n = wanted; n != 0 && first < L->top; n--) setobjs2s(L, res++, first++);
                    while (n-- > 0) setnilvalue(res++);
                    L->top = res;
                    nexeccalls--;
                    ci = L->ci;
                    lua_assert(isLua(ci));
                    lua_assert(GET_OPCODE(*(ci->savedpc - 1)) == OP_CALL);
                    L->base = base = ci->base;
                    L->savedpc = pc = ci->savedpc;
                    if (wanted != LUA_MULTRET) L->top = ci->top;
                    cl = &clvalue(ci->func)->l;
                    k = cl->p->k;
                    VM_NEXT;
                }
                b = luaD_poscall(L, ra);
                if (--nexeccalls == 0) return; /* the caller is not running in this loop */
                /* the caller was called from this loop: carry on with it */
                if (b) L->top = L->ci->top;
                lua_assert(isLua(L->ci));
                lua_assert(GET_OPCODE(*((L->ci)->savedpc - 1)) == OP_CALL);
                goto reentry;
            }
            VM_CASE(OP_FORLOOP) {
                lua_Number step = nvalue(ra + 2);
                lua_Number idx = luai_numadd(nvalue(ra), step);
                lua_Number limit = nvalue(ra + 1);
                if (luai_numlt(0, step) ? luai_numle(idx, limit) : luai_numle(limit, idx)) {
                    dojump(L, pc, GETARG_sBx(i));
                    setnvalue(ra, idx);     /* the hidden counter */
                    setnvalue(ra + 3, idx); /* the loop variable the body sees */
                }
                VM_NEXT;
            }
            VM_CASE(OP_FORPREP) {
                const TValue* init = ra;
                const TValue* limit = ra + 1;
                const TValue* step = ra + 2;
                L->savedpc = pc; /* for the error position */
                if (!tonumber(init, ra))
                    luaG_runerror(L, LUA_QL("for") " initial value must be a number");
                else if (!tonumber(limit, ra + 1))
                    luaG_runerror(L, LUA_QL("for") " limit must be a number");
                else if (!tonumber(step, ra + 2))
                    luaG_runerror(L, LUA_QL("for") " step must be a number");
                setnvalue(ra, luai_numsub(nvalue(ra), nvalue(step)));
                dojump(L, pc, GETARG_sBx(i));
                VM_NEXT;
            }
            VM_CASE(OP_TFORLOOP) {
                StkId cb = ra + 3; /* generator, state and control copied above the loop's registers */
                setobjs2s(L, cb + 2, ra + 2);
                setobjs2s(L, cb + 1, ra + 1);
                setobjs2s(L, cb, ra);
                L->top = cb + 3;
                Protect(luaD_call(L, cb, GETARG_C(i)));
                L->top = L->ci->top;
                cb = RA(i) + 3;
                if (!ttisnil(cb)) {
                    setobjs2s(L, cb - 1, cb); /* new control value */
                    dojump(L, pc, GETARG_sBx(*pc));
                }
                pc++;
                VM_NEXT;
            }
            VM_CASE(OP_SETLIST) {
                int n = GETARG_B(i);
                int c = GETARG_C(i);
                int last;
                Table* h;
                if (n == 0) {
                    n = cast_int(L->top - ra) - 1;
                    L->top = L->ci->top;
                }
                if (c == 0) c = cast_int(*pc++); /* a block number too big for C follows as a whole word */
                if (!ttistable(ra)) VM_NEXT;
                h = hvalue(ra);
                last = ((c - 1) * LFIELDS_PER_FLUSH) + n;
                if (last > h->sizearray) luaH_resizearray(L, h, last);
                for (; n > 0; n--) {
                    TValue* val = ra + n;
                    setobj2t(L, luaH_setnum(L, h, last--), val);
                    luaC_barriert(L, h, val);
                }
                VM_NEXT;
            }
            VM_CASE(OP_CLOSE) {
                luaF_close(L, ra);
                VM_NEXT;
            }
            VM_CASE(OP_CLOSURE) {
                Proto* p = cl->p->p[GETARG_Bx(i)];
                int nup = p->nups;
                Closure* ncl = luaF_newLclosure(L, nup, cl->env);
                int j;
                ncl->l.p = p;
                /* each upvalue is described by one following pseudo-instruction */
                for (j = 0; j < nup; j++, pc++) {
                    if (GET_OPCODE(*pc) == OP_GETUPVAL) {
                        ncl->l.upvals[j] = cl->upvals[GETARG_B(*pc)];
                    } else {
                        lua_assert(GET_OPCODE(*pc) == OP_MOVE);
                        ncl->l.upvals[j] = luaF_findupval(L, base + GETARG_B(*pc));
                    }
                }
                setclvalue(L, ra, ncl);
                Protect(luaC_checkGC(L));
                VM_NEXT;
            }
            VM_CASE(OP_VARARG) {
                int wanted = GETARG_B(i) - 1;
                CallInfo* ci = L->ci;
                int extra = cast_int(ci->base - ci->func) - cl->p->numparams - 1;
                int j;
                if (wanted == LUA_MULTRET) {
                    Protect(luaD_checkstack(L, extra));
                    ra = RA(i);
                    wanted = extra;
                    L->top = ra + extra;
                }
                for (j = 0; j < wanted; j++) {
                    if (j < extra) {
                        setobjs2s(L, ra + j, ci->base - extra + j);
                    } else {
                        setnilvalue(ra + j);
                    }
                }
                VM_NEXT;
            }
            VM_CASE(OP_BAND) {
                bit_op(x & y);
                VM_NEXT;
            }
            VM_CASE(OP_BOR) {
                bit_op(x | y);
                VM_NEXT;
            }
            VM_CASE(OP_BXOR) {
                bit_op(x ^ y);
                VM_NEXT;
            }
            VM_CASE(OP_BSHL) {
                bit_op(x << (y & 31));
                VM_NEXT;
            }
            VM_CASE(OP_BSHR) {
                bit_op(x >> (y & 31));
                VM_NEXT;
            }
#if !VM_THREADED
        default:
            lua_assert(0);
            VM_NEXT;
#endif
        }
    }
}
