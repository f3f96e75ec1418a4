// The bitwise instructions: results, the conversion of their operands, and their errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/script/lang/LuaRunner.h"

namespace {

// Operands come from locals, so the instructions compute the values (not the compiler's folding).
TEST(LuaBitwise, Results) {
    // The operands are Lua source text pasted into the snippet, so they may be expressions such as
    // 2^40 + 5.
    struct Case {
        const char* a;
        const char* op;
        const char* b;
        const char* result;
    };
    // Operands lose their fraction and wrap to 32 bits: -2.9 becomes -2, or 0xFFFFFFFE, and & 255
    // leaves 254. Infinities and NaN become 0. Only the low five bits of a shift count matter, so
    // << 32 shifts by 0 and << -1 by 31. Right shifts bring in zeros, which makes -1 >> 28 equal
    // 15.
    const Case cases[] = {
        {"5", "&", "3", "1"},
        {"5", "|", "3", "7"},
        {"5", "^^", "3", "6"},
        {"1", "<<", "31", "2147483648"},
        {"1", "<<", "32", "1"},
        {"3", "<<", "-1", "2147483648"},
        {"-1", ">>", "28", "15"},
        {"-1", ">>", "0", "4294967295"},
        {"-1", "&", "-1", "4294967295"},
        {"2.9", "&", "7", "2"},
        {"-2.9", "&", "255", "254"},
        {"4294967296", "|", "1", "1"},
        {"2^40 + 5", "&", "255", "5"},
        {"1/0", "&", "1", "0"},
        {"0/0", "|", "0", "0"},
        {"-1/0", "^^", "0", "0"},
        {"0x80000000", ">>", "31", "1"},
        {"0xF0F0F0F0", "^^", "0xFFFFFFFF", "252645135"},
        {"1", ">>", "33", "0"},
        {"12345", "<<", "0", "12345"},
    };
    LuaRunner lua;
    for (const Case& c : cases) {
        // The first case becomes "local a, b = 5, 3 return a & b".
        const std::string code = std::string("local a, b = ") + c.a + ", " + c.b + " return a " + c.op + " b";
        const std::vector<std::string> v = lua.Values(code);
        // Stops the test before v[0] is read if the snippet gave no value.
        ASSERT_EQ(v.size(), 1u) << code;
        EXPECT_EQ(v[0], c.result) << code;
    }
    // a register operand and a constant one, and the result is a number
    EXPECT_EQ(lua.Values("local x = 0x1234 return x & 0xFF, type(x >> 4), x << 4 >> 8"),
              (std::vector<std::string>{"52", "number", "291"}));
}

TEST(LuaBitwise, ErrorsNameTheOperand) {
    struct Case {
        const char* code;
        const char* message;
    };
    // Whole messages are compared, including the position and whether the operand is a local, a
    // global or a field.
    const Case cases[] = {
        {"local x = nil return x & 1", "test:1: attempt to perform arithmetic on local 'x' (a nil value)"},
        {"local x = {} return 1 | x", "test:1: attempt to perform arithmetic on local 'x' (a table value)"},
        {"return undefinedname << 1",
         "test:1: attempt to perform arithmetic on global 'undefinedname' (a nil value)"},
        {"local t = {} return t.f >> 2", "test:1: attempt to perform arithmetic on field 'f' (a nil value)"},
        // numeric strings are not converted; the operand named is the first that does not convert
        {"local s = '3' return 1 & s", "test:1: attempt to perform arithmetic on local 's' (a string value)"},
        {"local s = '3' return s & 1", "test:1: attempt to perform arithmetic on a number value"},
        {"local s, n = '3', 1 return s ^^ n",
         "test:1: attempt to perform arithmetic on local 'n' (a number value)"},
    };
    LuaRunner lua;
    for (const Case& c : cases) EXPECT_EQ(lua.Error(c.code), c.message) << c.code;
}

// No metamethod takes part, whatever the operand's metatable offers.
TEST(LuaBitwise, NoMetamethodIsConsulted) {
    LuaRunner lua;
    const std::string prefix = R"(local mt = {}
for _, e in ipairs({"__add", "__sub", "__mul", "__div", "__mod", "__pow", "__unm", "__concat", "__len",
                    "__eq", "__lt", "__le", "__index", "__call", "__band", "__bor", "__bxor", "__shl",
                    "__shr"}) do mt[e] = function() return 1 end end
local t = setmetatable({}, mt)
)";
    for (const char* op : {"&", "|", "^^", "<<", ">>"}) {
        EXPECT_EQ(lua.Error(prefix + "return t " + op + " 1"),
                  "test:6: attempt to perform arithmetic on local 't' (a table value)")
            << op;
    }
    // The control case: the same metatable does answer for +, so the errors above cannot come from
    // a metatable that was never attached.
    EXPECT_EQ(lua.Values(prefix + "return t + 1"), std::vector<std::string>{"1"});
}

} // namespace
