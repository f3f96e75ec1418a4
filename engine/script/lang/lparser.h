/*
** Parser of the script language: Lua 5.1's grammar plus "continue" and the
** binary bitwise operators. The parser drives the code generator (lcode) as it
** reads, so there is no syntax tree; these are the records the two share.
*/

#ifndef lparser_h
#define lparser_h

#include "llimits.h"
#include "lobject.h"
#include "lzio.h"

/* Where the value of an expression is, while it is being compiled. */
typedef enum {
    VVOID,      /* no value (empty expression list) */
    VNIL,       /* the constant nil */
    VTRUE,      /* the constant true */
    VFALSE,     /* the constant false */
    VK,         /* constant table entry u.s.info */
    VKNUM,      /* number literal u.nval, not yet in the constant table */
    VLOCAL,     /* local variable in register u.s.info */
    VUPVAL,     /* upvalue number u.s.info */
    VGLOBAL,    /* global named by constant u.s.aux */
    VINDEXED,   /* table in register u.s.info, key RK u.s.aux */
    VJMP,       /* comparison whose jump is at pc u.s.info */
    VRELOCABLE, /* instruction at pc u.s.info, target register not yet set */
    VNONRELOC,  /* value already in register u.s.info */
    VCALL,      /* call at pc u.s.info */
    VVARARG     /* vararg instruction at pc u.s.info */
} expkind;

typedef struct expdesc {
    expkind k;
    union {
        struct {
            int info, aux;
        } s;
        lua_Number nval;
    } u;
    int t; /* jumps taken when the expression is true */
    int f; /* jumps taken when it is false */
} expdesc;

/* how a closure finds an upvalue: k is VLOCAL or VUPVAL of the enclosing function */
typedef struct upvaldesc {
    lu_byte k;
    lu_byte info;
} upvaldesc;

struct BlockCnt; /* private to lparser.c */

/* Everything the compiler keeps about one function being compiled. */
typedef struct FuncState {
    Proto* f;               /* the function's prototype */
    Table* h;               /* constant -> index, to share constants */
    struct FuncState* prev; /* enclosing function */
    struct LexState* ls;
    struct lua_State* L;
    struct BlockCnt* bl; /* innermost open block */
    int pc;              /* next instruction's index */
    int lasttarget;      /* last pc that is a jump target */
    int jpc;             /* jumps waiting for the next instruction */
    int freereg;         /* first free register */
    int nk;              /* constants in f->k */
    int np;              /* prototypes in f->p */
    short nlocvars;      /* entries in f->locvars */
    lu_byte nactvar;     /* local variables in scope */
    upvaldesc upvalues[LUAI_MAXUPVALUES];
    unsigned short actvar[LUAI_MAXVARS]; /* f->locvars index of each local in scope */
    int continuelimit;                   /* locals from this index on may not be named */
} FuncState;

LUAI_FUNC Proto* luaY_parser(lua_State* L, ZIO* z, Mbuffer* buff, const char* name);

#endif
