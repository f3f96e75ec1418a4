// The binary bitwise operators in the compiler: their priority against the other operators, constant
// folding that agrees with the virtual machine, and code that the chunk checker accepts.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/engine/script/lang/LuaRunner.h"

extern "C" {
#include "lauxlib.h"
#include "ldebug.h"
#include "lobject.h"
#include "lopcodes.h"
#include "lstate.h"
#include "lua.h"
}

namespace {

using Strings = std::vector<std::string>;

// The same expression with every number literal passed through a function, so that nothing folds and
// the virtual machine computes each operator.
std::string Unfolded(const std::string& expression) {
    std::string out = "local function n(v) return v end return ";
    size_t i = 0;
    while (i < expression.size()) {
        const bool startsNumber = std::isdigit(static_cast<unsigned char>(expression[i])) &&
                                  (i == 0 || !std::isalnum(static_cast<unsigned char>(expression[i - 1])));
        if (!startsNumber) {
            out += expression[i++];
            continue;
        }
        size_t end = i;
        if (expression.compare(i, 2, "0x") == 0 || expression.compare(i, 2, "0X") == 0) {
            end += 2;
            while (end < expression.size() && std::isxdigit(static_cast<unsigned char>(expression[end])))
                end++;
        } else {
            while (end < expression.size() &&
                   (std::isdigit(static_cast<unsigned char>(expression[end])) || expression[end] == '.'))
                end++;
            if (end < expression.size() && (expression[end] == 'e' || expression[end] == 'E')) {
                end++;
                if (end < expression.size() && (expression[end] == '+' || expression[end] == '-')) end++;
                while (end < expression.size() && std::isdigit(static_cast<unsigned char>(expression[end])))
                    end++;
            }
        }
        out += "n(" + expression.substr(i, end - i) + ")";
        i = end;
    }
    return out;
}

TEST(LuaOperators, Priorities) {
    struct Case {
        const char* expression;
        const char* result;
    };
    const Case cases[] = {
        {"1 + 2 & 3", "3"},                  // 1 + (2 & 3)
        {"2 * 3 << 1", "12"},                // 2 * (3 << 1)
        {"1 | 2 ^^ 3", "0"},                 // (1 | 2) ^^ 3: one level, left to right
        {"1 << 2 | 1", "5"},                 // (1 << 2) | 1
        {"-1 & 255", "255"},                 // (-1) & 255
        {"2 ^ 3 & 1", "0"},                  // (2 ^ 3) & 1
        {"4 & 5 == 4", "true"},              // (4 & 5) == 4
        {"2^40 + 5 & 255", "1099511627781"}, // 2^40 + (5 & 255): the priorities decide
        {"(2^40 + 5) & 255", "5"},
        {"1 << 2 << 3", "32"},
        {"256 >> 2 >> 1", "32"},
        {"1 | 2 & 4 ^^ 8 << 1 >> 1", "8"},
        {"5 - 3 & 1", "4"},
        {"10 - 2 ^^ 3", "9"},
        {"6 / 3 | 1", "2"},
        {"7 % 4 & 6", "3"},
        {"1 .. 2 & 3", "12"},
        {"1 < 2 & 3", "true"},
        {"nil or 6 & 3", "2"},
        {"false and 1 | 2", "false"},
        {"#'abcd' & 6", "4"},
        {"- 2 ^ 2 & 7", "4"}, // (-(2 ^ 2)) & 7
        {"-3 >> 30", "3"},
        {"3 << 1 ^ 2", "6"}, // 3 << (1 ^ 2)
        {"2 ^ 2 ^^ 1", "5"},
        {"(1 | 2) * 2", "6"},
    };
    LuaRunner lua;
    for (const Case& c : cases) {
        EXPECT_EQ(lua.Values(std::string("return ") + c.expression), Strings{c.result}) << c.expression;
        EXPECT_EQ(lua.Values(Unfolded(c.expression)), Strings{c.result}) << Unfolded(c.expression);
    }
}

// The main function of a compiled chunk, left on the runner's stack by the caller.
const Proto* Compile(lua_State* L, const std::string& code) {
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0) {
        ADD_FAILURE() << code << ": " << lua_tostring(L, -1);
        return nullptr;
    }
    return clvalue(L->top - 1)->l.p;
}

int CountOpcode(const Proto* p, OpCode op) {
    int n = 0;
    for (int i = 0; i < p->sizecode; i++) n += GET_OPCODE(p->code[i]) == op;
    return n;
}

// Both operands literal: the compiler computes the value, and the machine computes the same.
TEST(LuaOperators, ConstantFolding) {
    struct Case {
        const char* expression;
        double value;
    };
    const Case cases[] = {
        {"0xFF & 0x0F", 15},
        {"5 | 3", 7},
        {"5 ^^ 3", 6},
        {"1 << 31", 2147483648.0},
        {"1 << 32", 1},
        {"3 << -1", 2147483648.0},
        {"1 >> 33", 0},
        {"-1 >> 28", 15},
        {"-1 >> 0", 4294967295.0},
        {"-1 & -1", 4294967295.0},
        {"2.9 & 7", 2},
        {"-2.9 & 255", 254},
        {"4294967296 | 1", 1},
        {"0x80000000 | 0", 2147483648.0},
        {"1e300 | 3", 3},
        {"2^63 | 3", 3},    // just outside the 64-bit range
        {"-(2^63) | 3", 3}, // the lowest 64-bit integer: its low bits are 0
        {"(2^53 + 2^31) >> 31", 1},
        {"1 + 2 & 3", 3},
        {"(1 | 2) * 2", 6},
    };
    LuaRunner lua;
    lua_State* L = lua.State();
    for (const Case& c : cases) {
        const std::string code = std::string("return ") + c.expression;
        const Proto* p = Compile(L, code);
        ASSERT_NE(p, nullptr);
        // LOADK, RETURN and the closing RETURN
        ASSERT_EQ(p->sizecode, 3) << code;
        EXPECT_EQ(GET_OPCODE(p->code[0]), OP_LOADK) << code;
        const TValue* k = &p->k[GETARG_Bx(p->code[0])];
        ASSERT_TRUE(ttisnumber(k)) << code;
        EXPECT_EQ(nvalue(k), c.value) << code;
        lua_pop(L, 1);

        const Strings folded = lua.Values(code);
        EXPECT_EQ(lua.Values(Unfolded(c.expression)), folded) << c.expression;
    }
}

TEST(LuaOperators, OperandsThatDoNotFold) {
    LuaRunner lua;
    lua_State* L = lua.State();
    // a local and a literal: one instruction with the literal as a constant operand
    const Proto* p = Compile(L, "local x = ... return x & 0x0F");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(CountOpcode(p, OP_BAND), 1);
    for (int i = 0; i < p->sizecode; i++) {
        const Instruction ins = p->code[i];
        if (GET_OPCODE(ins) != OP_BAND) continue;
        EXPECT_EQ(GETARG_B(ins), 0);
        ASSERT_TRUE(ISK(GETARG_C(ins)));
        EXPECT_EQ(nvalue(&p->k[INDEXK(GETARG_C(ins))]), 15);
    }
    lua_pop(L, 1);

    struct Case {
        const char* code;
        OpCode op;
    };
    const Case cases[] = {
        {"return (1/0) & 1", OP_BAND}, // a division by zero is left to run time
        {"return 1 | (0/0)", OP_BOR},
        {"return 'a' ^^ 1", OP_BXOR}, // strings are not numbers here, even numeric ones
        {"return '1' << 1", OP_BSHL},
        {"return (1 > 2) >> 1", OP_BSHR},
        {"local a, b = ... return a & b", OP_BAND},
    };
    for (const Case& c : cases) {
        p = Compile(L, c.code);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(CountOpcode(p, c.op), 1) << c.code;
        lua_pop(L, 1);
    }
    EXPECT_EQ(lua.Values("return (1/0) & 1, 1 | (0/0)"), (Strings{"0", "1"}));
    EXPECT_EQ(lua.Error("return '1' << 1"), "test:1: attempt to perform arithmetic on a number value");
}

bool CheckAll(const Proto* p) {
    if (!luaG_checkcode(p)) return false;
    for (int i = 0; i < p->sizep; i++)
        if (!CheckAll(p->p[i])) return false;
    return true;
}

// What the compiler makes of the new statements and operators passes the checker that a saved chunk
// must pass when it is loaded, and survives a dump and reload in either byte order.
TEST(LuaOperators, GeneratedCodePassesTheChunkChecker) {
    const char* sources[] = {
        "local a, b = ... return a & b, a | b, a ^^ b, a << b, a >> b, 1 << a, b >> 2",
        "local t = {} for i = 1, 10 do if i & 1 == 1 then continue end t[#t + 1] = function() return i end "
        "end "
        "return #t",
        "local s = 0 for k, v in pairs({1, 2, 3}) do do local x = v if x == 2 then continue end s = s + x "
        "end "
        "end return s",
        "local i = 0 while i < 5 do i = i + 1 local f = function() return i end if f() == 3 then continue "
        "end "
        "end return i",
        "local n = 0 repeat n = n + 1 local a = n if a < 3 then continue end local b = function() return a "
        "end "
        "until a >= 5 return n",
        "local n = 0 repeat n = n + 1 do local c = n local g = function() return c end if c < 2 then "
        "continue "
        "end end until n > 3 return n",
        "local x = ... return (x or 0) & 0xFF == 0 and 'zero' or 'other'",
        "for i = 1, 3 do for j = 1, 3 do if (i ^^ j) == 0 then continue end end if i == 2 then continue end "
        "end",
    };
    LuaRunner lua;
    lua_State* L = lua.State();
    for (const char* source : sources) {
        const Proto* p = Compile(L, source);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(CheckAll(p)) << source;
        lua_pop(L, 1);

        // run directly, and after a dump in each byte order and a reload
        const std::string prefix =
            std::string("local src = [==[") + source + "]==] local f = assert(loadstring(src)) ";
        Strings results[3];
        const std::string runs[3] = {prefix + "return f(1, 2)",
                                     prefix + "return assert(loadstring(string.dump(f, '<')))(1, 2)",
                                     prefix + "return assert(loadstring(string.dump(f, '>')))(1, 2)"};
        for (int i = 0; i < 3; i++) {
            std::string error;
            EXPECT_TRUE(lua.Run(runs[i], &results[i], &error)) << runs[i] << ": " << error;
        }
        EXPECT_EQ(results[1], results[0]) << source;
        EXPECT_EQ(results[2], results[0]) << source;
    }
}

} // namespace
