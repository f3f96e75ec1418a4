// The script language's lexer: token codes and texts, the new operators, hexadecimal literals and
// escapes, and the messages of lexical errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/script/lang/LuaRunner.h"

extern "C" {
#include "lauxlib.h"
#include "llex.h"
#include "lparser.h"
#include "lstate.h"
#include "lstring.h"
#include "lua.h"
#include "lzio.h"
}

namespace {

// One token as the parser sees it: its code, and its text or value where it has one.
struct Tok {
    // Single-character tokens use the character's own value, such as '<'; the named TK_ codes
    // start at 257, above every byte value, so the two cannot collide.
    int code;
    std::string text; // names and strings
    double number;    // numbers
};

// Carries the input and the results across the protected call. It lives in Lex, outside the call,
// so the buffer can still be freed and the tokens examined after an error has cut LexAll short.
struct LexJob {
    // Borrowed from the caller of Lex; it must stay unchanged while the lexer reads from it.
    const std::string* source;
    // Set once the source has been handed over, so that the next read reports the end.
    bool sent;
    Mbuffer buffer;
    std::vector<Tok> tokens;
};

// A reader for the lexer's input stream: it delivers the whole source as one block, and on the
// next call a null pointer with size 0, which means end of input. An empty source goes straight to
// the end.
const char* ReadAll(lua_State*, void* ud, size_t* size) {
    LexJob* job = static_cast<LexJob*>(ud);
    if (job->sent || job->source->empty()) {
        *size = 0;
        return nullptr;
    }
    job->sent = true;
    *size = job->source->size();
    return job->source->data();
}

// Runs the lexer alone over job->source (inside a protected call: its errors unwind through here).
int LexAll(lua_State* L) {
    // lua_cpcall passes its pointer as a light userdata, the function's single argument.
    LexJob* job = static_cast<LexJob*>(lua_touserdata(L, 1));
    ZIO z;
    LexState ls;
    FuncState fs;
    lua_newtable(L); // the string anchor table a function being compiled would have
    // Only h is filled in, because the lexer uses the function state just to anchor the strings it
    // creates. The table stays on the stack during the scan, which keeps it and those strings from
    // being collected.
    fs.h = hvalue(L->top - 1);
    luaZ_init(L, &z, ReadAll, job);
    // The buffer has to be attached before luaX_setinput, which resizes it, and fs after it,
    // because that call resets the field.
    ls.buff = &job->buffer;
    luaX_setinput(L, &ls, &z, luaS_new(L, "lex"));
    ls.fs = &fs;
    for (;;) {
        luaX_next(&ls);
        Tok t{ls.t.token, "", 0};
        // The stored length is used because a string may contain zero bytes: '\xg' yields a zero
        // byte followed by "g".
        if (t.code == TK_NAME || t.code == TK_STRING)
            t.text.assign(getstr(ls.t.seminfo.ts), ls.t.seminfo.ts->tsv.len);
        // The number and the string pointer share a union, so each is read only under the token
        // code that makes it valid.
        if (t.code == TK_NUMBER) t.number = ls.t.seminfo.r;
        job->tokens.push_back(t);
        // The end token is stored before the loop stops, so a complete scan yields at least one
        // token and an empty list can stand for an error.
        if (t.code == TK_EOS) break;
    }
    return 0;
}

// The tokens of source, up to and with the end token; empty when the lexer raised an error.
std::vector<Tok> Lex(const std::string& source, std::string* error = nullptr) {
    // A new state for each call keeps the scans independent of each other.
    lua_State* L = luaL_newstate();
    LexJob job{&source, false, {}, {}};
    // This must precede the protected call, so that freeing the buffer is valid even if the scan
    // fails early.
    luaZ_initbuffer(L, &job.buffer);
    const int status = lua_cpcall(L, LexAll, &job);
    if (status != 0) {
        // The message is copied here because its memory belongs to the state, which is closed
        // below.
        if (error) *error = lua_tostring(L, -1);
        job.tokens.clear();
    }
    // The buffer's memory was allocated through L, so it is released while L still exists.
    luaZ_freebuffer(L, &job.buffer);
    lua_close(L);
    return job.tokens;
}

Tok Name(const char* s) {
    return Tok{TK_NAME, s, 0};
}
// Takes a std::string rather than a C string so that expected texts can hold zero bytes.
Tok Str(const std::string& s) {
    return Tok{TK_STRING, s, 0};
}
Tok Num(double n) {
    return Tok{TK_NUMBER, "", n};
}
Tok Code(int c) {
    return Tok{c, "", 0};
}

// Turns a token list into one line, which makes lists comparable and readable in a failure.
// Name("a") followed by Code(TK_SHL) gives "286(a) 288 ". Numbers are written with six decimals,
// so smaller differences do not show.
std::string Describe(const std::vector<Tok>& tokens) {
    std::string s;
    for (const Tok& t : tokens) {
        s += std::to_string(t.code);
        if (t.code == TK_NAME || t.code == TK_STRING) s += "(" + t.text + ")";
        if (t.code == TK_NUMBER) s += "(" + std::to_string(t.number) + ")";
        s += " ";
    }
    return s;
}

TEST(LuaLexer, TokenCodesAndTexts) {
    struct Entry {
        int code;
        int expected;
        const char* text;
    };
    // The rows follow the order of luaX_tokens, so the text of a code sits at index code - 257. A
    // token inserted in the middle shifts all later codes, and both columns have to move with it.
    const Entry entries[] = {
        {TK_AND, 257, "and"},
        {TK_BREAK, 258, "break"},
        {TK_CONTINUE, 259, "continue"},
        {TK_DO, 260, "do"},
        {TK_ELSE, 261, "else"},
        {TK_ELSEIF, 262, "elseif"},
        {TK_END, 263, "end"},
        {TK_FALSE, 264, "false"},
        {TK_FOR, 265, "for"},
        {TK_FUNCTION, 266, "function"},
        {TK_IF, 267, "if"},
        {TK_IN, 268, "in"},
        {TK_LOCAL, 269, "local"},
        {TK_NIL, 270, "nil"},
        {TK_NOT, 271, "not"},
        {TK_OR, 272, "or"},
        {TK_REPEAT, 273, "repeat"},
        {TK_RETURN, 274, "return"},
        {TK_THEN, 275, "then"},
        {TK_TRUE, 276, "true"},
        {TK_UNTIL, 277, "until"},
        {TK_WHILE, 278, "while"},
        {TK_CONCAT, 279, ".."},
        {TK_DOTS, 280, "..."},
        {TK_EQ, 281, "=="},
        {TK_GE, 282, ">="},
        {TK_LE, 283, "<="},
        {TK_NE, 284, "~="},
        {TK_NUMBER, 285, "<number>"},
        {TK_NAME, 286, "<name>"},
        {TK_STRING, 287, "<string>"},
        {TK_SHL, 288, "<<"},
        {TK_SHR, 289, ">>"},
        {TK_BXOR, 290, "^^"},
        {TK_EOS, 291, "<eof>"},
    };
    size_t i = 0;
    for (const Entry& e : entries) {
        EXPECT_EQ(e.code, e.expected) << e.text;
        // Stops the test if the table ends early, before the null entry is compared as text.
        ASSERT_NE(luaX_tokens[i], nullptr);
        EXPECT_STREQ(luaX_tokens[i], e.text) << e.expected;
        i++;
    }
    // A null entry closes the table, at index 35 after the 35 texts.
    EXPECT_EQ(luaX_tokens[i], nullptr);
    // The reserved words run from 257 to 278, which makes 22.
    EXPECT_EQ(NUM_RESERVED, 22);

    // Every reserved word, and only those, scans as its own code.
    for (int code = TK_AND; code <= TK_WHILE; code++) {
        const std::vector<Tok> t = Lex(luaX_tokens[code - FIRST_RESERVED]);
        // The word and the end token; a lexical error would leave the list empty and stop here
        // before t[0] is read.
        ASSERT_EQ(t.size(), 2u) << code;
        EXPECT_EQ(t[0].code, code);
    }
    // A longer word, a leading underscore or a capital letter makes an ordinary name, as the match
    // is on the whole word and its case.
    const std::vector<Tok> t = Lex("continues _continue Continue");
    ASSERT_EQ(t.size(), 4u);
    for (int k = 0; k < 3; k++) EXPECT_EQ(t[k].code, TK_NAME);
}

TEST(LuaLexer, Scanning) {
    struct Case {
        const char* source;
        std::vector<Tok> tokens; // without the end token
    };
    // The longest operator wins, so "^^^" is TK_BXOR and then '^'. A hexadecimal literal takes at
    // most eight digits: 0x123456789 splits into 0x12345678, which is 305419896, and 9. One
    // non-digit right after 0x is dropped, so 0xg1 is 1 and 0xz+1 is 0 + 1. In 0x10e2 the e is a
    // digit, not an exponent. A \x escape takes up to two digits and keeps what follows, so '\xg'
    // is a zero byte and "g"; a decimal escape takes up to three, so \0677 is "C" and "7".
    const Case cases[] = {
        {"a<<b", {Name("a"), Code(TK_SHL), Name("b")}},
        {"a< <b", {Name("a"), Code('<'), Code('<'), Name("b")}},
        {"a>>b", {Name("a"), Code(TK_SHR), Name("b")}},
        {"a> >b", {Name("a"), Code('>'), Code('>'), Name("b")}},
        {"a^^b", {Name("a"), Code(TK_BXOR), Name("b")}},
        {"a^b", {Name("a"), Code('^'), Name("b")}},
        {"a^ ^b", {Name("a"), Code('^'), Code('^'), Name("b")}},
        {"a~b", {Name("a"), Code('~'), Name("b")}},
        {"a~=b", {Name("a"), Code(TK_NE), Name("b")}},
        {"a&b|c", {Name("a"), Code('&'), Name("b"), Code('|'), Name("c")}},
        {"<= >= == = < >", {Code(TK_LE), Code(TK_GE), Code(TK_EQ), Code('='), Code('<'), Code('>')}},
        {"<<= >>=", {Code(TK_SHL), Code('='), Code(TK_SHR), Code('=')}},
        {"^^^", {Code(TK_BXOR), Code('^')}},
        {".. ... .", {Code(TK_CONCAT), Code(TK_DOTS), Code('.')}},
        // hexadecimal literals: 32 bits, read as two's complement
        {"0x10", {Num(16)}},
        {"0xff 0xFF 0xfF", {Num(255), Num(255), Num(255)}},
        {"0xffffffff", {Num(-1)}},
        {"0x7FFFFFFF 0x80000000", {Num(2147483647), Num(-2147483648.0)}},
        {"0x123456789", {Num(305419896), Num(9)}},
        {"0xg1", {Num(1)}},
        {"0x 1", {Num(1)}},
        {"0x", {Num(0)}},
        {"0xz+1", {Num(0), Code('+'), Num(1)}},
        {"0x1.5", {Num(1), Num(0.5)}},
        {"0x10e2", {Num(4322)}},
        // an upper-case X takes the decimal path, which also reads hexadecimal
        {"0X1F", {Num(31)}},
        {"0 007 3.25 .5 1e2 2E-1", {Num(0), Num(7), Num(3.25), Num(0.5), Num(100), Num(0.2)}},
        // escapes
        {"'\\x41'", {Str("A")}},
        {"'\\x4g'", {Str(std::string("\x04") + "g")}},
        {"'\\x123'", {Str(std::string("\x12") + "3")}},
        {"'\\xg'", {Str(std::string(1, '\0') + "g")}},
        {"'\\xFf\\x'", {Str(std::string("\xff") + std::string(1, '\0'))}},
        {"'\\65\\066\\0677'", {Str("ABC7")}},
        {"'\\a\\b\\f\\n\\r\\t\\v\\\\\\\"\\'\\q'", {Str("\a\b\f\n\r\t\v\\\"'q")}},
        {"\"a\\\nb\"", {Str("a\nb")}},
        {"[==[x]]y]==]", {Str("x]]y")}},
        {"[[\nfirst line break dropped]]", {Str("first line break dropped")}},
        {"-- comment\n--[[ long\ncomment ]] x --[==[ ]==] y", {Name("x"), Name("y")}},
        {"--[=x comment that is short\nz", {Name("z")}},
    };
    for (const Case& c : cases) {
        std::vector<Tok> expected = c.tokens;
        expected.push_back(Code(TK_EOS));
        std::string error;
        // After an error the list is empty and cannot match, since the expected one has at least
        // the end token; the message is then printed with the source.
        const std::vector<Tok> got = Lex(c.source, &error);
        EXPECT_EQ(Describe(got), Describe(expected)) << c.source << " " << error;
    }
}

TEST(LuaLexer, LineNumbers) {
    // Line counting also across a hexadecimal literal whose first character is a line break.
    LuaRunner lua;
    EXPECT_EQ(lua.Error("local a = 0x\n1\nlocal b = 0x\r\n2\n\n error('here')"), "test:6: here");
    EXPECT_EQ(lua.Values("return 0x\n1"), std::vector<std::string>{"1"});
    EXPECT_EQ(lua.Error("local s = 'a\\\nb'\r\n\n\r\r\nx = = 1"), "test:5: unexpected symbol near '='");
}

TEST(LuaLexer, Messages) {
    struct Case {
        const char* source;
        const char* message;
    };
    // A malformed number is quoted with everything attached to it, as in '3x'. For '\300' the
    // value exceeds 255, and the quoted text is just the opening quote read so far. A lone ~
    // passes the lexer as a token and is refused by the parser, and a control character is shown
    // by its code.
    const Case cases[] = {
        {"x = 'abc", "test:1: unfinished string near '<eof>'"},
        {"x = \"abc\ny\"", "test:1: unfinished string near '\"abc'"},
        {"x = '\\", "test:1: unfinished string near '<eof>'"},
        {"x = 3x", "test:1: malformed number near '3x'"},
        {"x = 1.2.3", "test:1: malformed number near '1.2.3'"},
        {"x = [==[ abc", "test:1: unfinished long string near '<eof>'"},
        {"--[[ abc", "test:1: unfinished long comment near '<eof>'"},
        {"x = [[ a [[ b ]]", "test:1: nesting of [[...]] is deprecated near '['"},
        {"x = [=x", "test:1: invalid long string delimiter near '[='"},
        {"x = '\\300'", "test:1: escape sequence too large near '''"},
        {"local continue = 1", "test:1: '<name>' expected near 'continue'"},
        {"x = a ~ b", "test:1: unexpected symbol near '~'"},
        {"x = a ^^", "test:1: unexpected symbol near '<eof>'"},
        {"x = \x01", "test:1: unexpected symbol near 'char(1)'"},
    };
    LuaRunner lua;
    for (const Case& c : cases) EXPECT_EQ(lua.Error(c.source), c.message) << c.source;
}

} // namespace
