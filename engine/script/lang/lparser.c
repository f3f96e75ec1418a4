/*
** Parser of the script language: recursive descent over Lua 5.1's grammar,
** with "continue" as a last statement of a block in any loop and the binary
** bitwise operators "&", "|", "^^", "<<" and ">>" on a priority level of their
** own. Code is generated while parsing (see lcode.c).
*/

#include <string.h>

#define lparser_c
#define LUA_CORE

#include "lua.h"

#include "lcode.h"
#include "ldebug.h"
#include "ldo.h"
#include "lfunc.h"
#include "llex.h"
#include "lmem.h"
#include "lobject.h"
#include "lopcodes.h"
#include "lparser.h"
#include "lstate.h"
#include "lstring.h"
#include "ltable.h"

#define has_multret(k) ((k) == VCALL || (k) == VVARARG)

#define local_var(fs, i) ((fs)->f->locvars[(fs)->actvar[i]])

/* no local of the current function is out of bounds */
#define NO_CONTINUE_LIMIT (LUAI_MAXVARS + 1)

/*
** An open block. Loops open two: the loop block (breakable), which "break"
** leaves, and inside it the body block, whose end "continue" goes to.
*/
typedef struct BlockCnt {
    struct BlockCnt* previous; /* enclosing block of the same function */
    int breaklist;             /* jumps of "break" out of this loop */
    int continuelist;          /* jumps of "continue" to the end of this body */
    lu_byte continuenactvar;   /* locals in scope at the first "continue" */
    lu_byte nactvar;           /* locals in scope when the block opened */
    lu_byte upval;             /* a local of this block is captured */
    lu_byte innerupval;        /* a local of a block inside this one is captured */
    lu_byte isbreakable;       /* this is a loop block */
} BlockCnt;

static void chunk(LexState* ls);
static void expr(LexState* ls, expdesc* v);

/* ---- tokens and errors --------------------------------------------------- */

static void error_expected(LexState* ls, int token) {
    luaX_syntaxerror(ls, luaO_pushfstring(ls->L, LUA_QS " expected", luaX_token2str(ls, token)));
}

static void error_limit(FuncState* fs, int limit, const char* what) {
    const char* msg = (fs->f->linedefined == 0)
                          ? luaO_pushfstring(fs->L, "main function has more than %d %s", limit, what)
                          : luaO_pushfstring(fs->L, "function at line %d has more than %d %s",
                                             fs->f->linedefined, limit, what);
    luaX_lexerror(fs->ls, msg, 0);
}

static void check_limit(FuncState* fs, int value, int limit, const char* what) {
    if (value > limit) error_limit(fs, limit, what);
}

/* Reads past the current token when it is c. */
static int accept_token(LexState* ls, int c) {
    if (ls->t.token != c) return 0;
    luaX_next(ls);
    return 1;
}

static void expect(LexState* ls, int c) {
    if (ls->t.token != c) error_expected(ls, c);
}

static void expect_next(LexState* ls, int c) {
    expect(ls, c);
    luaX_next(ls);
}

/* The token what that closes who, opened at line where. */
static void expect_closing(LexState* ls, int what, int who, int where) {
    if (accept_token(ls, what)) return;
    if (where == ls->linenumber) {
        error_expected(ls, what);
    } else {
        luaX_syntaxerror(ls, luaO_pushfstring(ls->L, LUA_QS " expected (to close " LUA_QS " at line %d)",
                                              luaX_token2str(ls, what), luaX_token2str(ls, who), where));
    }
}

static TString* read_name(LexState* ls) {
    TString* ts;
    expect(ls, TK_NAME);
    ts = ls->t.seminfo.ts;
    luaX_next(ls);
    return ts;
}

static void init_exp(expdesc* e, expkind k, int info) {
    e->f = e->t = NO_JUMP;
    e->k = k;
    e->u.s.info = info;
}

static void string_exp(LexState* ls, expdesc* e, TString* s) {
    init_exp(e, VK, luaK_stringK(ls->fs, s));
}

static void name_exp(LexState* ls, expdesc* e) {
    string_exp(ls, e, read_name(ls));
}

/* ---- local variables and upvalues ---------------------------------------- */

static int register_local(LexState* ls, TString* name) {
    FuncState* fs = ls->fs;
    Proto* f = fs->f;
    int oldsize = f->sizelocvars;
    luaM_growvector(ls->L, f->locvars, fs->nlocvars, f->sizelocvars, LocVar, SHRT_MAX,
                    "too many local variables");
    while (oldsize < f->sizelocvars) f->locvars[oldsize++].varname = NULL;
    f->locvars[fs->nlocvars].varname = name;
    luaC_objbarrier(ls->L, f, name);
    return fs->nlocvars++;
}

/* Declares local n of a group; it comes into scope with activate_locals. */
static void declare_local(LexState* ls, TString* name, int n) {
    FuncState* fs = ls->fs;
    check_limit(fs, fs->nactvar + n + 1, LUAI_MAXVARS, "local variables");
    fs->actvar[fs->nactvar + n] = cast(unsigned short, register_local(ls, name));
}

#define declare_local_literal(ls, v, n)                                                                      \
    declare_local(ls, luaX_newstring(ls, "" v, (sizeof(v) / sizeof(char)) - 1), n)

static void activate_locals(LexState* ls, int count) {
    FuncState* fs = ls->fs;
    fs->nactvar = cast_byte(fs->nactvar + count);
    for (; count; count--) local_var(fs, fs->nactvar - count).startpc = fs->pc;
}

static void drop_locals(LexState* ls, int tolevel) {
    FuncState* fs = ls->fs;
    while (fs->nactvar > tolevel) local_var(fs, --fs->nactvar).endpc = fs->pc;
}

/* Upvalue index of v (a local or upvalue of the enclosing function), added when new. */
static int upvalue_index(FuncState* fs, TString* name, expdesc* v) {
    Proto* f = fs->f;
    int oldsize = f->sizeupvalues;
    int i;
    for (i = 0; i < f->nups; i++) {
        if (fs->upvalues[i].k == v->k && fs->upvalues[i].info == v->u.s.info) {
            lua_assert(f->upvalues[i] == name);
            return i;
        }
    }
    check_limit(fs, f->nups + 1, LUAI_MAXUPVALUES, "upvalues");
    luaM_growvector(fs->L, f->upvalues, f->nups, f->sizeupvalues, TString*, MAX_INT, "");
    while (oldsize < f->sizeupvalues) f->upvalues[oldsize++] = NULL;
    f->upvalues[f->nups] = name;
    luaC_objbarrier(fs->L, f, name);
    lua_assert(v->k == VLOCAL || v->k == VUPVAL);
    fs->upvalues[f->nups].k = cast_byte(v->k);
    fs->upvalues[f->nups].info = cast_byte(v->u.s.info);
    return f->nups++;
}

/*
** A repeat loop's condition may not name a local declared after the first
** "continue" of the body: that jump goes to the condition and skips the
** declaration. Reports it with the line of that "continue".
*/
static void error_skipped_local(FuncState* fs, TString* name) {
    LexState* ls = fs->ls;
    int line = ls->lastline;
    BlockCnt* bl;
    for (bl = fs->bl; bl != NULL; bl = bl->previous) {
        if (bl->continuelist != NO_JUMP) {
            line = fs->f->lineinfo[bl->continuelist];
            break;
        }
    }
    ls->linenumber = ls->lastline;
    luaX_lexerror(
        ls,
        luaO_pushfstring(ls->L,
                         "use of variable '%s' is not permitted in this context as its initialisation "
                         "could have been skipped by the 'continue' statement on line %d",
                         getstr(name), line),
        0);
}

/* Register of the local named n in scope in fs (the latest one), or -1. */
static int find_local(FuncState* fs, TString* n) {
    int i;
    for (i = fs->nactvar - 1; i >= 0; i--) {
        if (n == local_var(fs, i).varname) {
            if (i >= fs->continuelimit) error_skipped_local(fs, n);
            return i;
        }
    }
    return -1;
}

/* The local at register level is captured: its block must close it. */
static void mark_captured(FuncState* fs, int level) {
    BlockCnt* bl = fs->bl;
    while (bl && bl->nactvar > level) bl = bl->previous;
    if (bl) bl->upval = 1;
}

/*
** Resolves a name in fs and the functions around it: a local here, an
** upvalue (added along the way to every function in between), or a global.
** base is 1 for the function where the name is used.
*/
static int resolve_name(FuncState* fs, TString* n, expdesc* var, int base) {
    int reg;
    if (fs == NULL) {
        init_exp(var, VGLOBAL, NO_REG);
        return VGLOBAL;
    }
    reg = find_local(fs, n);
    if (reg >= 0) {
        init_exp(var, VLOCAL, reg);
        if (!base) mark_captured(fs, reg);
        return VLOCAL;
    }
    if (resolve_name(fs->prev, n, var, 0) == VGLOBAL) return VGLOBAL;
    var->u.s.info = upvalue_index(fs, n, var);
    var->k = VUPVAL;
    return VUPVAL;
}

static void single_var(LexState* ls, expdesc* var) {
    TString* name = read_name(ls);
    FuncState* fs = ls->fs;
    if (resolve_name(fs, name, var, 1) == VGLOBAL) var->u.s.info = luaK_stringK(fs, name);
}

/* Makes nexps values (the last one being e) fill exactly nvars registers. */
static void adjust_values(LexState* ls, int nvars, int nexps, expdesc* e) {
    FuncState* fs = ls->fs;
    int extra = nvars - nexps;
    if (has_multret(e->k)) {
        extra++; /* the call itself counts as one */
        if (extra < 0) extra = 0;
        luaK_setreturns(fs, e, extra);
        if (extra > 1) luaK_reserveregs(fs, extra - 1);
    } else {
        if (e->k != VVOID) luaK_exp2nextreg(fs, e);
        if (extra > 0) {
            int reg = fs->freereg;
            luaK_reserveregs(fs, extra);
            luaK_nil(fs, reg, extra);
        }
    }
}

/* ---- nesting and blocks --------------------------------------------------- */

static void enter_level(LexState* ls) {
    if (++ls->L->nCcalls > LUAI_MAXCCALLS) luaX_lexerror(ls, "chunk has too many syntax levels", 0);
}

#define leave_level(ls) ((ls)->L->nCcalls--)

static void open_block(FuncState* fs, BlockCnt* bl, lu_byte isbreakable) {
    bl->breaklist = NO_JUMP;
    bl->continuelist = NO_JUMP;
    bl->continuenactvar = 0;
    bl->isbreakable = isbreakable;
    bl->nactvar = fs->nactvar;
    bl->upval = 0;
    bl->innerupval = 0;
    bl->previous = fs->bl;
    fs->bl = bl;
    lua_assert(fs->freereg == fs->nactvar);
}

/*
** Ends a block: its locals go out of scope, "continue" jumps land here, the
** captured locals are closed, and "break" jumps land after that.
**
** A "continue" from inside nested blocks skips their own close instructions,
** so a body that has "continue" jumps closes everything from its first local
** on when any nested block captured a local: no closure made in one
** iteration shares a variable with the next.
*/
static void close_block(FuncState* fs) {
    BlockCnt* bl = fs->bl;
    int continued = bl->continuelist != NO_JUMP;
    fs->bl = bl->previous;
    drop_locals(fs->ls, bl->nactvar);
    luaK_patchtohere(fs, bl->continuelist);
    if (bl->upval || (continued && bl->innerupval)) luaK_codeABC(fs, OP_CLOSE, bl->nactvar, 0, 0);
    if ((bl->upval || bl->innerupval) && bl->previous != NULL) bl->previous->innerupval = 1;
    lua_assert(bl->nactvar == fs->nactvar);
    fs->freereg = fs->nactvar;
    luaK_patchtohere(fs, bl->breaklist);
}

/* ---- functions ------------------------------------------------------------ */

static void push_closure(LexState* ls, FuncState* func, expdesc* v) {
    FuncState* fs = ls->fs;
    Proto* f = fs->f;
    int oldsize = f->sizep;
    int i;
    luaM_growvector(ls->L, f->p, fs->np, f->sizep, Proto*, MAXARG_Bx, "constant table overflow");
    while (oldsize < f->sizep) f->p[oldsize++] = NULL;
    f->p[fs->np++] = func->f;
    luaC_objbarrier(ls->L, f, func->f);
    init_exp(v, VRELOCABLE, luaK_codeABx(fs, OP_CLOSURE, 0, fs->np - 1));
    /* one pseudo-instruction per upvalue tells the closure where to find it */
    for (i = 0; i < func->f->nups; i++) {
        OpCode o = (func->upvalues[i].k == VLOCAL) ? OP_MOVE : OP_GETUPVAL;
        luaK_codeABC(fs, o, 0, func->upvalues[i].info, 0);
    }
}

static void open_function(LexState* ls, FuncState* fs) {
    lua_State* L = ls->L;
    Proto* f = luaF_newproto(L);
    fs->f = f;
    fs->prev = ls->fs;
    fs->ls = ls;
    fs->L = L;
    ls->fs = fs;
    fs->pc = 0;
    fs->lasttarget = -1;
    fs->jpc = NO_JUMP;
    fs->freereg = 0;
    fs->nk = 0;
    fs->np = 0;
    fs->nlocvars = 0;
    fs->nactvar = 0;
    fs->bl = NULL;
    fs->continuelimit = NO_CONTINUE_LIMIT;
    f->source = ls->source;
    f->maxstacksize = 2; /* registers 0 and 1 always exist */
    fs->h = luaH_new(L, 0, 0);
    /* the stack keeps the constant map and the prototype from the collector */
    sethvalue2s(L, L->top, fs->h);
    incr_top(L);
    setptvalue2s(L, L->top, f);
    incr_top(L);
}

/* Re-interns the current name or string token in the function now compiled. */
static void anchor_token(LexState* ls) {
    if (ls->t.token == TK_NAME || ls->t.token == TK_STRING) {
        TString* ts = ls->t.seminfo.ts;
        luaX_newstring(ls, getstr(ts), ts->tsv.len);
    }
}

static void close_function(LexState* ls) {
    lua_State* L = ls->L;
    FuncState* fs = ls->fs;
    Proto* f = fs->f;
    drop_locals(ls, 0);
    luaK_ret(fs, 0, 0);
    /* trim every array to what was used */
    luaM_reallocvector(L, f->code, f->sizecode, fs->pc, Instruction);
    f->sizecode = fs->pc;
    luaM_reallocvector(L, f->lineinfo, f->sizelineinfo, fs->pc, int);
    f->sizelineinfo = fs->pc;
    luaM_reallocvector(L, f->k, f->sizek, fs->nk, TValue);
    f->sizek = fs->nk;
    luaM_reallocvector(L, f->p, f->sizep, fs->np, Proto*);
    f->sizep = fs->np;
    luaM_reallocvector(L, f->locvars, f->sizelocvars, fs->nlocvars, LocVar);
    f->sizelocvars = fs->nlocvars;
    luaM_reallocvector(L, f->upvalues, f->sizeupvalues, f->nups, TString*);
    f->sizeupvalues = f->nups;
    lua_assert(luaG_checkcode(f));
    lua_assert(fs->bl == NULL);
    ls->fs = fs->prev;
    /* the token after "end" was interned in the finished function's map */
    if (ls->fs != NULL) anchor_token(ls);
    L->top -= 2;
}

Proto* luaY_parser(lua_State* L, ZIO* z, Mbuffer* buff, const char* name) {
    LexState lexstate;
    FuncState funcstate;
    lexstate.buff = buff;
    luaX_setinput(L, &lexstate, z, luaS_new(L, name));
    open_function(&lexstate, &funcstate);
    funcstate.f->is_vararg = VARARG_ISVARARG; /* a chunk takes any arguments */
    luaX_next(&lexstate);
    chunk(&lexstate);
    expect(&lexstate, TK_EOS);
    close_function(&lexstate);
    lua_assert(funcstate.prev == NULL);
    lua_assert(funcstate.f->nups == 0);
    lua_assert(lexstate.fs == NULL);
    return funcstate.f;
}

/* ---- expressions: fields, constructors, calls ------------------------------ */

/* v.name or v:name */
static void field(LexState* ls, expdesc* v) {
    FuncState* fs = ls->fs;
    expdesc key;
    luaK_exp2anyreg(fs, v);
    luaX_next(ls);
    name_exp(ls, &key);
    luaK_indexed(fs, v, &key);
}

/* [ expr ] */
static void index_exp(LexState* ls, expdesc* v) {
    luaX_next(ls);
    expr(ls, v);
    luaK_exp2val(ls->fs, v);
    expect_next(ls, ']');
}

typedef struct Constructor {
    expdesc v;   /* last list item, not yet stored */
    expdesc* t;  /* the table */
    int nh;      /* record items */
    int na;      /* list items */
    int tostore; /* list items waiting for OP_SETLIST */
} Constructor;

/* name = expr  or  [expr] = expr */
static void record_field(LexState* ls, Constructor* cc) {
    FuncState* fs = ls->fs;
    int reg = ls->fs->freereg;
    expdesc key, val;
    int rkkey;
    if (ls->t.token == TK_NAME) {
        check_limit(fs, cc->nh, MAX_INT, "items in a constructor");
        name_exp(ls, &key);
    } else {
        index_exp(ls, &key);
    }
    cc->nh++;
    expect_next(ls, '=');
    rkkey = luaK_exp2RK(fs, &key);
    expr(ls, &val);
    luaK_codeABC(fs, OP_SETTABLE, cc->t->u.s.info, rkkey, luaK_exp2RK(fs, &val));
    fs->freereg = reg;
}

/* Puts the pending list item on the stack, storing a batch when one is full. */
static void flush_list_item(FuncState* fs, Constructor* cc) {
    if (cc->v.k == VVOID) return;
    luaK_exp2nextreg(fs, &cc->v);
    cc->v.k = VVOID;
    if (cc->tostore == LFIELDS_PER_FLUSH) {
        luaK_setlist(fs, cc->t->u.s.info, cc->na, cc->tostore);
        cc->tostore = 0;
    }
}

/* Stores what is left; a call or "..." at the end gives all its values. */
static void store_last_items(FuncState* fs, Constructor* cc) {
    if (cc->tostore == 0) return;
    if (has_multret(cc->v.k)) {
        luaK_setmultret(fs, &cc->v);
        luaK_setlist(fs, cc->t->u.s.info, cc->na, LUA_MULTRET);
        cc->na--; /* its count is unknown: do not size the table for it */
    } else {
        if (cc->v.k != VVOID) luaK_exp2nextreg(fs, &cc->v);
        luaK_setlist(fs, cc->t->u.s.info, cc->na, cc->tostore);
    }
}

static void list_field(LexState* ls, Constructor* cc) {
    expr(ls, &cc->v);
    check_limit(ls->fs, cc->na, MAX_INT, "items in a constructor");
    cc->na++;
    cc->tostore++;
}

static void constructor(LexState* ls, expdesc* t) {
    FuncState* fs = ls->fs;
    int line = ls->linenumber;
    int pc = luaK_codeABC(fs, OP_NEWTABLE, 0, 0, 0);
    Constructor cc;
    cc.na = cc.nh = cc.tostore = 0;
    cc.t = t;
    init_exp(t, VRELOCABLE, pc);
    init_exp(&cc.v, VVOID, 0);
    luaK_exp2nextreg(ls->fs, t); /* the table sits below its items */
    expect_next(ls, '{');
    do {
        lua_assert(cc.v.k == VVOID || cc.tostore > 0);
        if (ls->t.token == '}') break;
        flush_list_item(fs, &cc);
        if (ls->t.token == TK_NAME) {
            /* name = value is a record item; a name alone starts an expression */
            luaX_lookahead(ls);
            if (ls->lookahead.token != '=')
                list_field(ls, &cc);
            else
                record_field(ls, &cc);
        } else if (ls->t.token == '[') {
            record_field(ls, &cc);
        } else {
            list_field(ls, &cc);
        }
    } while (accept_token(ls, ',') || accept_token(ls, ';'));
    expect_closing(ls, '}', '{', line);
    store_last_items(fs, &cc);
    /* size hints for the new table */
    SETARG_B(fs->f->code[pc], luaO_int2fb(cc.na));
    SETARG_C(fs->f->code[pc], luaO_int2fb(cc.nh));
}

static void parameter_list(LexState* ls) {
    FuncState* fs = ls->fs;
    Proto* f = fs->f;
    int nparams = 0;
    f->is_vararg = 0;
    if (ls->t.token != ')') {
        do {
            if (ls->t.token == TK_NAME) {
                declare_local(ls, read_name(ls), nparams++);
            } else if (ls->t.token == TK_DOTS) {
                luaX_next(ls);
#if defined(LUA_COMPAT_VARARG)
                /* the old "arg" table, dropped again when the body uses "..." */
                declare_local_literal(ls, "arg", nparams++);
                f->is_vararg = VARARG_HASARG | VARARG_NEEDSARG;
#endif
                f->is_vararg |= VARARG_ISVARARG;
            } else {
                luaX_syntaxerror(ls, "<name> or " LUA_QL("...") " expected");
            }
        } while (!f->is_vararg && accept_token(ls, ','));
    }
    activate_locals(ls, nparams);
    f->numparams = cast_byte(fs->nactvar - (f->is_vararg & VARARG_HASARG));
    luaK_reserveregs(fs, fs->nactvar);
}

/* ( parameters ) chunk end */
static void function_body(LexState* ls, expdesc* e, int needself, int line) {
    FuncState new_fs;
    open_function(ls, &new_fs);
    new_fs.f->linedefined = line;
    expect_next(ls, '(');
    if (needself) {
        declare_local_literal(ls, "self", 0);
        activate_locals(ls, 1);
    }
    parameter_list(ls);
    expect_next(ls, ')');
    chunk(ls);
    new_fs.f->lastlinedefined = ls->linenumber;
    expect_closing(ls, TK_END, TK_FUNCTION, line);
    close_function(ls);
    push_closure(ls, &new_fs, e);
}

/* expr { , expr }: every value but the last goes on the stack */
static int expression_list(LexState* ls, expdesc* v) {
    int n = 1;
    expr(ls, v);
    while (accept_token(ls, ',')) {
        luaK_exp2nextreg(ls->fs, v);
        expr(ls, v);
        n++;
    }
    return n;
}

static void call_arguments(LexState* ls, expdesc* f) {
    FuncState* fs = ls->fs;
    expdesc args;
    int base, nparams;
    int line = ls->linenumber;
    switch (ls->t.token) {
    case '(':
        if (line != ls->lastline) luaX_syntaxerror(ls, "ambiguous syntax (function call x new statement)");
        luaX_next(ls);
        if (ls->t.token == ')') {
            args.k = VVOID;
        } else {
            expression_list(ls, &args);
            luaK_setmultret(fs, &args);
        }
        expect_closing(ls, ')', '(', line);
        break;
    case '{':
        constructor(ls, &args);
        break;
    case TK_STRING:
        string_exp(ls, &args, ls->t.seminfo.ts);
        luaX_next(ls);
        break;
    default:
        luaX_syntaxerror(ls, "function arguments expected");
        return;
    }
    lua_assert(f->k == VNONRELOC);
    base = f->u.s.info;
    if (has_multret(args.k)) {
        nparams = LUA_MULTRET;
    } else {
        if (args.k != VVOID) luaK_exp2nextreg(fs, &args);
        nparams = fs->freereg - (base + 1);
    }
    init_exp(f, VCALL, luaK_codeABC(fs, OP_CALL, base, nparams + 1, 2));
    luaK_fixline(fs, line);
    fs->freereg = base + 1; /* the call leaves one result where the function was */
}

/* name | ( expr ) */
static void prefix_exp(LexState* ls, expdesc* v) {
    if (ls->t.token == '(') {
        int line = ls->linenumber;
        luaX_next(ls);
        expr(ls, v);
        expect_closing(ls, ')', '(', line);
        luaK_dischargevars(ls->fs, v);
    } else if (ls->t.token == TK_NAME) {
        single_var(ls, v);
    } else {
        luaX_syntaxerror(ls, "unexpected symbol");
    }
}

/* prefix { .name | [expr] | :name args | args } */
static void primary_exp(LexState* ls, expdesc* v) {
    FuncState* fs = ls->fs;
    prefix_exp(ls, v);
    for (;;) {
        switch (ls->t.token) {
        case '.':
            field(ls, v);
            break;
        case '[': {
            expdesc key;
            luaK_exp2anyreg(fs, v);
            index_exp(ls, &key);
            luaK_indexed(fs, v, &key);
            break;
        }
        case ':': {
            expdesc key;
            luaX_next(ls);
            name_exp(ls, &key);
            luaK_self(fs, v, &key);
            call_arguments(ls, v);
            break;
        }
        case '(':
        case TK_STRING:
        case '{':
            luaK_exp2nextreg(fs, v);
            call_arguments(ls, v);
            break;
        default:
            return;
        }
    }
}

static void simple_exp(LexState* ls, expdesc* v) {
    switch (ls->t.token) {
    case TK_NUMBER:
        init_exp(v, VKNUM, 0);
        v->u.nval = ls->t.seminfo.r;
        break;
    case TK_STRING:
        string_exp(ls, v, ls->t.seminfo.ts);
        break;
    case TK_NIL:
        init_exp(v, VNIL, 0);
        break;
    case TK_TRUE:
        init_exp(v, VTRUE, 0);
        break;
    case TK_FALSE:
        init_exp(v, VFALSE, 0);
        break;
    case TK_DOTS: {
        FuncState* fs = ls->fs;
        if (!fs->f->is_vararg) luaX_syntaxerror(ls, "cannot use " LUA_QL("...") " outside a vararg function");
        fs->f->is_vararg &= ~VARARG_NEEDSARG; /* "..." is used, so "arg" is not needed */
        init_exp(v, VVARARG, luaK_codeABC(fs, OP_VARARG, 0, 1, 0));
        break;
    }
    case '{':
        constructor(ls, v);
        return;
    case TK_FUNCTION:
        luaX_next(ls);
        function_body(ls, v, 0, ls->linenumber);
        return;
    default:
        primary_exp(ls, v);
        return;
    }
    luaX_next(ls);
}

/* ---- operators -------------------------------------------------------------- */

static UnOpr unary_operator(int token) {
    switch (token) {
    case TK_NOT:
        return OPR_NOT;
    case '-':
        return OPR_MINUS;
    case '#':
        return OPR_LEN;
    default:
        return OPR_NOUNOPR;
    }
}

static BinOpr binary_operator(int token) {
    switch (token) {
    case '&':
        return OPR_BAND;
    case '|':
        return OPR_BOR;
    case TK_BXOR:
        return OPR_BXOR;
    case TK_SHL:
        return OPR_BSHL;
    case TK_SHR:
        return OPR_BSHR;
    case '+':
        return OPR_ADD;
    case '-':
        return OPR_SUB;
    case '*':
        return OPR_MUL;
    case '/':
        return OPR_DIV;
    case '%':
        return OPR_MOD;
    case '^':
        return OPR_POW;
    case TK_CONCAT:
        return OPR_CONCAT;
    case TK_NE:
        return OPR_NE;
    case TK_EQ:
        return OPR_EQ;
    case '<':
        return OPR_LT;
    case TK_LE:
        return OPR_LE;
    case '>':
        return OPR_GT;
    case TK_GE:
        return OPR_GE;
    case TK_AND:
        return OPR_AND;
    case TK_OR:
        return OPR_OR;
    default:
        return OPR_NOBINOPR;
    }
}

/*
** Left and right priority of each binary operator, in BinOpr order. An
** operator continues an expression while its left priority is above the
** caller's limit; its right operand is read with the right priority, so a
** lower right than left priority makes it associate to the right.
*/
static const struct {
    lu_byte left;
    lu_byte right;
} priority[] = {
    {8, 8},  {8, 8}, {8, 8}, {8, 8}, {8, 8}, /* & | ^^ << >> */
    {6, 6},  {6, 6},                         /* + - */
    {7, 7},  {7, 7}, {7, 7},                 /* * / % */
    {10, 9}, {5, 4},                         /* ^ .. (right associative) */
    {3, 3},  {3, 3}, {3, 3}, {3, 3},         /* ~= == < <= */
    {3, 3},  {3, 3},                         /* > >= */
    {2, 2},  {1, 1}                          /* and or */
};

_Static_assert(sizeof(priority) / sizeof(priority[0]) == OPR_NOBINOPR,
               "one priority pair per binary operator");

/* operand of a unary operator: binds tighter than every binary one but "^" */
#define UNARY_PRIORITY 8

/*
** (simple | unop subexpr) { binop subexpr } while the operators bind tighter
** than limit. Returns the first operator it did not take.
*/
static BinOpr subexpr(LexState* ls, expdesc* v, unsigned int limit) {
    BinOpr op;
    UnOpr uop;
    enter_level(ls);
    uop = unary_operator(ls->t.token);
    if (uop != OPR_NOUNOPR) {
        luaX_next(ls);
        subexpr(ls, v, UNARY_PRIORITY);
        luaK_prefix(ls->fs, uop, v);
    } else {
        simple_exp(ls, v);
    }
    op = binary_operator(ls->t.token);
    while (op != OPR_NOBINOPR && priority[op].left > limit) {
        expdesc v2;
        BinOpr next;
        luaX_next(ls);
        luaK_infix(ls->fs, op, v);
        next = subexpr(ls, &v2, priority[op].right);
        luaK_posfix(ls->fs, op, v, &v2);
        op = next;
    }
    leave_level(ls);
    return op;
}

static void expr(LexState* ls, expdesc* v) {
    subexpr(ls, v, 0);
}

/* ---- statements ---------------------------------------------------------------- */

static int ends_block(int token) {
    switch (token) {
    case TK_ELSE:
    case TK_ELSEIF:
    case TK_END:
    case TK_UNTIL:
    case TK_EOS:
        return 1;
    default:
        return 0;
    }
}

static void block(LexState* ls) {
    FuncState* fs = ls->fs;
    BlockCnt bl;
    open_block(fs, &bl, 0);
    chunk(ls);
    lua_assert(bl.breaklist == NO_JUMP);
    close_block(fs);
}

/* the targets on the left of an assignment, newest first */
typedef struct AssignTarget {
    struct AssignTarget* prev;
    expdesc v;
} AssignTarget;

/*
** In "t[i], i = ...", a later target may be a local that an earlier indexed
** target reads as its table or key. The earlier one then uses a copy taken
** before any store.
*/
static void protect_targets(LexState* ls, AssignTarget* lh, expdesc* v) {
    FuncState* fs = ls->fs;
    int copy = fs->freereg;
    int conflict = 0;
    for (; lh; lh = lh->prev) {
        if (lh->v.k == VINDEXED) {
            if (lh->v.u.s.info == v->u.s.info) {
                conflict = 1;
                lh->v.u.s.info = copy;
            }
            if (lh->v.u.s.aux == v->u.s.info) {
                conflict = 1;
                lh->v.u.s.aux = copy;
            }
        }
    }
    if (conflict) {
        luaK_codeABC(fs, OP_MOVE, fs->freereg, v->u.s.info, 0);
        luaK_reserveregs(fs, 1);
    }
}

static void assignment(LexState* ls, AssignTarget* lh, int nvars) {
    expdesc e;
    if (!(VLOCAL <= lh->v.k && lh->v.k <= VINDEXED)) luaX_syntaxerror(ls, "syntax error");
    if (accept_token(ls, ',')) {
        AssignTarget nv;
        nv.prev = lh;
        primary_exp(ls, &nv.v);
        if (nv.v.k == VLOCAL) protect_targets(ls, lh, &nv.v);
        check_limit(ls->fs, nvars, LUAI_MAXCCALLS - ls->L->nCcalls, "variables in assignment");
        assignment(ls, &nv, nvars + 1);
    } else {
        int nexps;
        expect_next(ls, '=');
        nexps = expression_list(ls, &e);
        if (nexps == nvars) {
            /* the last value goes straight to the last target */
            luaK_setoneret(ls->fs, &e);
            luaK_storevar(ls->fs, &lh->v, &e);
            return;
        }
        adjust_values(ls, nvars, nexps, &e);
        if (nexps > nvars) ls->fs->freereg -= nexps - nvars;
    }
    /* the values are on the stack in order; each level stores the top one */
    init_exp(&e, VNONRELOC, ls->fs->freereg - 1);
    luaK_storevar(ls->fs, &lh->v, &e);
}

/* A condition: falls through when true; returns its false jumps. */
static int cond(LexState* ls) {
    expdesc v;
    expr(ls, &v);
    if (v.k == VNIL) v.k = VFALSE;
    luaK_goiftrue(ls->fs, &v);
    return v.f;
}

static void break_statement(LexState* ls) {
    FuncState* fs = ls->fs;
    BlockCnt* bl = fs->bl;
    int upval = 0;
    while (bl && !bl->isbreakable) {
        upval |= bl->upval;
        bl = bl->previous;
    }
    if (!bl) luaX_syntaxerror(ls, "no loop to break");
    if (upval) luaK_codeABC(fs, OP_CLOSE, bl->nactvar, 0, 0);
    luaK_concat(fs, &bl->breaklist, luaK_jump(fs));
}

/*
** Jumps to the end of the innermost loop's body block (the block directly
** inside the loop block), from where the loop takes its next step. The
** number of locals in scope in that body at the first "continue" bounds what
** a repeat loop's condition may name.
*/
static void continue_statement(LexState* ls) {
    FuncState* fs = ls->fs;
    BlockCnt* bl = fs->bl;
    int nactvar = fs->nactvar;
    while (bl != NULL && bl->previous != NULL) {
        if (bl->previous->isbreakable) {
            if (bl->continuelist == NO_JUMP) bl->continuenactvar = cast_byte(nactvar);
            luaK_concat(fs, &bl->continuelist, luaK_jump(fs));
            return;
        }
        nactvar = bl->nactvar;
        bl = bl->previous;
    }
    luaX_syntaxerror(ls, "no loop to continue");
}

static void while_statement(LexState* ls, int line) {
    FuncState* fs = ls->fs;
    int start, exit;
    BlockCnt loop;
    luaX_next(ls);
    start = luaK_getlabel(fs);
    exit = cond(ls);
    open_block(fs, &loop, 1);
    expect_next(ls, TK_DO);
    block(ls);
    luaK_patchlist(fs, luaK_jump(fs), start);
    expect_closing(ls, TK_END, TK_WHILE, line);
    close_block(fs);
    luaK_patchtohere(fs, exit);
}

/*
** repeat body until cond. The condition is compiled inside the body's scope,
** so it sees the body's locals; a "continue" goes to the condition.
*/
static void repeat_statement(LexState* ls, int line) {
    FuncState* fs = ls->fs;
    int start = luaK_getlabel(fs);
    int exit;
    BlockCnt loop, scope;
    open_block(fs, &loop, 1);
    open_block(fs, &scope, 0);
    luaX_next(ls);
    chunk(ls);
    expect_closing(ls, TK_UNTIL, TK_REPEAT, line);
    if (scope.continuelist != NO_JUMP) {
        int saved_limit = fs->continuelimit;
        luaK_patchtohere(fs, scope.continuelist);
        fs->continuelimit = scope.continuenactvar;
        exit = cond(ls);
        fs->continuelimit = saved_limit;
        scope.continuelist = NO_JUMP; /* already patched */
        /* the jumps skipped the close instructions of nested blocks */
        if (scope.innerupval) scope.upval = 1;
    } else {
        exit = cond(ls);
    }
    if (!scope.upval) {
        close_block(fs);
        luaK_patchlist(ls->fs, exit, start);
    } else {
        /* captured locals must be closed on both ways out of the condition */
        break_statement(ls);
        luaK_patchtohere(ls->fs, exit);
        close_block(fs);
        luaK_patchlist(ls->fs, luaK_jump(fs), start);
    }
    close_block(fs);
}

/* one expression into the next register; returns its kind before that */
static int exp1(LexState* ls) {
    expdesc e;
    int k;
    expr(ls, &e);
    k = e.k;
    luaK_exp2nextreg(ls->fs, &e);
    return k;
}

/*
** do block end of both for loops. The declared variables live in a block of
** their own, which is the body that "continue" goes to the end of.
*/
static void for_body(LexState* ls, int base, int line, int nvars, int isnum) {
    BlockCnt bl;
    FuncState* fs = ls->fs;
    int prep, endfor;
    activate_locals(ls, 3); /* the hidden control variables */
    expect_next(ls, TK_DO);
    prep = isnum ? luaK_codeAsBx(fs, OP_FORPREP, base, NO_JUMP) : luaK_jump(fs);
    open_block(fs, &bl, 0);
    activate_locals(ls, nvars);
    luaK_reserveregs(fs, nvars);
    block(ls);
    close_block(fs);
    luaK_patchtohere(fs, prep);
    endfor =
        isnum ? luaK_codeAsBx(fs, OP_FORLOOP, base, NO_JUMP) : luaK_codeABC(fs, OP_TFORLOOP, base, 0, nvars);
    luaK_fixline(fs, line); /* the loop step belongs to the "for" line */
    luaK_patchlist(fs, (isnum ? endfor : luaK_jump(fs)), prep + 1);
}

/* name = start, limit [, step] */
static void for_numeric(LexState* ls, TString* varname, int line) {
    FuncState* fs = ls->fs;
    int base = fs->freereg;
    declare_local_literal(ls, "(for index)", 0);
    declare_local_literal(ls, "(for limit)", 1);
    declare_local_literal(ls, "(for step)", 2);
    declare_local(ls, varname, 3);
    expect_next(ls, '=');
    exp1(ls);
    expect_next(ls, ',');
    exp1(ls);
    if (accept_token(ls, ',')) {
        exp1(ls);
    } else {
        luaK_codeABx(fs, OP_LOADK, fs->freereg, luaK_numberK(fs, 1));
        luaK_reserveregs(fs, 1);
    }
    for_body(ls, base, line, 1, 1);
}

/* name {, name} in explist */
static void for_generic(LexState* ls, TString* firstname) {
    FuncState* fs = ls->fs;
    expdesc e;
    int nvars = 0;
    int line;
    int base = fs->freereg;
    declare_local_literal(ls, "(for generator)", nvars++);
    declare_local_literal(ls, "(for state)", nvars++);
    declare_local_literal(ls, "(for control)", nvars++);
    declare_local(ls, firstname, nvars++);
    while (accept_token(ls, ',')) declare_local(ls, read_name(ls), nvars++);
    expect_next(ls, TK_IN);
    line = ls->linenumber;
    adjust_values(ls, 3, expression_list(ls, &e), &e);
    luaK_checkstack(fs, 3); /* room to call the generator */
    for_body(ls, base, line, nvars - 3, 0);
}

static void for_statement(LexState* ls, int line) {
    FuncState* fs = ls->fs;
    TString* varname;
    BlockCnt loop;
    open_block(fs, &loop, 1);
    luaX_next(ls);
    varname = read_name(ls);
    if (ls->t.token == '=')
        for_numeric(ls, varname, line);
    else if (ls->t.token == ',' || ls->t.token == TK_IN)
        for_generic(ls, varname);
    else
        luaX_syntaxerror(ls, LUA_QL("=") " or " LUA_QL("in") " expected");
    expect_closing(ls, TK_END, TK_FOR, line);
    close_block(fs);
}

/* [if | elseif] cond then block; returns the jumps taken when cond is false */
static int test_then_block(LexState* ls) {
    int exit;
    luaX_next(ls);
    exit = cond(ls);
    expect_next(ls, TK_THEN);
    block(ls);
    return exit;
}

static void if_statement(LexState* ls, int line) {
    FuncState* fs = ls->fs;
    int false_jumps;
    int to_end = NO_JUMP;
    false_jumps = test_then_block(ls);
    while (ls->t.token == TK_ELSEIF) {
        luaK_concat(fs, &to_end, luaK_jump(fs));
        luaK_patchtohere(fs, false_jumps);
        false_jumps = test_then_block(ls);
    }
    if (ls->t.token == TK_ELSE) {
        luaK_concat(fs, &to_end, luaK_jump(fs));
        luaK_patchtohere(fs, false_jumps);
        luaX_next(ls); /* after the patch, so the line information is right */
        block(ls);
    } else {
        luaK_concat(fs, &to_end, false_jumps);
    }
    luaK_patchtohere(fs, to_end);
    expect_closing(ls, TK_END, TK_IF, line);
}

/* local function name body: the name is in scope inside the body */
static void local_function(LexState* ls) {
    expdesc v, b;
    FuncState* fs = ls->fs;
    declare_local(ls, read_name(ls), 0);
    init_exp(&v, VLOCAL, fs->freereg);
    luaK_reserveregs(fs, 1);
    activate_locals(ls, 1);
    function_body(ls, &b, 0, ls->linenumber);
    luaK_storevar(fs, &v, &b);
    /* the debug information shows the variable from its assignment on */
    local_var(fs, fs->nactvar - 1).startpc = fs->pc;
}

/* local name {, name} [= explist] */
static void local_statement(LexState* ls) {
    int nvars = 0;
    int nexps;
    expdesc e;
    do {
        declare_local(ls, read_name(ls), nvars++);
    } while (accept_token(ls, ','));
    if (accept_token(ls, '=')) {
        nexps = expression_list(ls, &e);
    } else {
        e.k = VVOID;
        nexps = 0;
    }
    adjust_values(ls, nvars, nexps, &e);
    activate_locals(ls, nvars);
}

/* name {.name} [:name]; returns whether the method form was used */
static int function_name(LexState* ls, expdesc* v) {
    int needself = 0;
    single_var(ls, v);
    while (ls->t.token == '.') field(ls, v);
    if (ls->t.token == ':') {
        needself = 1;
        field(ls, v);
    }
    return needself;
}

static void function_statement(LexState* ls, int line) {
    int needself;
    expdesc v, b;
    luaX_next(ls);
    needself = function_name(ls, &v);
    function_body(ls, &b, needself, line);
    luaK_storevar(ls->fs, &v, &b);
    luaK_fixline(ls->fs, line); /* the assignment belongs to the "function" line */
}

/* a call, or an assignment */
static void expression_statement(LexState* ls) {
    FuncState* fs = ls->fs;
    AssignTarget v;
    primary_exp(ls, &v.v);
    if (v.v.k == VCALL) {
        SETARG_C(getcode(fs, &v.v), 1); /* a call statement keeps no results */
    } else {
        v.prev = NULL;
        assignment(ls, &v, 1);
    }
}

static void return_statement(LexState* ls) {
    FuncState* fs = ls->fs;
    expdesc e;
    int first, nret;
    luaX_next(ls);
    if (ends_block(ls->t.token) || ls->t.token == ';') {
        first = nret = 0;
    } else {
        nret = expression_list(ls, &e);
        if (has_multret(e.k)) {
            luaK_setmultret(fs, &e);
            if (e.k == VCALL && nret == 1) { /* return f(...) is a tail call */
                SET_OPCODE(getcode(fs, &e), OP_TAILCALL);
                lua_assert(GETARG_A(getcode(fs, &e)) == fs->nactvar);
            }
            first = fs->nactvar;
            nret = LUA_MULTRET;
        } else if (nret == 1) {
            first = luaK_exp2anyreg(fs, &e);
        } else {
            luaK_exp2nextreg(fs, &e);
            first = fs->nactvar;
            lua_assert(nret == fs->freereg - first);
        }
    }
    luaK_ret(fs, first, nret);
}

/* Parses one statement; returns 1 for those that must end their block. */
static int statement(LexState* ls) {
    int line = ls->linenumber;
    switch (ls->t.token) {
    case TK_IF:
        if_statement(ls, line);
        return 0;
    case TK_WHILE:
        while_statement(ls, line);
        return 0;
    case TK_DO:
        luaX_next(ls);
        block(ls);
        expect_closing(ls, TK_END, TK_DO, line);
        return 0;
    case TK_FOR:
        for_statement(ls, line);
        return 0;
    case TK_REPEAT:
        repeat_statement(ls, line);
        return 0;
    case TK_FUNCTION:
        function_statement(ls, line);
        return 0;
    case TK_LOCAL:
        luaX_next(ls);
        if (accept_token(ls, TK_FUNCTION))
            local_function(ls);
        else
            local_statement(ls);
        return 0;
    case TK_RETURN:
        return_statement(ls);
        return 1;
    case TK_BREAK:
        luaX_next(ls);
        break_statement(ls);
        return 1;
    case TK_CONTINUE:
        luaX_next(ls);
        continue_statement(ls);
        return 1;
    default:
        expression_statement(ls);
        return 0;
    }
}

/* { statement [;] } up to the end of the block */
static void chunk(LexState* ls) {
    int last = 0;
    enter_level(ls);
    while (!last && !ends_block(ls->t.token)) {
        last = statement(ls);
        accept_token(ls, ';');
        lua_assert(ls->fs->f->maxstacksize >= ls->fs->freereg && ls->fs->freereg >= ls->fs->nactvar);
        ls->fs->freereg = ls->fs->nactvar;
    }
    leave_level(ls);
}
