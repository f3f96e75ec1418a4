/*
** The script language's lexer: the Lua 5.1 token set plus the reserved word
** "continue", the operators "<<", ">>" and "^^", hexadecimal literals read
** here rather than by the number conversion, and the "\x" string escape.
*/

#ifndef llex_h
#define llex_h

#include "lobject.h"
#include "lzio.h"

/* Codes below this are single characters standing for themselves. */
#define FIRST_RESERVED 257

/* room for the longest reserved word and its terminator */
#define TOKEN_LEN (sizeof("continue") / sizeof(char))

/*
** Token codes. The reserved words come first and in alphabetical order:
** luaX_init tags each word's string with its position, and luaX_tokens
** holds the texts in this same order.
*/
enum RESERVED {
    TK_AND = FIRST_RESERVED,
    TK_BREAK,
    TK_CONTINUE,
    TK_DO,
    TK_ELSE,
    TK_ELSEIF,
    TK_END,
    TK_FALSE,
    TK_FOR,
    TK_FUNCTION,
    TK_IF,
    TK_IN,
    TK_LOCAL,
    TK_NIL,
    TK_NOT,
    TK_OR,
    TK_REPEAT,
    TK_RETURN,
    TK_THEN,
    TK_TRUE,
    TK_UNTIL,
    TK_WHILE,
    TK_CONCAT,
    TK_DOTS,
    TK_EQ,
    TK_GE,
    TK_LE,
    TK_NE,
    TK_NUMBER,
    TK_NAME,
    TK_STRING,
    TK_SHL,
    TK_SHR,
    TK_BXOR,
    TK_EOS
};

#define NUM_RESERVED (cast(int, TK_WHILE - FIRST_RESERVED + 1))

/* Saved chunks and other tools rely on these codes, so pin them down. */
typedef char llex_check_continue[(TK_CONTINUE == 259) ? 1 : -1];
typedef char llex_check_eos[(TK_EOS == 291 && NUM_RESERVED == 22) ? 1 : -1];

/* token texts indexed by code - FIRST_RESERVED, ending in NULL */
LUAI_DATA const char* const luaX_tokens[];

/* value carried by a number, name or string token */
typedef union {
    lua_Number r;
    TString* ts;
} SemInfo;

typedef struct Token {
    int token;
    SemInfo seminfo;
} Token;

typedef struct LexState {
    int current;          /* character under the cursor, or EOZ */
    int linenumber;       /* line the cursor is on */
    int lastline;         /* line of the last token handed to the parser */
    Token t;              /* token the parser is looking at */
    Token lookahead;      /* one token further, TK_EOS when not read */
    struct FuncState* fs; /* function being compiled (the parser's) */
    struct lua_State* L;
    ZIO* z;          /* source text */
    Mbuffer* buff;   /* text of the token being read */
    TString* source; /* chunk name for messages */
    char decpoint;   /* decimal point of the current locale */
} LexState;

LUAI_FUNC void luaX_init(lua_State* L);
LUAI_FUNC void luaX_setinput(lua_State* L, LexState* ls, ZIO* z, TString* source);
LUAI_FUNC TString* luaX_newstring(LexState* ls, const char* str, size_t l);
LUAI_FUNC void luaX_next(LexState* ls);
LUAI_FUNC void luaX_lookahead(LexState* ls);
LUAI_FUNC void luaX_lexerror(LexState* ls, const char* msg, int token);
LUAI_FUNC void luaX_syntaxerror(LexState* ls, const char* s);
LUAI_FUNC const char* luaX_token2str(LexState* ls, int token);

#endif
