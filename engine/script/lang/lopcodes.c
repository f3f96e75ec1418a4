/*
** Opcode names and mode bytes of the script language's instruction set.
*/

#define lopcodes_c
#define LUA_CORE

#include "lopcodes.h"

/* in OpCode order */
const char* const luaP_opnames[NUM_OPCODES + 1] = {
    "MOVE",     "LOADK",    "LOADBOOL", "LOADNIL", "GETUPVAL", "GETGLOBAL", "GETTABLE", "SETGLOBAL",
    "SETUPVAL", "SETTABLE", "NEWTABLE", "SELF",    "ADD",      "SUB",       "MUL",      "DIV",
    "MOD",      "POW",      "UNM",      "NOT",     "LEN",      "CONCAT",    "JMP",      "EQ",
    "LT",       "LE",       "TEST",     "TESTSET", "CALL",     "TAILCALL",  "RETURN",   "FORLOOP",
    "FORPREP",  "TFORLOOP", "SETLIST",  "CLOSE",   "CLOSURE",  "VARARG",    "BAND",     "BOR",
    "BXOR",     "BSHL",     "BSHR",     NULL};

/* test flag, writes-A flag, B use, C use, format */
#define MODE(t, a, b, c, m) ((lu_byte)(((t) << 7) | ((a) << 6) | ((b) << 4) | ((c) << 2) | (m)))

const lu_byte luaP_opmodes[NUM_OPCODES] = {
    MODE(0, 1, OpArgR, OpArgN, iABC),  /* MOVE */
    MODE(0, 1, OpArgK, OpArgN, iABx),  /* LOADK */
    MODE(0, 1, OpArgU, OpArgU, iABC),  /* LOADBOOL */
    MODE(0, 1, OpArgR, OpArgN, iABC),  /* LOADNIL */
    MODE(0, 1, OpArgU, OpArgN, iABC),  /* GETUPVAL */
    MODE(0, 1, OpArgK, OpArgN, iABx),  /* GETGLOBAL */
    MODE(0, 1, OpArgR, OpArgK, iABC),  /* GETTABLE */
    MODE(0, 0, OpArgK, OpArgN, iABx),  /* SETGLOBAL */
    MODE(0, 0, OpArgU, OpArgN, iABC),  /* SETUPVAL */
    MODE(0, 0, OpArgK, OpArgK, iABC),  /* SETTABLE */
    MODE(0, 1, OpArgU, OpArgU, iABC),  /* NEWTABLE */
    MODE(0, 1, OpArgR, OpArgK, iABC),  /* SELF */
    MODE(0, 1, OpArgK, OpArgK, iABC),  /* ADD */
    MODE(0, 1, OpArgK, OpArgK, iABC),  /* SUB */
    MODE(0, 1, OpArgK, OpArgK, iABC),  /* MUL */
    MODE(0, 1, OpArgK, OpArgK, iABC),  /* DIV */
    MODE(0, 1, OpArgK, OpArgK, iABC),  /* MOD */
    MODE(0, 1, OpArgK, OpArgK, iABC),  /* POW */
    MODE(0, 1, OpArgR, OpArgN, iABC),  /* UNM */
    MODE(0, 1, OpArgR, OpArgN, iABC),  /* NOT */
    MODE(0, 1, OpArgR, OpArgN, iABC),  /* LEN */
    MODE(0, 1, OpArgR, OpArgR, iABC),  /* CONCAT */
    MODE(0, 0, OpArgR, OpArgN, iAsBx), /* JMP */
    MODE(1, 0, OpArgK, OpArgK, iABC),  /* EQ */
    MODE(1, 0, OpArgK, OpArgK, iABC),  /* LT */
    MODE(1, 0, OpArgK, OpArgK, iABC),  /* LE */
    MODE(1, 1, OpArgR, OpArgU, iABC),  /* TEST */
    MODE(1, 1, OpArgR, OpArgU, iABC),  /* TESTSET */
    MODE(0, 1, OpArgU, OpArgU, iABC),  /* CALL */
    MODE(0, 1, OpArgU, OpArgU, iABC),  /* TAILCALL */
    MODE(0, 0, OpArgU, OpArgN, iABC),  /* RETURN */
    MODE(0, 1, OpArgR, OpArgN, iAsBx), /* FORLOOP */
    MODE(0, 1, OpArgR, OpArgN, iAsBx), /* FORPREP */
    MODE(1, 0, OpArgN, OpArgU, iABC),  /* TFORLOOP */
    MODE(0, 0, OpArgU, OpArgU, iABC),  /* SETLIST */
    MODE(0, 0, OpArgN, OpArgN, iABC),  /* CLOSE */
    MODE(0, 1, OpArgU, OpArgN, iABx),  /* CLOSURE */
    MODE(0, 1, OpArgU, OpArgN, iABC),  /* VARARG */
    MODE(0, 1, OpArgK, OpArgK, iABC),  /* BAND */
    MODE(0, 1, OpArgK, OpArgK, iABC),  /* BOR */
    MODE(0, 1, OpArgK, OpArgK, iABC),  /* BXOR */
    MODE(0, 1, OpArgK, OpArgK, iABC),  /* BSHL */
    MODE(0, 1, OpArgK, OpArgK, iABC),  /* BSHR */
};
