// Ordinary 5.1 scripts give the same output through our language as through Debian's stock interpreter,
// and the bitwise operators agree with the stock interpreter's lua-bitop module where they define the
// same operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/script/lang/LuaRunner.h"

namespace {

std::vector<std::string> ScriptFiles() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(QZ_LUA_SCRIPTS))
        if (entry.path().extension() == ".lua") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(LuaCompatibility, ScriptsPrintWhatStockPrints) {
    const std::vector<std::string> files = ScriptFiles();
    ASSERT_GE(files.size(), 7u) << "scripts missing from " << QZ_LUA_SCRIPTS;
    for (const std::string& file : files) {
        const std::string name = std::filesystem::path(file).filename().string();
        // Run from the scripts' folder so that both interpreters name chunks alike in messages.
        const ProgramOutput stock = RunProgram(QZ_STOCK_LUA, name, QZ_LUA_SCRIPTS);
        const ProgramOutput ours = RunProgram(QZ_LUA_RUN, name, QZ_LUA_SCRIPTS);
        ASSERT_EQ(stock.exitCode, 0) << name << " fails under stock lua5.1:\n" << stock.out;
        EXPECT_EQ(ours.exitCode, 0) << name;
        EXPECT_GT(stock.out.size(), 100u) << name;
        EXPECT_EQ(ours.out, stock.out) << name;
    }
}

// Operands for the comparison with lua-bitop: negatives, the 32-bit edges and values beyond 32 bits, all
// integers below 2^51 where lua-bitop's conversion is exact.
const char* const kOperands[] = {"0",    "1",        "-1",       "3",        "5",           "255",
                                 "-2",   "-256",     "2^31",     "2^31 - 1", "-2^31",       "-2^31 - 1",
                                 "2^32", "2^32 - 1", "2^32 + 1", "2^40 + 5", "-(2^40) + 3", "0x12345678",
                                 "1e15", "31",       "32",       "33",       "-33",         "2^50 + 7"};

std::string OperandTable() {
    std::string table = "local values = {";
    for (const char* v : kOperands) table += std::string(v) + ", ";
    return table + "}\n";
}

// Prints one line per operation and operand pair; both sides print unsigned 32-bit results (lua-bitop
// returns signed ones, taken modulo 2^32 there).
const char* const kStockBody = R"(local bit = require "bit"
local function u(x) return x % 4294967296 end
for _, a in ipairs(values) do
  print("not", a, u(bit.bnot(a)))
  for _, b in ipairs(values) do
    print(a, b, u(bit.band(a, b)), u(bit.bor(a, b)), u(bit.bxor(a, b)), u(bit.lshift(a, b)), u(bit.rshift(a, b)))
  end
end
)";

const char* const kOurBody = R"(for _, a in ipairs(values) do
  print("not", a, a ^^ 0xFFFFFFFF)
  for _, b in ipairs(values) do
    print(a, b, a & b, a | b, a ^^ b, a << b, a >> b)
  end
end
)";

TEST(LuaCompatibility, BitwiseOperatorsAgreeWithLuaBitop) {
    const std::string stockFile = TempPath("bitop_stock.lua");
    const std::string ourFile = TempPath("bitop_ours.lua");
    ASSERT_TRUE(WriteTextFile(stockFile, OperandTable() + kStockBody));
    ASSERT_TRUE(WriteTextFile(ourFile, OperandTable() + kOurBody));
    const ProgramOutput stock = RunProgram(QZ_STOCK_LUA, stockFile);
    const ProgramOutput ours = RunProgram(QZ_LUA_RUN, ourFile);
    ASSERT_EQ(stock.exitCode, 0) << "stock lua5.1 with lua-bitop:\n" << stock.out;
    ASSERT_EQ(ours.exitCode, 0) << ours.out;
    const size_t n = std::size(kOperands);
    EXPECT_EQ(static_cast<size_t>(std::count(ours.out.begin(), ours.out.end(), '\n')), n + n * n);
    EXPECT_EQ(ours.out, stock.out);
}

// Where the language's rule differs from lua-bitop's, the language's rule holds: fractions are truncated
// toward zero (lua-bitop rounds them), results are unsigned (lua-bitop's are signed), and values that
// convert to no 64-bit integer (infinities, NaN, 2^63 and beyond) count as 0. Each case runs through
// registers and as two literals, so the instructions and the compiler's folding both give the value.
TEST(LuaCompatibility, BitwiseRulesOfTheLanguageWhereLuaBitopDiffers) {
    struct Case {
        const char* a;
        const char* op;
        const char* b;
        const char* ours;
    };
    const Case cases[] = {
        {"2.9", "&", "7", "2"},          // lua-bitop: 3
        {"-2.9", "&", "255", "254"},     // lua-bitop: 253
        {"1.5", "|", "0", "1"},          // lua-bitop: 2
        {"-0.9", "|", "0", "0"},         // lua-bitop: -1
        {"7.99", ">>", "1", "3"},        // lua-bitop: 4
        {"1", "<<", "2.7", "4"},         // the count is truncated too; lua-bitop: 8
        {"-1", "&", "-1", "4294967295"}, // lua-bitop: -1
        {"1", "<<", "31", "2147483648"}, // lua-bitop: -2147483648
        {"(1/0)", "&", "1", "0"},
        {"(-1/0)", "|", "0", "0"},
        {"(0/0)", "|", "0", "0"},
        {"2^63", "|", "0", "0"},
        {"(-2^63 + 2^12)", "|", "0", "4096"},
        {"(2^64 + 2^12)", "|", "0", "0"},
        {"(2^53 + 2^33 + 6)", "|", "0", "6"},
    };
    LuaRunner lua;
    for (const Case& c : cases) {
        const std::string viaRegisters =
            std::string("local a, b = ") + c.a + ", " + c.b + " return a " + c.op + " b";
        const std::string literal = std::string("return ") + c.a + " " + c.op + " " + c.b;
        for (const std::string& code : {viaRegisters, literal}) {
            const std::vector<std::string> got = lua.Values(code);
            ASSERT_EQ(got.size(), 1u) << code;
            EXPECT_EQ(got[0], c.ours) << code;
        }
    }
}

} // namespace
