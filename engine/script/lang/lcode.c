/*
** Code generator of the script language.
**
** The parser describes each expression with an expdesc and calls in here to
** turn it into instructions as late as possible, so that constants can be
** folded, results can land straight in the register that wants them, and
** conditions can become jumps instead of booleans.
**
** Jump lists: the jumps still waiting for a target are chained through their
** own sBx fields (each holds the offset to the next one, NO_JUMP ends the
** list), so a list is named by the pc of its first jump.
*/

#include <stdint.h>
#include <stdlib.h>

#define lcode_c
#define LUA_CORE

#include "lua.h"

#include "lcode.h"
#include "ldebug.h"
#include "ldo.h"
#include "lgc.h"
#include "llex.h"
#include "lmem.h"
#include "lobject.h"
#include "lopcodes.h"
#include "lparser.h"
#include "ltable.h"

#define has_jumps(e) ((e)->t != (e)->f)

/* a number literal with no condition attached: it may still be folded */
static int is_numeral(const expdesc* e) {
    return e->k == VKNUM && e->t == NO_JUMP && e->f == NO_JUMP;
}

/* ---- jump lists -------------------------------------------------------- */

/* The jump after the one at pc in its list, or NO_JUMP at the end. */
static int next_in_list(FuncState* fs, int pc) {
    int offset = GETARG_sBx(fs->f->code[pc]);
    return (offset == NO_JUMP) ? NO_JUMP : (pc + 1) + offset;
}

static void set_jump(FuncState* fs, int pc, int dest) {
    Instruction* jmp = &fs->f->code[pc];
    int offset = dest - (pc + 1);
    lua_assert(dest != NO_JUMP);
    if (abs(offset) > MAXARG_sBx) luaX_syntaxerror(fs->ls, "control structure too long");
    SETARG_sBx(*jmp, offset);
}

/* The instruction that decides a jump: the test before it, when there is one. */
static Instruction* jump_control(FuncState* fs, int pc) {
    Instruction* at = &fs->f->code[pc];
    if (pc >= 1 && testTMode(GET_OPCODE(*(at - 1)))) return at - 1;
    return at;
}

/*
** True when some jump of the list needs a boolean loaded at its target:
** only an OP_TESTSET jump carries a value of its own.
*/
static int list_needs_value(FuncState* fs, int list) {
    for (; list != NO_JUMP; list = next_in_list(fs, list))
        if (GET_OPCODE(*jump_control(fs, list)) != OP_TESTSET) return 1;
    return 0;
}

/*
** For a jump decided by OP_TESTSET: make it copy into reg, or turn it into
** a plain OP_TEST when there is no register to fill (or the value is there
** already). Returns 0 for any other jump.
*/
static int retarget_test(FuncState* fs, int pc, int reg) {
    Instruction* ctl = jump_control(fs, pc);
    if (GET_OPCODE(*ctl) != OP_TESTSET) return 0;
    if (reg != NO_REG && reg != GETARG_B(*ctl))
        SETARG_A(*ctl, reg);
    else
        *ctl = CREATE_ABC(OP_TEST, GETARG_B(*ctl), 0, GETARG_C(*ctl));
    return 1;
}

static void drop_values(FuncState* fs, int list) {
    for (; list != NO_JUMP; list = next_in_list(fs, list)) retarget_test(fs, list, NO_REG);
}

/*
** Points every jump of list somewhere: value-carrying tests go to
** value_target (storing into reg), the others to plain_target.
*/
static void patch_list(FuncState* fs, int list, int value_target, int reg, int plain_target) {
    while (list != NO_JUMP) {
        int next = next_in_list(fs, list);
        set_jump(fs, list, retarget_test(fs, list, reg) ? value_target : plain_target);
        list = next;
    }
}

void luaK_concat(FuncState* fs, int* l1, int l2) {
    int last;
    if (l2 == NO_JUMP) return;
    if (*l1 == NO_JUMP) {
        *l1 = l2;
        return;
    }
    last = *l1;
    while (next_in_list(fs, last) != NO_JUMP) last = next_in_list(fs, last);
    set_jump(fs, last, l2);
}

/*
** The current pc, marked as a jump target so that no instruction emitted
** later merges with the one before it across the label.
*/
int luaK_getlabel(FuncState* fs) {
    fs->lasttarget = fs->pc;
    return fs->pc;
}

/* The list's jumps will go to whatever instruction comes next. */
void luaK_patchtohere(FuncState* fs, int list) {
    luaK_getlabel(fs);
    luaK_concat(fs, &fs->jpc, list);
}

void luaK_patchlist(FuncState* fs, int list, int target) {
    if (target == fs->pc) {
        luaK_patchtohere(fs, list);
    } else {
        lua_assert(target < fs->pc);
        patch_list(fs, list, target, NO_REG, target);
    }
}

/* ---- emitting instructions -------------------------------------------- */

static int emit(FuncState* fs, Instruction i, int line) {
    Proto* f = fs->f;
    /* jumps waiting for the next instruction land on this one */
    patch_list(fs, fs->jpc, fs->pc, NO_REG, fs->pc);
    fs->jpc = NO_JUMP;
    luaM_growvector(fs->L, f->code, fs->pc, f->sizecode, Instruction, MAX_INT, "code size overflow");
    f->code[fs->pc] = i;
    luaM_growvector(fs->L, f->lineinfo, fs->pc, f->sizelineinfo, int, MAX_INT, "code size overflow");
    f->lineinfo[fs->pc] = line;
    return fs->pc++;
}

int luaK_codeABC(FuncState* fs, OpCode o, int a, int b, int c) {
    lua_assert(getOpMode(o) == iABC);
    lua_assert(getBMode(o) != OpArgN || b == 0);
    lua_assert(getCMode(o) != OpArgN || c == 0);
    return emit(fs, CREATE_ABC(o, a, b, c), fs->ls->lastline);
}

int luaK_codeABx(FuncState* fs, OpCode o, int a, unsigned int bx) {
    lua_assert(getOpMode(o) == iABx || getOpMode(o) == iAsBx);
    lua_assert(getCMode(o) == OpArgN);
    return emit(fs, CREATE_ABx(o, a, bx), fs->ls->lastline);
}

void luaK_fixline(FuncState* fs, int line) {
    fs->f->lineinfo[fs->pc - 1] = line;
}

/*
** An unconditional jump with no target yet. Jumps that were waiting for this
** position are chained behind it: they end up wherever it goes.
*/
int luaK_jump(FuncState* fs) {
    int waiting = fs->jpc;
    int j;
    fs->jpc = NO_JUMP;
    j = luaK_codeAsBx(fs, OP_JMP, 0, NO_JUMP);
    luaK_concat(fs, &j, waiting);
    return j;
}

void luaK_ret(FuncState* fs, int first, int nret) {
    luaK_codeABC(fs, OP_RETURN, first, nret + 1, 0);
}

/* a test instruction and the jump it guards */
static int cond_jump(FuncState* fs, OpCode op, int a, int b, int c) {
    luaK_codeABC(fs, op, a, b, c);
    return luaK_jump(fs);
}

/*
** Sets registers from..from+n-1 to nil, merging with an OP_LOADNIL just
** before when no jump lands in between, and emitting nothing at the start of
** a function where the registers above the parameters are nil already.
*/
void luaK_nil(FuncState* fs, int from, int n) {
    if (fs->pc > fs->lasttarget) {
        if (fs->pc == 0) {
            if (from >= fs->nactvar) return;
        } else {
            Instruction* prev = &fs->f->code[fs->pc - 1];
            if (GET_OPCODE(*prev) == OP_LOADNIL) {
                int prev_from = GETARG_A(*prev);
                int prev_to = GETARG_B(*prev);
                if (prev_from <= from && from <= prev_to + 1) {
                    if (from + n - 1 > prev_to) SETARG_B(*prev, from + n - 1);
                    return;
                }
            }
        }
    }
    luaK_codeABC(fs, OP_LOADNIL, from, from + n - 1, 0);
}

/* ---- registers --------------------------------------------------------- */

void luaK_checkstack(FuncState* fs, int n) {
    int needed = fs->freereg + n;
    if (needed > fs->f->maxstacksize) {
        if (needed >= MAXSTACK) luaX_syntaxerror(fs->ls, "function or expression too complex");
        fs->f->maxstacksize = cast_byte(needed);
    }
}

void luaK_reserveregs(FuncState* fs, int n) {
    luaK_checkstack(fs, n);
    fs->freereg += n;
}

/* Registers are freed in stack order; locals and constants are not ours to free. */
static void free_reg(FuncState* fs, int reg) {
    if (!ISK(reg) && reg >= fs->nactvar) {
        fs->freereg--;
        lua_assert(reg == fs->freereg);
    }
}

static void free_exp(FuncState* fs, expdesc* e) {
    if (e->k == VNONRELOC) free_reg(fs, e->u.s.info);
}

/* ---- constants ---------------------------------------------------------- */

/*
** Index of the constant v, added when new. fs->h maps each constant (by the
** key k, which differs from v only for nil) to its index.
*/
static int add_constant(FuncState* fs, TValue* k, TValue* v) {
    lua_State* L = fs->L;
    TValue* slot = luaH_set(L, fs->h, k);
    Proto* f = fs->f;
    int oldsize = f->sizek;
    if (ttisnumber(slot)) {
        lua_assert(luaO_rawequalObj(&fs->f->k[cast_int(nvalue(slot))], v));
        return cast_int(nvalue(slot));
    }
    setnvalue(slot, cast_num(fs->nk));
    luaM_growvector(L, f->k, fs->nk, f->sizek, TValue, MAXARG_Bx, "constant table overflow");
    while (oldsize < f->sizek) setnilvalue(&f->k[oldsize++]);
    setobj(L, &f->k[fs->nk], v);
    luaC_barrier(L, f, v);
    return fs->nk++;
}

int luaK_stringK(FuncState* fs, TString* s) {
    TValue o;
    setsvalue(fs->L, &o, s);
    return add_constant(fs, &o, &o);
}

int luaK_numberK(FuncState* fs, lua_Number r) {
    TValue o;
    setnvalue(&o, r);
    return add_constant(fs, &o, &o);
}

static int bool_constant(FuncState* fs, int b) {
    TValue o;
    setbvalue(&o, b);
    return add_constant(fs, &o, &o);
}

static int nil_constant(FuncState* fs) {
    TValue k, v;
    setnilvalue(&v);
    /* nil cannot be a table key: the table itself stands for it */
    sethvalue(fs->L, &k, fs->h);
    return add_constant(fs, &k, &v);
}

/* ---- placing values ------------------------------------------------------ */

void luaK_setreturns(FuncState* fs, expdesc* e, int nresults) {
    if (e->k == VCALL) {
        SETARG_C(getcode(fs, e), nresults + 1);
    } else if (e->k == VVARARG) {
        SETARG_B(getcode(fs, e), nresults + 1);
        SETARG_A(getcode(fs, e), fs->freereg);
        luaK_reserveregs(fs, 1);
    }
}

/* A call or "..." cut down to its first value. */
void luaK_setoneret(FuncState* fs, expdesc* e) {
    if (e->k == VCALL) {
        e->k = VNONRELOC;
        e->u.s.info = GETARG_A(getcode(fs, e));
    } else if (e->k == VVARARG) {
        SETARG_B(getcode(fs, e), 2);
        e->k = VRELOCABLE;
    }
}

/* Variables become values: reads are emitted with their target left open. */
void luaK_dischargevars(FuncState* fs, expdesc* e) {
    switch (e->k) {
    case VLOCAL:
        e->k = VNONRELOC;
        break;
    case VUPVAL:
        e->u.s.info = luaK_codeABC(fs, OP_GETUPVAL, 0, e->u.s.info, 0);
        e->k = VRELOCABLE;
        break;
    case VGLOBAL:
        e->u.s.info = luaK_codeABx(fs, OP_GETGLOBAL, 0, e->u.s.info);
        e->k = VRELOCABLE;
        break;
    case VINDEXED:
        free_reg(fs, e->u.s.aux);
        free_reg(fs, e->u.s.info);
        e->u.s.info = luaK_codeABC(fs, OP_GETTABLE, 0, e->u.s.info, e->u.s.aux);
        e->k = VRELOCABLE;
        break;
    case VVARARG:
    case VCALL:
        luaK_setoneret(fs, e);
        break;
    default:
        break;
    }
}

/* a boolean load that jumps may land on */
static int load_bool_label(FuncState* fs, int reg, int b, int skip) {
    luaK_getlabel(fs);
    return luaK_codeABC(fs, OP_LOADBOOL, reg, b, skip);
}

/* Puts the plain value of e (not its jumps) into reg. */
static void value_to_reg(FuncState* fs, expdesc* e, int reg) {
    luaK_dischargevars(fs, e);
    switch (e->k) {
    case VNIL:
        luaK_nil(fs, reg, 1);
        break;
    case VFALSE:
    case VTRUE:
        luaK_codeABC(fs, OP_LOADBOOL, reg, e->k == VTRUE, 0);
        break;
    case VK:
        luaK_codeABx(fs, OP_LOADK, reg, e->u.s.info);
        break;
    case VKNUM:
        luaK_codeABx(fs, OP_LOADK, reg, luaK_numberK(fs, e->u.nval));
        break;
    case VRELOCABLE:
        SETARG_A(getcode(fs, e), reg);
        break;
    case VNONRELOC:
        if (reg != e->u.s.info) luaK_codeABC(fs, OP_MOVE, reg, e->u.s.info, 0);
        break;
    default:
        lua_assert(e->k == VVOID || e->k == VJMP);
        return; /* no value to place */
    }
    e->u.s.info = reg;
    e->k = VNONRELOC;
}

static void value_to_any_reg(FuncState* fs, expdesc* e) {
    if (e->k != VNONRELOC) {
        luaK_reserveregs(fs, 1);
        value_to_reg(fs, e, fs->freereg - 1);
    }
}

/*
** Puts the whole value of e into reg: its plain value and, when it has
** pending jumps, the booleans those jumps stand for.
*/
static void exp_to_reg(FuncState* fs, expdesc* e, int reg) {
    value_to_reg(fs, e, reg);
    if (e->k == VJMP) luaK_concat(fs, &e->t, e->u.s.info);
    if (has_jumps(e)) {
        int end;
        int load_false = NO_JUMP;
        int load_true = NO_JUMP;
        if (list_needs_value(fs, e->t) || list_needs_value(fs, e->f)) {
            /* a value that fell through must skip the two loads */
            int skip = (e->k == VJMP) ? NO_JUMP : luaK_jump(fs);
            load_false = load_bool_label(fs, reg, 0, 1);
            load_true = load_bool_label(fs, reg, 1, 0);
            luaK_patchtohere(fs, skip);
        }
        end = luaK_getlabel(fs);
        patch_list(fs, e->f, end, reg, load_false);
        patch_list(fs, e->t, end, reg, load_true);
    }
    e->f = e->t = NO_JUMP;
    e->u.s.info = reg;
    e->k = VNONRELOC;
}

void luaK_exp2nextreg(FuncState* fs, expdesc* e) {
    luaK_dischargevars(fs, e);
    free_exp(fs, e);
    luaK_reserveregs(fs, 1);
    exp_to_reg(fs, e, fs->freereg - 1);
}

int luaK_exp2anyreg(FuncState* fs, expdesc* e) {
    luaK_dischargevars(fs, e);
    if (e->k == VNONRELOC) {
        if (!has_jumps(e)) return e->u.s.info;
        if (e->u.s.info >= fs->nactvar) { /* a temporary may take the result */
            exp_to_reg(fs, e, e->u.s.info);
            return e->u.s.info;
        }
    }
    luaK_exp2nextreg(fs, e);
    return e->u.s.info;
}

void luaK_exp2val(FuncState* fs, expdesc* e) {
    if (has_jumps(e))
        luaK_exp2anyreg(fs, e);
    else
        luaK_dischargevars(fs, e);
}

/* An operand for a B or C field: a constant when it fits, else a register. */
int luaK_exp2RK(FuncState* fs, expdesc* e) {
    luaK_exp2val(fs, e);
    switch (e->k) {
    case VKNUM:
    case VTRUE:
    case VFALSE:
    case VNIL:
        if (fs->nk <= MAXINDEXRK) {
            if (e->k == VNIL)
                e->u.s.info = nil_constant(fs);
            else if (e->k == VKNUM)
                e->u.s.info = luaK_numberK(fs, e->u.nval);
            else
                e->u.s.info = bool_constant(fs, e->k == VTRUE);
            e->k = VK;
            return RKASK(e->u.s.info);
        }
        break;
    case VK:
        if (e->u.s.info <= MAXINDEXRK) return RKASK(e->u.s.info);
        break;
    default:
        break;
    }
    return luaK_exp2anyreg(fs, e);
}

void luaK_storevar(FuncState* fs, expdesc* var, expdesc* ex) {
    switch (var->k) {
    case VLOCAL:
        free_exp(fs, ex);
        exp_to_reg(fs, ex, var->u.s.info);
        return;
    case VUPVAL: {
        int r = luaK_exp2anyreg(fs, ex);
        luaK_codeABC(fs, OP_SETUPVAL, r, var->u.s.info, 0);
        break;
    }
    case VGLOBAL: {
        int r = luaK_exp2anyreg(fs, ex);
        luaK_codeABx(fs, OP_SETGLOBAL, r, var->u.s.info);
        break;
    }
    case VINDEXED: {
        int rk = luaK_exp2RK(fs, ex);
        luaK_codeABC(fs, OP_SETTABLE, var->u.s.info, var->u.s.aux, rk);
        break;
    }
    default:
        lua_assert(0);
        break;
    }
    free_exp(fs, ex);
}

/* obj:name — the method and the object in two fresh registers */
void luaK_self(FuncState* fs, expdesc* e, expdesc* key) {
    int base;
    luaK_exp2anyreg(fs, e);
    free_exp(fs, e);
    base = fs->freereg;
    luaK_reserveregs(fs, 2);
    luaK_codeABC(fs, OP_SELF, base, e->u.s.info, luaK_exp2RK(fs, key));
    free_exp(fs, key);
    e->u.s.info = base;
    e->k = VNONRELOC;
}

void luaK_indexed(FuncState* fs, expdesc* t, expdesc* k) {
    t->u.s.aux = luaK_exp2RK(fs, k);
    t->k = VINDEXED;
}

/* ---- conditions ---------------------------------------------------------- */

static void negate_condition(FuncState* fs, expdesc* e) {
    Instruction* ctl = jump_control(fs, e->u.s.info);
    lua_assert(testTMode(GET_OPCODE(*ctl)) && GET_OPCODE(*ctl) != OP_TESTSET && GET_OPCODE(*ctl) != OP_TEST);
    SETARG_A(*ctl, !(GETARG_A(*ctl)));
}

/* A jump taken when e's truth equals cond. */
static int jump_if(FuncState* fs, expdesc* e, int cond) {
    if (e->k == VRELOCABLE) {
        Instruction ie = getcode(fs, e);
        if (GET_OPCODE(ie) == OP_NOT) {
            fs->pc--; /* test the operand of "not" the other way round instead */
            return cond_jump(fs, OP_TEST, GETARG_B(ie), 0, !cond);
        }
    }
    value_to_any_reg(fs, e);
    free_exp(fs, e);
    return cond_jump(fs, OP_TESTSET, NO_REG, e->u.s.info, cond);
}

/* Falls through when e is true; its false jumps go to e->f. */
void luaK_goiftrue(FuncState* fs, expdesc* e) {
    int jump;
    luaK_dischargevars(fs, e);
    switch (e->k) {
    case VK:
    case VKNUM:
    case VTRUE:
        jump = NO_JUMP; /* never false */
        break;
    case VJMP:
        negate_condition(fs, e);
        jump = e->u.s.info;
        break;
    default:
        jump = jump_if(fs, e, 0);
        break;
    }
    luaK_concat(fs, &e->f, jump);
    luaK_patchtohere(fs, e->t);
    e->t = NO_JUMP;
}

/* Falls through when e is false; its true jumps go to e->t. */
static void go_if_false(FuncState* fs, expdesc* e) {
    int jump;
    luaK_dischargevars(fs, e);
    switch (e->k) {
    case VNIL:
    case VFALSE:
        jump = NO_JUMP; /* never true */
        break;
    case VJMP:
        jump = e->u.s.info;
        break;
    default:
        jump = jump_if(fs, e, 1);
        break;
    }
    luaK_concat(fs, &e->t, jump);
    luaK_patchtohere(fs, e->f);
    e->f = NO_JUMP;
}

static void code_not(FuncState* fs, expdesc* e) {
    luaK_dischargevars(fs, e);
    switch (e->k) {
    case VNIL:
    case VFALSE:
        e->k = VTRUE;
        break;
    case VK:
    case VKNUM:
    case VTRUE:
        e->k = VFALSE;
        break;
    case VJMP:
        negate_condition(fs, e);
        break;
    case VRELOCABLE:
    case VNONRELOC:
        value_to_any_reg(fs, e);
        free_exp(fs, e);
        e->u.s.info = luaK_codeABC(fs, OP_NOT, 0, e->u.s.info, 0);
        e->k = VRELOCABLE;
        break;
    default:
        lua_assert(0);
        break;
    }
    {
        int tmp = e->f; /* "not" swaps the meaning of the two lists */
        e->f = e->t;
        e->t = tmp;
    }
    drop_values(fs, e->f);
    drop_values(fs, e->t);
}

/* ---- operators ------------------------------------------------------------ */

/*
** The 32 bits a bitwise operator works on: the number truncated toward zero
** to a 64-bit integer, low half kept. Outside the 64-bit range, and for NaN,
** nothing is left. The virtual machine converts the same way, so a folded
** result is the one the program would compute.
*/
static uint32_t bits_of(lua_Number n) {
    if (!(n >= -9223372036854775808.0 && n < 9223372036854775808.0)) return 0;
    return (uint32_t)(uint64_t)(int64_t)n;
}

/* Replaces e1 by the value of e1 op e2 when both are literals; 0 when it may not. */
static int fold(OpCode op, expdesc* e1, expdesc* e2) {
    lua_Number a, b, r;
    uint32_t x, y;
    if (!is_numeral(e1) || !is_numeral(e2)) return 0;
    a = e1->u.nval;
    b = e2->u.nval;
    x = bits_of(a);
    y = bits_of(b);
    switch (op) {
    case OP_ADD:
        r = luai_numadd(a, b);
        break;
    case OP_SUB:
        r = luai_numsub(a, b);
        break;
    case OP_MUL:
        r = luai_nummul(a, b);
        break;
    case OP_DIV:
        if (b == 0) return 0; /* leave the division by zero to run time */
        r = luai_numdiv(a, b);
        break;
    case OP_MOD:
        if (b == 0) return 0;
        r = luai_nummod(a, b);
        break;
    case OP_POW:
        r = luai_numpow(a, b);
        break;
    case OP_UNM:
        r = luai_numunm(a);
        break;
    case OP_LEN:
        return 0; /* a number has no length; fail at run time */
    case OP_BAND:
        r = cast_num(x & y);
        break;
    case OP_BOR:
        r = cast_num(x | y);
        break;
    case OP_BXOR:
        r = cast_num(x ^ y);
        break;
    case OP_BSHL:
        r = cast_num((uint32_t)(x << (y & 31)));
        break;
    case OP_BSHR:
        r = cast_num(x >> (y & 31));
        break;
    default:
        lua_assert(0);
        return 0;
    }
    if (luai_numisnan(r)) return 0; /* a NaN constant would not equal itself in the table */
    e1->u.nval = r;
    return 1;
}

/* Unary and binary operators whose result is a fresh value: R(A) := RK(B) op RK(C). */
static void code_arith(FuncState* fs, OpCode op, expdesc* e1, expdesc* e2) {
    int o1, o2;
    if (fold(op, e1, e2)) return;
    o2 = (op != OP_UNM && op != OP_LEN) ? luaK_exp2RK(fs, e2) : 0;
    o1 = luaK_exp2RK(fs, e1);
    /* free the higher register first */
    if (o1 > o2) {
        free_exp(fs, e1);
        free_exp(fs, e2);
    } else {
        free_exp(fs, e2);
        free_exp(fs, e1);
    }
    e1->u.s.info = luaK_codeABC(fs, op, 0, o1, o2);
    e1->k = VRELOCABLE;
}

/* Comparisons become a test and a jump. ">" and ">=" swap their operands. */
static void code_compare(FuncState* fs, OpCode op, int cond, expdesc* e1, expdesc* e2) {
    int o1 = luaK_exp2RK(fs, e1);
    int o2 = luaK_exp2RK(fs, e2);
    free_exp(fs, e2);
    free_exp(fs, e1);
    if (cond == 0 && op != OP_EQ) {
        int tmp = o1;
        o1 = o2;
        o2 = tmp;
        cond = 1;
    }
    e1->u.s.info = cond_jump(fs, op, cond, o1, o2);
    e1->k = VJMP;
}

void luaK_prefix(FuncState* fs, UnOpr op, expdesc* e) {
    expdesc zero;
    zero.t = zero.f = NO_JUMP;
    zero.k = VKNUM;
    zero.u.nval = 0;
    switch (op) {
    case OPR_MINUS:
        if (!is_numeral(e)) luaK_exp2anyreg(fs, e); /* only number literals fold */
        code_arith(fs, OP_UNM, e, &zero);
        break;
    case OPR_NOT:
        code_not(fs, e);
        break;
    case OPR_LEN:
        luaK_exp2anyreg(fs, e);
        code_arith(fs, OP_LEN, e, &zero);
        break;
    default:
        lua_assert(0);
    }
}

/* The left operand, once read, before the right one is parsed. */
void luaK_infix(FuncState* fs, BinOpr op, expdesc* v) {
    switch (op) {
    case OPR_AND:
        luaK_goiftrue(fs, v);
        break;
    case OPR_OR:
        go_if_false(fs, v);
        break;
    case OPR_CONCAT:
        luaK_exp2nextreg(fs, v); /* concatenation works on consecutive registers */
        break;
    case OPR_BAND:
    case OPR_BOR:
    case OPR_BXOR:
    case OPR_BSHL:
    case OPR_BSHR:
    case OPR_ADD:
    case OPR_SUB:
    case OPR_MUL:
    case OPR_DIV:
    case OPR_MOD:
    case OPR_POW:
        if (!is_numeral(v)) luaK_exp2RK(fs, v); /* a literal waits: it may fold */
        break;
    default:
        luaK_exp2RK(fs, v);
        break;
    }
}

void luaK_posfix(FuncState* fs, BinOpr op, expdesc* e1, expdesc* e2) {
    switch (op) {
    case OPR_AND:
        lua_assert(e1->t == NO_JUMP);
        luaK_dischargevars(fs, e2);
        luaK_concat(fs, &e2->f, e1->f);
        *e1 = *e2;
        break;
    case OPR_OR:
        lua_assert(e1->f == NO_JUMP);
        luaK_dischargevars(fs, e2);
        luaK_concat(fs, &e2->t, e1->t);
        *e1 = *e2;
        break;
    case OPR_CONCAT:
        luaK_exp2val(fs, e2);
        if (e2->k == VRELOCABLE && GET_OPCODE(getcode(fs, e2)) == OP_CONCAT) {
            /* a .. (b .. c): widen the right-hand concatenation to start at a */
            lua_assert(e1->u.s.info == GETARG_B(getcode(fs, e2)) - 1);
            free_exp(fs, e1);
            SETARG_B(getcode(fs, e2), e1->u.s.info);
            e1->k = VRELOCABLE;
            e1->u.s.info = e2->u.s.info;
        } else {
            luaK_exp2nextreg(fs, e2);
            code_arith(fs, OP_CONCAT, e1, e2);
        }
        break;
    case OPR_BAND:
        code_arith(fs, OP_BAND, e1, e2);
        break;
    case OPR_BOR:
        code_arith(fs, OP_BOR, e1, e2);
        break;
    case OPR_BXOR:
        code_arith(fs, OP_BXOR, e1, e2);
        break;
    case OPR_BSHL:
        code_arith(fs, OP_BSHL, e1, e2);
        break;
    case OPR_BSHR:
        code_arith(fs, OP_BSHR, e1, e2);
        break;
    case OPR_ADD:
        code_arith(fs, OP_ADD, e1, e2);
        break;
    case OPR_SUB:
        code_arith(fs, OP_SUB, e1, e2);
        break;
    case OPR_MUL:
        code_arith(fs, OP_MUL, e1, e2);
        break;
    case OPR_DIV:
        code_arith(fs, OP_DIV, e1, e2);
        break;
    case OPR_MOD:
        code_arith(fs, OP_MOD, e1, e2);
        break;
    case OPR_POW:
        code_arith(fs, OP_POW, e1, e2);
        break;
    case OPR_EQ:
        code_compare(fs, OP_EQ, 1, e1, e2);
        break;
    case OPR_NE:
        code_compare(fs, OP_EQ, 0, e1, e2);
        break;
    case OPR_LT:
        code_compare(fs, OP_LT, 1, e1, e2);
        break;
    case OPR_LE:
        code_compare(fs, OP_LE, 1, e1, e2);
        break;
    case OPR_GT:
        code_compare(fs, OP_LT, 0, e1, e2);
        break;
    case OPR_GE:
        code_compare(fs, OP_LE, 0, e1, e2);
        break;
    default:
        lua_assert(0);
    }
}

/* ---- table constructors ---------------------------------------------------- */

/*
** Stores tostore values from base+1 on into the table at base, as items
** nelems-tostore+1 .. nelems. The batch number goes in C, or in the next
** instruction word when it does not fit.
*/
void luaK_setlist(FuncState* fs, int base, int nelems, int tostore) {
    int batch = (nelems - 1) / LFIELDS_PER_FLUSH + 1;
    int count = (tostore == LUA_MULTRET) ? 0 : tostore;
    lua_assert(tostore != 0);
    if (batch <= MAXARG_C) {
        luaK_codeABC(fs, OP_SETLIST, base, count, batch);
    } else {
        luaK_codeABC(fs, OP_SETLIST, base, count, 0);
        emit(fs, cast(Instruction, batch), fs->ls->lastline);
    }
    fs->freereg = base + 1;
}
