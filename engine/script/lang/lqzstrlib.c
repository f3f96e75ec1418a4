/*
** String library additions: "dump" with a strip flag and a byte order, and
** "pack" / "unpack" of binary data by a format string; "format" writes its
** plain integer and string items itself.
*/

#include <limits.h>
#include <math.h>
#include <string.h>

#define lqzstrlib_c
#define LUA_LIB

#include "lua.h"

#include "lauxlib.h"
#include "lobject.h"
#include "lqzstrlib.h"
#include "lstate.h"
#include "lualib.h"
#include "lundump.h"

/* ------------------------------------------------------------------------ */
/* string.dump (function [, strip] [, order])                               */
/* ------------------------------------------------------------------------ */

static int bufferwriter(lua_State* L, const void* block, size_t size, void* buffer) {
    (void)L;
    luaL_addlstring((luaL_Buffer*)buffer, (const char*)block, size);
    return 0;
}

static int str_dump(lua_State* L) {
    int strip = 0;
    int orderarg = 2;
    int order = '=';
    luaL_Buffer b;
    const TValue* fn;
    int status;
    luaL_checktype(L, 1, LUA_TFUNCTION);
    if (lua_isnumber(L, 2)) {
        /* rounded to the nearest integer, ties to even: 0.5 keeps, 0.6 strips */
        strip = nearbyint(lua_tonumber(L, 2)) != 0;
        orderarg = 3;
    }
    if (lua_type(L, orderarg) == LUA_TSTRING || lua_type(L, orderarg) == LUA_TNUMBER)
        order = (unsigned char)lua_tostring(L, orderarg)[0];
    lua_settop(L, 1);
    fn = L->top - 1;
    if (!isLfunction(fn)) return luaL_error(L, "unable to dump given function");
    luaL_buffinit(L, &b);
    lua_lock(L);
    status = luaU_dumpx(L, clvalue(fn)->l.p, bufferwriter, &b, strip, order);
    lua_unlock(L);
    if (status != 0) return luaL_error(L, "unable to dump given function");
    luaL_pushresult(&b);
    return 1;
}

/* ------------------------------------------------------------------------ */
/* pack and unpack                                                           */
/* ------------------------------------------------------------------------ */

/* Reads a decimal number at *fmt (0 when there is none); saturates instead of overflowing. */
static size_t readcount(const char** fmt) {
    size_t n = 0;
    while (**fmt >= '0' && **fmt <= '9') {
        size_t digit = (size_t)(**fmt - '0');
        n = (n > ((size_t)INT_MAX - digit) / 10) ? (size_t)INT_MAX : n * 10 + digit;
        (*fmt)++;
    }
    return n;
}

static int badcode(lua_State* L, int code) {
    char message[] = "bad code `?'";
    message[10] = (char)code;
    return luaL_argerror(L, 1, message);
}

/* Truncation toward zero to 32 bits; anything outside the range is 0x80000000. */
static unsigned int toint32bits(lua_Number n) {
    if (n > -2147483649.0 && n < 2147483648.0) return (unsigned int)(int)n;
    return 0x80000000u;
}

/* Truncation toward zero to 64 bits, low 32 kept; anything outside the range gives 0. */
static unsigned int toint64low(lua_Number n) {
    if (n >= -9223372036854775808.0 && n < 9223372036854775808.0)
        return (unsigned int)(unsigned long long)(long long)n;
    return 0;
}

/* Nearest float; beyond the largest finite float (by half a step) the infinity of that sign. */
static float tofloat(lua_Number n) {
    if (n >= 0x1.ffffffp127 || n <= -0x1.ffffffp127) return n > 0 ? HUGE_VALF : -HUGE_VALF;
    return (float)n;
}

/* Appends `size` bytes of value, in the order asked for. */
static void addordered(luaL_Buffer* b, const void* value, size_t size, int little) {
    const unsigned char* p = (const unsigned char*)value;
    size_t idx;
    if (little == luaU_machineislittle()) {
        luaL_addlstring(b, (const char*)p, size);
    } else {
        for (idx = size; idx > 0; idx--) luaL_addchar(b, (char)p[idx - 1]);
    }
}

/* Copies `size` bytes of a value stored in the given order into native order. */
static void getordered(void* value, const char* from, size_t size, int little) {
    unsigned char* p = (unsigned char*)value;
    size_t idx;
    if (little == luaU_machineislittle()) {
        memcpy(p, from, size);
    } else {
        for (idx = 0; idx < size; idx++) p[idx] = (unsigned char)from[size - 1 - idx];
    }
}

/*
** Arguments of pack. The output buffer pushes its full parts onto the stack, so
** an index past the arguments the caller gave may hold one of those parts: such
** an argument is missing, whatever the stack shows there.
*/
static void missingarg(lua_State* L, int arg, const char* tname) {
    luaL_argerror(L, arg, lua_pushfstring(L, "%s expected, got no value", tname));
}

static lua_Number packnumber(lua_State* L, int arg, int nargs) {
    if (arg > nargs) missingarg(L, arg, "number");
    return luaL_checknumber(L, arg);
}

static const char* packstring(lua_State* L, int arg, int nargs, size_t* len) {
    if (arg > nargs) missingarg(L, arg, "string");
    return luaL_checklstring(L, arg, len);
}

typedef struct {
    luaL_Buffer b;
    size_t length; /* bytes added so far */
    int little;
} PackState;

static void packbytes(PackState* P, const char* s, size_t n) {
    luaL_addlstring(&P->b, s, n);
    P->length += n;
}

static void packvalue(PackState* P, const void* value, size_t size) {
    addordered(&P->b, value, size, P->little);
    P->length += size;
}

static int str_pack(lua_State* L) {
    PackState P;
    const char* fmt = luaL_checkstring(L, 1);
    const int nargs = lua_gettop(L);
    int arg = 2;
    int blockopen = 0;
    size_t blockstart = 0, blocksize = 0;
    int fill = 0;
    P.little = luaU_machineislittle();
    P.length = 0;
    luaL_buffinit(L, &P.b);
    while (*fmt != '\0') {
        int code = (unsigned char)*fmt++;
        size_t count;
        if (code == '@') {
            if (blockopen) {
                /* pad up to the block's size; content already longer is left as it is */
                while (P.length - blockstart < blocksize) {
                    luaL_addchar(&P.b, (char)fill);
                    P.length++;
                }
                blockopen = 0;
            } else {
                blocksize = readcount(&fmt);
                if (*fmt == ':') {
                    fmt++;
                    fill = (int)(readcount(&fmt) % 256);
                }
                if (blocksize > 0) {
                    blockopen = 1;
                    blockstart = P.length;
                }
            }
            continue;
        }
        count = readcount(&fmt);
        if (count == 0) count = 1;
        switch (code) {
        case ' ':
        case ',':
        case 'w': /* an alignment hint this format does not need */
            break;
        case '<':
            P.little = 1;
            break;
        case '>':
            P.little = 0;
            break;
        case '=':
            P.little = luaU_machineislittle();
            break;
        case 'z':
        case 'A':
        case 'p':
        case 'P':
        case 'a':
            for (; count > 0; count--, arg++) {
                size_t len;
                const char* s = packstring(L, arg, nargs, &len);
                if (code == 'p' || code == 'P' || code == 'a') {
                    size_t width = (code == 'p') ? 1 : (code == 'P') ? 2 : 4;
                    unsigned char prefix[4];
                    unsigned long long limit = (1ull << (8 * width)) - 1;
                    size_t k;
                    luaL_argcheck(L, (unsigned long long)len <= limit, arg,
                                  "string too long for its length prefix");
                    /* the length as an integer of `width` bytes, least significant first, then ordered */
                    for (k = 0; k < width; k++)
                        prefix[P.little ? k : width - 1 - k] = (unsigned char)(len >> (8 * k));
                    packbytes(&P, (const char*)prefix, width);
                }
                packbytes(&P, s, len);
                if (code == 'z') packbytes(&P, "", 1);
            }
            break;
        case 'b':
        case 'c':
            for (; count > 0; count--, arg++) {
                char v = (char)(toint32bits(packnumber(L, arg, nargs)) & 0xFFu);
                packbytes(&P, &v, 1);
            }
            break;
        case 'B':
            for (; count > 0; count--, arg++) {
                char v;
                if (arg > nargs || !lua_isboolean(L, arg)) return luaL_error(L, "expected a boolean");
                v = (char)(lua_toboolean(L, arg) ? 1 : 0);
                packbytes(&P, &v, 1);
            }
            break;
        case 'h':
        case 'H':
            for (; count > 0; count--, arg++) {
                unsigned short v = (unsigned short)(toint32bits(packnumber(L, arg, nargs)) & 0xFFFFu);
                packvalue(&P, &v, sizeof(v));
            }
            break;
        case 'i':
        case 'l':
            for (; count > 0; count--, arg++) {
                unsigned int v = toint32bits(packnumber(L, arg, nargs));
                packvalue(&P, &v, sizeof(v));
            }
            break;
        case 'I':
        case 'L':
            for (; count > 0; count--, arg++) {
                unsigned int v = toint64low(packnumber(L, arg, nargs));
                packvalue(&P, &v, sizeof(v));
            }
            break;
        case 'f':
            for (; count > 0; count--, arg++) {
                float v = tofloat(packnumber(L, arg, nargs));
                packvalue(&P, &v, sizeof(v));
            }
            break;
        case 'd':
        case 'n':
            for (; count > 0; count--, arg++) {
                double v = (double)packnumber(L, arg, nargs);
                packvalue(&P, &v, sizeof(v));
            }
            break;
        default:
            return badcode(L, code);
        }
    }
    luaL_pushresult(&P.b);
    return 1;
}

/* unpack (data, format [, init]) -> position after the last value, values... */
static int str_unpack(lua_State* L) {
    size_t len;
    const char* s = luaL_checklstring(L, 1, &len);
    const char* fmt = luaL_checkstring(L, 2);
    lua_Number init = trunc(luaL_optnumber(L, 3, 1));
    int little = luaU_machineislittle();
    int results = 0;
    size_t i;
    /* a start outside the string (before it, or past its end) reads nothing */
    if (!(init >= 1 && init <= (lua_Number)len + 1)) {
        lua_pushnumber(L, init);
        return 1;
    }
    i = (size_t)init - 1;
    lua_pushnil(L); /* the position, filled in at the end */
    while (*fmt != '\0') {
        int code = (unsigned char)*fmt++;
        size_t count = readcount(&fmt);
        size_t left;
        if (count == 0) count = 1;
        switch (code) {
        case ' ':
        case ',':
            continue;
        case '<':
            little = 1;
            continue;
        case '>':
            little = 0;
            continue;
        case '=':
            little = luaU_machineislittle();
            continue;
        case 'A':
            /* one string of `count` bytes */
            if (count > len - i) goto done;
            luaL_checkstack(L, 1, "too many results");
            lua_pushlstring(L, s + i, count);
            i += count;
            results++;
            continue;
        case 'z':
        case 'p':
        case 'P':
        case 'a':
        case 'b':
        case 'c':
        case 'B':
        case 'h':
        case 'H':
        case 'i':
        case 'l':
        case 'I':
        case 'L':
        case 'f':
        case 'd':
        case 'n':
            break;
        default:
            return badcode(L, code);
        }
        for (; count > 0; count--) {
            left = len - i;
            luaL_checkstack(L, 1, "too many results");
            switch (code) {
            case 'z': {
                const char* zero;
                size_t n;
                if (left == 0) goto done;
                zero = (const char*)memchr(s + i, '\0', left);
                n = (zero != NULL) ? (size_t)(zero - (s + i)) : left;
                lua_pushlstring(L, s + i, n);
                i += n + (zero != NULL ? 1 : 0); /* past the zero byte when there is one */
                break;
            }
            case 'p':
            case 'P':
            case 'a': {
                size_t width = (code == 'p') ? 1 : (code == 'P') ? 2 : 4;
                unsigned char prefix[4];
                size_t n = 0, k;
                if (left < width) goto done;
                for (k = 0; k < width; k++) prefix[k] = (unsigned char)s[i + k];
                /* the prefix as written: least significant byte first for little-endian */
                for (k = 0; k < width; k++) n |= (size_t)prefix[little ? k : width - 1 - k] << (8 * k);
                if (n > left - width) goto done;
                lua_pushlstring(L, s + i + width, n);
                i += width + n;
                break;
            }
            case 'b':
            case 'c':
            case 'B': {
                unsigned char v;
                if (left < 1) goto done;
                v = (unsigned char)s[i];
                if (code == 'B')
                    lua_pushboolean(L, v != 0);
                else
                    lua_pushnumber(L, code == 'b' ? (lua_Number)v : (lua_Number)(signed char)v);
                i += 1;
                break;
            }
            case 'h':
            case 'H': {
                unsigned short v;
                if (left < sizeof(v)) goto done;
                getordered(&v, s + i, sizeof(v), little);
                lua_pushnumber(L, code == 'H' ? (lua_Number)v : (lua_Number)(short)v);
                i += sizeof(v);
                break;
            }
            case 'i':
            case 'l':
            case 'I':
            case 'L': {
                unsigned int v;
                if (left < sizeof(v)) goto done;
                getordered(&v, s + i, sizeof(v), little);
                lua_pushnumber(L, (code == 'I' || code == 'L') ? (lua_Number)v : (lua_Number)(int)v);
                i += sizeof(v);
                break;
            }
            case 'f': {
                float v;
                if (left < sizeof(v)) goto done;
                getordered(&v, s + i, sizeof(v), little);
                lua_pushnumber(L, (lua_Number)v);
                i += sizeof(v);
                break;
            }
            default: { /* 'd', 'n' */
                double v;
                if (left < sizeof(v)) goto done;
                getordered(&v, s + i, sizeof(v), little);
                lua_pushnumber(L, (lua_Number)v);
                i += sizeof(v);
                break;
            }
            }
            results++;
        }
    }
done:
    lua_pushnumber(L, (lua_Number)(i + 1));
    lua_replace(L, -(results + 2));
    return results + 1;
}

/* ------------------------------------------------------------------------ */
/* string.format: plain %d, %i and %s without the C library                  */
/* ------------------------------------------------------------------------ */

/*
** The standard format converts a number for %d with a cast to a 64-bit
** integer; on this processor a value outside the range (or NaN) gives
** 0x8000000000000000.
*/
static long long formatinteger(lua_Number n) {
    if (n >= -9223372036854775808.0 && n < 9223372036854775808.0) return (long long)n;
    return LLONG_MIN;
}

/* True when every item of the format is a plain %d, %i or %s (or a %%). */
static int plainformat(const char* fmt, const char* end) {
    while (fmt < end) {
        if (*fmt++ != '%') continue;
        if (fmt == end) return 0; /* a lone % at the end is the standard format's error */
        if (*fmt != 'd' && *fmt != 'i' && *fmt != 's' && *fmt != '%') return 0;
        fmt++;
    }
    return 1;
}

/*
** Formats built from plain items only are written here; the characters are
** those the standard format would print with sprintf ("%s" stops at a zero
** byte, strings of 100 bytes or more are kept whole), and arguments are
** checked in the same order with the same messages. Any other format goes to
** the standard function, held as upvalue 1.
*/
static int str_format(lua_State* L) {
    size_t length;
    const char* fmt = luaL_checklstring(L, 1, &length);
    const char* end = fmt + length;
    int top = lua_gettop(L);
    int arg = 1;
    luaL_Buffer b;
    if (!plainformat(fmt, end)) return lua_tocfunction(L, lua_upvalueindex(1))(L);
    luaL_buffinit(L, &b);
    while (fmt < end) {
        const char* run = fmt;
        while (fmt < end && *fmt != '%') fmt++;
        luaL_addlstring(&b, run, (size_t)(fmt - run));
        if (fmt == end) break;
        fmt++;
        if (*fmt == '%') {
            luaL_addchar(&b, '%');
        } else {
            if (++arg > top) luaL_argerror(L, arg, "no value");
            if (*fmt == 's') {
                size_t l;
                const char* text = luaL_checklstring(L, arg, &l);
                if (l >= 100) {
                    lua_pushvalue(L, arg);
                    luaL_addvalue(&b);
                } else {
                    luaL_addlstring(&b, text, strlen(text));
                }
            } else {
                char digits[24];
                char* at = digits + sizeof(digits);
                long long v = formatinteger(luaL_checknumber(L, arg));
                unsigned long long u = v < 0 ? 0ULL - (unsigned long long)v : (unsigned long long)v;
                do {
                    *--at = (char)('0' + u % 10);
                    u /= 10;
                } while (u != 0);
                if (v < 0) *--at = '-';
                luaL_addlstring(&b, at, (size_t)(digits + sizeof(digits) - at));
            }
        }
        fmt++;
    }
    luaL_pushresult(&b);
    return 1;
}

static const luaL_Reg additions[] = {
    {"dump", str_dump}, {"pack", str_pack}, {"unpack", str_unpack}, {NULL, NULL}};

LUALIB_API int luaopen_qzstring(lua_State* L) {
    luaopen_string(L);
    luaL_register(L, NULL, additions);
    lua_getfield(L, -1, "format");
    lua_pushcclosure(L, str_format, 1);
    lua_setfield(L, -2, "format");
    return 1;
}
