/*
** Lexer of the script language. It turns the source stream into tokens for the
** parser, one at a time, with at most one token of look-ahead. Error messages
** keep the wording and the "near" text of the stock 5.1 lexer, so existing
** tools and tests that match on them keep working.
*/

#include <ctype.h>
#include <locale.h>
#include <string.h>

#define llex_c
#define LUA_CORE

#include "lua.h"

#include "ldo.h"
#include "llex.h"
#include "lobject.h"
#include "lparser.h"
#include "lstate.h"
#include "lstring.h"
#include "ltable.h"
#include "lzio.h"

/* in RESERVED order; the first NUM_RESERVED are the reserved words */
const char* const luaX_tokens[] = {"and",      "break", "continue", "do",       "else",     "elseif",
                                   "end",      "false", "for",      "function", "if",       "in",
                                   "local",    "nil",   "not",      "or",       "repeat",   "return",
                                   "then",     "true",  "until",    "while",    "..",       "...",
                                   "==",       ">=",    "<=",       "~=",       "<number>", "<name>",
                                   "<string>", "<<",    ">>",       "^^",       "<eof>",    NULL};

/* ---- reading characters ---------------------------------------------- */

/*
** Moves the cursor one character on. Never called with the cursor on EOZ:
** the stream's count is spent by then, and reading again would run past the
** reader's buffer.
*/
static void advance(LexState* ls) {
    lua_assert(ls->current != EOZ);
    ls->current = zgetc(ls->z);
}

static int at_newline(const LexState* ls) {
    return ls->current == '\n' || ls->current == '\r';
}

/* Appends c to the token text, doubling the buffer when it is full. */
static void keep(LexState* ls, int c) {
    Mbuffer* b = ls->buff;
    if (b->n + 1 > b->buffsize) {
        if (b->buffsize >= MAX_SIZET / 2) luaX_lexerror(ls, "lexical element too long", 0);
        luaZ_resizebuffer(ls->L, b, b->buffsize * 2);
    }
    b->buffer[b->n++] = cast(char, c);
}

static void keep_and_advance(LexState* ls) {
    keep(ls, ls->current);
    advance(ls);
}

/* Keeps the current character when it is one of set. */
static int accept(LexState* ls, const char* set) {
    if (ls->current == EOZ || ls->current == '\0' || strchr(set, ls->current) == NULL) return 0;
    keep_and_advance(ls);
    return 1;
}

/* Steps over one line break; "\r\n" and "\n\r" count as one. */
static void next_line(LexState* ls) {
    int first = ls->current;
    lua_assert(at_newline(ls));
    advance(ls);
    if (at_newline(ls) && ls->current != first) advance(ls);
    if (++ls->linenumber >= MAX_INT) luaX_syntaxerror(ls, "chunk has too many lines");
}

static int hex_digit_value(int c) {
    c = tolower(c);
    return isdigit(c) ? c - '0' : c - 'a' + 10;
}

/* ---- set-up and errors ------------------------------------------------ */

void luaX_init(lua_State* L) {
    int i;
    for (i = 0; i < NUM_RESERVED; i++) {
        TString* ts = luaS_new(L, luaX_tokens[i]);
        luaS_fix(ts); /* the words live as long as the state */
        lua_assert(strlen(luaX_tokens[i]) + 1 <= TOKEN_LEN);
        ts->tsv.reserved = cast_byte(i + 1);
    }
}

void luaX_setinput(lua_State* L, LexState* ls, ZIO* z, TString* source) {
    ls->decpoint = '.';
    ls->L = L;
    ls->lookahead.token = TK_EOS;
    ls->z = z;
    ls->fs = NULL;
    ls->linenumber = 1;
    ls->lastline = 1;
    ls->source = source;
    luaZ_resizebuffer(ls->L, ls->buff, LUA_MINBUFFER);
    ls->current = zgetc(ls->z);
}

const char* luaX_token2str(LexState* ls, int token) {
    if (token >= FIRST_RESERVED) return luaX_tokens[token - FIRST_RESERVED];
    lua_assert(token == cast(unsigned char, token));
    if (iscntrl(token)) return luaO_pushfstring(ls->L, "char(%d)", token);
    return luaO_pushfstring(ls->L, "%c", token);
}

/* What a message shows for a token: the text read so far for a number,
   name or string, else the token's own text. */
static const char* token_text(LexState* ls, int token) {
    if (token == TK_NUMBER || token == TK_NAME || token == TK_STRING) {
        keep(ls, '\0');
        return luaZ_buffer(ls->buff);
    }
    return luaX_token2str(ls, token);
}

#define MAXSRC 80

void luaX_lexerror(LexState* ls, const char* msg, int token) {
    char where[MAXSRC];
    luaO_chunkid(where, getstr(ls->source), MAXSRC);
    msg = luaO_pushfstring(ls->L, "%s:%d: %s", where, ls->linenumber, msg);
    if (token) luaO_pushfstring(ls->L, "%s near " LUA_QS, msg, token_text(ls, token));
    luaD_throw(ls->L, LUA_ERRSYNTAX);
}

void luaX_syntaxerror(LexState* ls, const char* msg) {
    luaX_lexerror(ls, msg, ls->t.token);
}

/*
** Interns a string for the function being compiled. The function's constant
** table holds a reference, so the string survives until the function is done.
*/
TString* luaX_newstring(LexState* ls, const char* str, size_t l) {
    lua_State* L = ls->L;
    TString* ts = luaS_newlstr(L, str, l);
    TValue* slot = luaH_setstr(L, ls->fs->h, ts);
    if (ttisnil(slot)) {
        setbvalue(slot, 1);
        luaC_checkGC(L);
    }
    return ts;
}

/* ---- numbers ---------------------------------------------------------- */

static void replace_char(LexState* ls, char from, char to) {
    char* p = luaZ_buffer(ls->buff);
    size_t n = luaZ_bufflen(ls->buff);
    while (n--)
        if (p[n] == from) p[n] = to;
}

/*
** The conversion failed with our decimal point: the locale may use another
** one, so try that before giving up.
*/
static void retry_with_locale_point(LexState* ls, SemInfo* seminfo) {
    struct lconv* cv = localeconv();
    char old = ls->decpoint;
    ls->decpoint = (cv != NULL) ? cv->decimal_point[0] : '.';
    replace_char(ls, old, ls->decpoint);
    if (!luaO_str2d(luaZ_buffer(ls->buff), &seminfo->r)) {
        replace_char(ls, ls->decpoint, '.'); /* show the text as written */
        luaX_lexerror(ls, "malformed number", TK_NUMBER);
    }
}

/*
** "0x" and up to eight characters after it. The first one is taken whatever
** it is; the rest only while they are hexadecimal digits. Characters that are
** no digit add nothing. The 32 bits read are a two's complement integer, and
** the token's text stays "0".
*/
static void read_hex_literal(LexState* ls, SemInfo* seminfo) {
    unsigned int value = 0;
    int taken = 0;
    advance(ls); /* the 'x' */
    while (taken < 8 && ls->current != EOZ) {
        int c = ls->current;
        if (taken > 0 && !isxdigit(c)) break;
        if (isxdigit(c)) value = value * 16u + cast(unsigned int, hex_digit_value(c));
        if (at_newline(ls))
            next_line(ls); /* a line break still counts as a line */
        else
            advance(ls);
        taken++;
    }
    seminfo->r = (value >= 0x80000000u) ? cast_num(value) - 4294967296.0 : cast_num(value);
}

static void read_numeral(LexState* ls, SemInfo* seminfo) {
    lua_assert(isdigit(ls->current));
    if (ls->current == '0') {
        keep_and_advance(ls);
        if (ls->current == 'x') {
            read_hex_literal(ls, seminfo);
            return;
        }
    }
    while (isdigit(ls->current) || ls->current == '.') keep_and_advance(ls);
    if (accept(ls, "Ee")) accept(ls, "+-");
    while (isalnum(ls->current) || ls->current == '_') keep_and_advance(ls);
    keep(ls, '\0');
    replace_char(ls, '.', ls->decpoint);
    if (!luaO_str2d(luaZ_buffer(ls->buff), &seminfo->r)) retry_with_locale_point(ls, seminfo);
}

/* ---- long brackets ---------------------------------------------------- */

/*
** Reads "[" or "]" followed by '=' signs. Returns the number of '=' when the
** same bracket closes the run, else -(count) - 1.
*/
static int bracket_level(LexState* ls) {
    int bracket = ls->current;
    int level = 0;
    lua_assert(bracket == '[' || bracket == ']');
    keep_and_advance(ls);
    while (ls->current == '=') {
        keep_and_advance(ls);
        level++;
    }
    return (ls->current == bracket) ? level : -level - 1;
}

/* A long string (seminfo set) or a long comment (seminfo NULL). */
static void read_long_string(LexState* ls, SemInfo* seminfo, int level) {
    keep_and_advance(ls);              /* the second '[' */
    if (at_newline(ls)) next_line(ls); /* a first line break is not part of it */
    for (;;) {
        if (ls->current == EOZ) {
            luaX_lexerror(ls, seminfo ? "unfinished long string" : "unfinished long comment", TK_EOS);
        } else if (ls->current == ']') {
            if (bracket_level(ls) == level) {
                keep_and_advance(ls);
                break;
            }
#if defined(LUA_COMPAT_LSTR)
        } else if (ls->current == '[') {
            if (bracket_level(ls) == level) {
                keep_and_advance(ls);
#if LUA_COMPAT_LSTR == 1
                if (level == 0) luaX_lexerror(ls, "nesting of [[...]] is deprecated", '[');
#endif
            }
#endif
        } else if (at_newline(ls)) {
            keep(ls, '\n');
            next_line(ls);
            if (!seminfo) luaZ_resetbuffer(ls->buff); /* comments need no text */
        } else if (seminfo) {
            keep_and_advance(ls);
        } else {
            advance(ls);
        }
    }
    if (seminfo)
        seminfo->ts =
            luaX_newstring(ls, luaZ_buffer(ls->buff) + (2 + level), luaZ_bufflen(ls->buff) - 2 * (2 + level));
}

/* ---- quoted strings --------------------------------------------------- */

/* The escape after a backslash; the backslash itself is not kept. */
static void read_escape(LexState* ls) {
    int c;
    switch (ls->current) {
    case 'a':
        c = '\a';
        break;
    case 'b':
        c = '\b';
        break;
    case 'f':
        c = '\f';
        break;
    case 'n':
        c = '\n';
        break;
    case 'r':
        c = '\r';
        break;
    case 't':
        c = '\t';
        break;
    case 'v':
        c = '\v';
        break;
    case '\n':
    case '\r':
        keep(ls, '\n');
        next_line(ls);
        return;
    case EOZ:
        return; /* the caller reports the open string */
    case 'x': {
        /* up to two hexadecimal digits; whatever follows is ordinary text */
        int digits = 0;
        c = 0;
        advance(ls);
        while (digits < 2 && isxdigit(ls->current)) {
            c = c * 16 + hex_digit_value(ls->current);
            advance(ls);
            digits++;
        }
        keep(ls, c);
        return;
    }
    default:
        if (isdigit(ls->current)) {
            /* up to three decimal digits */
            int digits = 0;
            c = 0;
            do {
                c = 10 * c + (ls->current - '0');
                advance(ls);
            } while (++digits < 3 && isdigit(ls->current));
            if (c > UCHAR_MAX) luaX_lexerror(ls, "escape sequence too large", TK_STRING);
            keep(ls, c);
        } else {
            keep_and_advance(ls); /* \\, \", \' and any other character as itself */
        }
        return;
    }
    keep(ls, c);
    advance(ls);
}

static void read_string(LexState* ls, int quote, SemInfo* seminfo) {
    keep_and_advance(ls);
    while (ls->current != quote) {
        if (ls->current == EOZ) luaX_lexerror(ls, "unfinished string", TK_EOS);
        if (at_newline(ls)) luaX_lexerror(ls, "unfinished string", TK_STRING);
        if (ls->current == '\\') {
            advance(ls);
            read_escape(ls);
        } else {
            keep_and_advance(ls);
        }
    }
    keep_and_advance(ls);
    seminfo->ts = luaX_newstring(ls, luaZ_buffer(ls->buff) + 1, luaZ_bufflen(ls->buff) - 2);
}

/* ---- tokens ----------------------------------------------------------- */

/* After the first character of c: one more c gives twice_token, '=' gives
   equal_token (0 when none), anything else leaves the character alone. */
static int operator_token(LexState* ls, int twice_token, int equal_token) {
    int first = ls->current;
    advance(ls);
    if (twice_token && ls->current == first) {
        advance(ls);
        return twice_token;
    }
    if (equal_token && ls->current == '=') {
        advance(ls);
        return equal_token;
    }
    return first;
}

static void skip_comment(LexState* ls) {
    /* the cursor is just past "--" */
    if (ls->current == '[') {
        int level = bracket_level(ls);
        luaZ_resetbuffer(ls->buff);
        if (level >= 0) {
            read_long_string(ls, NULL, level);
            luaZ_resetbuffer(ls->buff);
            return;
        }
    }
    while (!at_newline(ls) && ls->current != EOZ) advance(ls);
}

static int read_name(LexState* ls, SemInfo* seminfo) {
    TString* ts;
    do {
        keep_and_advance(ls);
    } while (isalnum(ls->current) || ls->current == '_');
    ts = luaX_newstring(ls, luaZ_buffer(ls->buff), luaZ_bufflen(ls->buff));
    if (ts->tsv.reserved > 0) return ts->tsv.reserved - 1 + FIRST_RESERVED;
    seminfo->ts = ts;
    return TK_NAME;
}

static int scan(LexState* ls, SemInfo* seminfo) {
    luaZ_resetbuffer(ls->buff);
    for (;;) {
        switch (ls->current) {
        case EOZ:
            return TK_EOS;
        case '\n':
        case '\r':
            next_line(ls);
            break;
        case '-':
            advance(ls);
            if (ls->current != '-') return '-';
            advance(ls);
            skip_comment(ls);
            break;
        case '[': {
            int level = bracket_level(ls);
            if (level >= 0) {
                read_long_string(ls, seminfo, level);
                return TK_STRING;
            }
            if (level == -1) return '[';
            luaX_lexerror(ls, "invalid long string delimiter", TK_STRING);
            break;
        }
        case '=':
            return operator_token(ls, TK_EQ, 0);
        case '<':
            return operator_token(ls, TK_SHL, TK_LE);
        case '>':
            return operator_token(ls, TK_SHR, TK_GE);
        case '^':
            return operator_token(ls, TK_BXOR, 0);
        case '~':
            return operator_token(ls, 0, TK_NE);
        case '"':
        case '\'':
            read_string(ls, ls->current, seminfo);
            return TK_STRING;
        case '.':
            keep_and_advance(ls);
            if (accept(ls, ".")) return accept(ls, ".") ? TK_DOTS : TK_CONCAT;
            if (!isdigit(ls->current)) return '.';
            read_numeral(ls, seminfo);
            return TK_NUMBER;
        default:
            if (isspace(ls->current)) {
                advance(ls);
            } else if (isdigit(ls->current)) {
                read_numeral(ls, seminfo);
                return TK_NUMBER;
            } else if (isalpha(ls->current) || ls->current == '_') {
                return read_name(ls, seminfo);
            } else {
                int c = ls->current; /* any other character is a token of its own */
                advance(ls);
                return c;
            }
            break;
        }
    }
}

void luaX_next(LexState* ls) {
    ls->lastline = ls->linenumber;
    if (ls->lookahead.token != TK_EOS) {
        ls->t = ls->lookahead;
        ls->lookahead.token = TK_EOS;
    } else {
        ls->t.token = scan(ls, &ls->t.seminfo);
    }
}

void luaX_lookahead(LexState* ls) {
    lua_assert(ls->lookahead.token == TK_EOS);
    ls->lookahead.token = scan(ls, &ls->lookahead.seminfo);
}
