// string.pack and string.unpack: every format code in both byte orders, padded blocks, and unpacking that
// stops at the end of its data whatever the start position and length fields say.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine/script/lang/LuaRunner.h"

namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// Makes a Lua string literal of any bytes.
std::string Literal(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) out += "\\" + std::to_string(c);
    return out + "\"";
}

TEST(LuaPack, PackedBytes) {
    struct Case {
        const char* call; // arguments of string.pack
        std::string bytes;
    };
    const Case cases[] = {
        {"'<i', 1", Bytes({1, 0, 0, 0})},
        {"'>i', 1", Bytes({0, 0, 0, 1})},
        {"'>h', -2", Bytes({0xFF, 0xFE})},
        {"'<H', 70000", Bytes({0x70, 0x11})},
        {"'z', 'abc'", Bytes({'a', 'b', 'c', 0})},
        {"'z', 12.5", Bytes({'1', '2', '.', '5', 0})},
        {"'A2', 'ab', 'cd'", "abcd"},
        {"'B', true", Bytes({1})},
        {"'B2', false, true", Bytes({0, 1})},
        {"'@8:255i@i', 1, 2", Bytes({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0})},
        {"'wi', 1", Bytes({1, 0, 0, 0})},
        {"'<i, i', 1, 2", Bytes({1, 0, 0, 0, 2, 0, 0, 0})},
        {"'i0', 7", Bytes({7, 0, 0, 0})},
        {"'<I', -1", Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"'<I', 4294967295", Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"'<I', 2^32 + 5", Bytes({5, 0, 0, 0})},
        {"'<i', 2^31", Bytes({0, 0, 0, 0x80})},
        {"'<i', -2^31 - 1", Bytes({0, 0, 0, 0x80})},
        {"'<i', -2.7", Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
        {"'b', 511", Bytes({0xFF})},
        {"'c', -1", Bytes({0xFF})},
        {"'<p', 'hi'", Bytes({2, 'h', 'i'})},
        {"'>P', 'hi'", Bytes({0, 2, 'h', 'i'})},
        {"'>a', 'hi'", Bytes({0, 0, 0, 2, 'h', 'i'})},
        {"'<a', ''", Bytes({0, 0, 0, 0})},
        {"'>f', 1.5", Bytes({0x3F, 0xC0, 0, 0})},
        {"'>f', 1e300", Bytes({0x7F, 0x80, 0, 0})}, // beyond the float range: infinity
        {"'>f', -1e300", Bytes({0xFF, 0x80, 0, 0})},
        {"'>f', 3.4028235e38", Bytes({0x7F, 0x7F, 0xFF, 0xFF})}, // rounds to the largest float
        {"'>d', -2", Bytes({0xC0, 0, 0, 0, 0, 0, 0, 0})},
        {"'<n', 1", Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
        {"'<i>i=i', 1, 1, 1", Bytes({1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0})},
        // padded blocks
        {"'@i', 1", Bytes({1, 0, 0, 0})},                        // no size: no block
        {"'@0:9i@', 1", Bytes({1, 0, 0, 0})},                    // size 0: no block
        {"'@2i@', 1", Bytes({1, 0, 0, 0})},                      // already longer: left as it is
        {"'@8i', 1", Bytes({1, 0, 0, 0})},                       // open at the end: not padded
        {"'@4:7b@@4b@', 1, 2", Bytes({1, 7, 7, 7, 2, 7, 7, 7})}, // the fill carries on
        {"'@3b@', 1", Bytes({1, 0, 0})},                         // fill 0 at the start
        {"'@3:258b@', 1", Bytes({1, 2, 2})},                     // fill modulo 256
        {"'b@3:1b@b', 5, 6, 7", Bytes({5, 6, 1, 1, 7})},
    };
    LuaRunner lua;
    for (const Case& c : cases) {
        const std::vector<std::string> v = lua.Values(std::string("return string.pack(") + c.call + ")");
        ASSERT_EQ(v.size(), 1u) << c.call;
        EXPECT_EQ(v[0], c.bytes) << c.call;
    }
}

TEST(LuaPack, Unpacked) {
    struct Case {
        std::string data;
        const char* rest; // format and optional start, Lua source
        std::vector<std::string> values;
    };
    const std::string twelve = Bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0});
    const Case cases[] = {
        {twelve, "'<i3'", {"13", "1", "2", "3"}},
        {Bytes({'a', 'b', 'c', 0}), "'z'", {"5", "abc"}},
        {"abcd", "'A3'", {"4", "abc"}},
        {Bytes({1, 2, 3}), "'i'", {"1"}},
        {Bytes({9}), "'b2'", {"2", "9"}},
        {Bytes({0xFF, 0xFF, 0xFF, 0xFF}), "'I'", {"5", "4294967295"}},
        {Bytes({0xFF, 0xFF, 0xFF, 0xFF}), "'i'", {"5", "-1"}},
        {Bytes({0xFF}), "'c'", {"2", "-1"}},
        {Bytes({0xFF}), "'b'", {"2", "255"}},
        {Bytes({0, 2}), "'B2'", {"3", "false", "true"}},
        {Bytes({0xFF, 0xFE}), "'>h'", {"3", "-2"}},
        {Bytes({0xFF, 0xFE}), "'>H'", {"3", "65534"}},
        {Bytes({2, 'h', 'i', 'x'}), "'pA'", {"5", "hi", "x"}},
        {Bytes({0, 2, 'h', 'i'}), "'>P'", {"5", "hi"}},
        {Bytes({'a', 0, 'b', 0}), "'z2'", {"5", "a", "b"}},
        {"abc", "'z'", {"4", "abc"}},                  // no zero byte: the string runs to the end
        {Bytes({1, 2, 3, 4}), "'b', 3", {"4", "3"}},   // a start position
        {Bytes({1, 2, 3, 4}), "'b', 2.9", {"3", "2"}}, // truncated toward zero
        {Bytes({1, 2, 3, 4}), "'b', nil", {"2", "1"}},
    };
    LuaRunner lua;
    for (const Case& c : cases) {
        const std::string code = "return string.unpack(" + Literal(c.data) + ", " + c.rest + ")";
        EXPECT_EQ(lua.Values(code), c.values) << code;
    }
}

// Unpacking never reads outside its string: starts before or past it, and length fields that reach past
// its end (up to the 32-bit limit), read nothing more.
TEST(LuaPack, UnpackStaysInsideItsString) {
    struct Case {
        std::string data;
        const char* rest;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"abcd", "'b', 0", {"0"}},
        {"abcd", "'b', -3", {"-3"}},
        {"abcd", "'b', 5", {"5"}},
        {"abcd", "'b', 6", {"6"}},
        {"abcd", "'b', 2^53", {"9.007199254741e+15"}},
        {"abcd", "'A5'", {"1"}},
        {"abcd", "'A4000000000'", {"1"}},
        {"abcd", "'z', 5", {"5"}},
        {Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'a'}), "'<a'", {"1"}},
        {Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'a'}), "'>a'", {"1"}},
        {Bytes({5, 'a', 'b'}), "'p'", {"1"}},
        {Bytes({0xFF, 0xFF, 'a'}), "'P'", {"1"}},
        {Bytes({0, 0}), "'<a'", {"1"}},
        {Bytes({7, 7, 7}), "'b<i'", {"2", "7"}},
        {Bytes({7}), "'d'", {"1"}},
        {"", "'f'", {"1"}},
        {"", "'z'", {"1"}},
    };
    LuaRunner lua;
    for (const Case& c : cases) {
        const std::string code = "return string.unpack(" + Literal(c.data) + ", " + c.rest + ")";
        EXPECT_EQ(lua.Values(code), c.values) << code;
    }
}

// Each code packs and unpacks its values unchanged, little-endian, big-endian and in this machine's order;
// the big-endian form of a multi-byte value is its little-endian form reversed.
TEST(LuaPack, RoundTripsOverEveryCode) {
    struct Case {
        const char* code;
        const char* values; // Lua expressions
        int width;          // bytes per value, 0 for strings
    };
    const Case cases[] = {
        {"b", "0, 1, 200, 255", 1},
        {"c", "-128, -1, 0, 127", 1},
        {"B", "true, false", 1},
        {"h", "-32768, -2, 0, 32767", 2},
        {"H", "0, 1, 40000, 65535", 2},
        {"i", "-2147483648, -1, 0, 2147483647", 4},
        {"l", "-7, 123456789", 4},
        {"I", "0, 1, 3000000000, 4294967295", 4},
        {"L", "4294967295, 17", 4},
        {"f", "0, -1.5, 3.25, 1/0", 4},
        {"d", "0, -0.1, 1e300, 2^53 + 1", 8},
        {"n", "3.141592653589793, -1/0", 8},
        {"z", "'', 'text', 'a b c'", 0},
        {"A", "'x'", 0},
        {"p", "'', 'short', string.rep('q', 255)", 0},
        {"P", "'', string.rep('w', 65535)", 0},
        {"a", "'', 'with\\0zero', string.rep('e', 70000)", 0},
    };
    LuaRunner lua;
    for (const Case& c : cases) {
        std::string little, big;
        for (const char* order : {"<", ">", "="}) {
            // Packs each value by itself and all together with a count; unpacks both and compares.
            const std::string code = std::string("local order, code, values = '") + order + "', '" + c.code +
                                     "', {" + c.values + R"(}
local n = #values
local all = string.pack(order .. code .. n, unpack(values, 1, n))
local single = ''
for i = 1, n do single = single .. string.pack(order .. code, values[i]) end
assert(all == single, 'count form differs')
local back = {string.unpack(all, order .. code .. n)}
assert(back[1] == #all + 1, 'position ' .. tostring(back[1]))
assert(#back == n + 1, 'count ' .. #back)
for i = 1, n do
  if back[i + 1] ~= values[i] then error('value ' .. i .. ': ' .. tostring(back[i + 1])) end
end
return all)";
            const std::vector<std::string> v = lua.Values(code);
            ASSERT_EQ(v.size(), 1u) << c.code << order;
            if (*order == '<') little = v[0];
            if (*order == '>') big = v[0];
        }
        ASSERT_EQ(little.size(), big.size()) << c.code;
        if (c.width > 1) {
            std::string reversed = little;
            for (size_t at = 0; at + c.width <= reversed.size(); at += c.width)
                std::reverse(reversed.begin() + at, reversed.begin() + at + c.width);
            EXPECT_EQ(big, reversed) << c.code;
        } else if (c.width == 1) {
            EXPECT_EQ(big, little) << c.code;
        }
    }
}

TEST(LuaPack, Errors) {
    struct Case {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"string.pack('q')", "test:1: bad argument #1 to 'pack' (bad code `q')"},
        {"string.unpack('abc', 'q')", "test:1: bad argument #1 to 'unpack' (bad code `q')"},
        {"string.unpack('abc', 'w')", "test:1: bad argument #1 to 'unpack' (bad code `w')"},
        {"string.unpack('abc', '@')", "test:1: bad argument #1 to 'unpack' (bad code `@')"},
        {"string.pack('@4b@4', 1)", "test:1: bad argument #1 to 'pack' (bad code `4')"},
        {"string.pack('B', 1)", "test:1: expected a boolean"},
        {"string.pack('B')", "test:1: expected a boolean"},
        {"string.pack('i', 'x')", "test:1: bad argument #2 to 'pack' (number expected, got string)"},
        {"string.pack('i')", "test:1: bad argument #2 to 'pack' (number expected, got no value)"},
        {"string.pack('z', {})", "test:1: bad argument #2 to 'pack' (string expected, got table)"},
        {"string.pack('bz', 1, nil)", "test:1: bad argument #3 to 'pack' (string expected, got nil)"},
        {"string.pack(nil)", "test:1: bad argument #1 to 'pack' (string expected, got nil)"},
        {"string.unpack('abc')", "test:1: bad argument #2 to 'unpack' (string expected, got no value)"},
        {"string.unpack('abc', 'b', 'x')",
         "test:1: bad argument #3 to 'unpack' (number expected, got string)"},
        // arguments past the given ones are missing even after the output has grown long
        {"string.pack('a2', string.rep('x', 20000))",
         "test:1: bad argument #3 to 'pack' (string expected, got no value)"},
        {"string.pack('ad', string.rep('x', 20000))",
         "test:1: bad argument #3 to 'pack' (number expected, got no value)"},
        {"string.pack('AB', string.rep('x', 20000))", "test:1: expected a boolean"},
        // a string whose length does not fit its prefix is refused
        {"string.pack('p', string.rep('x', 300))",
         "test:1: bad argument #2 to 'pack' (string too long for its length prefix)"},
        {"string.pack('P', string.rep('x', 65536))",
         "test:1: bad argument #2 to 'pack' (string too long for its length prefix)"},
    };
    LuaRunner lua;
    for (const Case& c : cases) EXPECT_EQ(lua.Error(c.code), c.message) << c.code;
    // numbers are accepted where strings are expected, and numeric strings where numbers are
    EXPECT_EQ(lua.Values("return string.pack('<i', '7'), string.unpack(1, '<b')"),
              (std::vector<std::string>{Bytes({7, 0, 0, 0}), "2", "49"}));
    // the unpack stops at short data before it would reach a bad code
    EXPECT_EQ(lua.Values("return string.unpack('\\1', 'bbq')"), (std::vector<std::string>{"2", "1"}));
}

} // namespace
