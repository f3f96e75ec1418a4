/*
** Precompiled chunks: the reader and the writer. Chunks are written in either
** byte order and read in either; every multi-byte value follows the order
** that the header's byte 6 names (1 little-endian, 0 big-endian).
*/

#ifndef lundump_h
#define lundump_h

#include "lobject.h"
#include "lzio.h"

/* Reads one chunk from Z (its first byte still unread); raises a syntax error on a bad one. */
LUAI_FUNC Proto* luaU_undump(lua_State* L, ZIO* Z, Mbuffer* buff, const char* name);

/* The 12 header bytes this machine writes for a chunk in its own order. */
LUAI_FUNC void luaU_header(char* h);

/* Writes f in the machine's order; strip drops the debug information. */
LUAI_FUNC int luaU_dump(lua_State* L, const Proto* f, lua_Writer w, void* data, int strip);

/*
** Writes f in the order `order` names: '<' little-endian, '>' big-endian,
** anything else ('=' among them) the machine's order. Returns the first
** non-zero status of the writer, which stops the writing.
*/
LUAI_FUNC int luaU_dumpx(lua_State* L, const Proto* f, lua_Writer w, void* data, int strip, int order);

#define LUAC_VERSION 0x51
#define LUAC_FORMAT 0
#define LUAC_HEADERSIZE 12

/* header bytes after the signature, version and format */
#define LUAC_HEADER_ORDER 6 /* 1 little-endian, 0 big-endian */
#define LUAC_SIZE_INT 4
#define LUAC_SIZE_SIZE 4
#define LUAC_SIZE_INSTRUCTION 4
#define LUAC_SIZE_NUMBER 8

/* 1 when this machine stores the low byte first (chunks and pack formats compare against it) */
static inline int luaU_machineislittle(void) {
    const union {
        int i;
        char c;
    } probe = {1};
    return probe.c == 1;
}

#endif
