// Precompiled chunks: written in either byte order, loaded in either on this machine, string.dump's
// options, and broken chunks refused with an error instead of a bad read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/script/lang/LuaRunner.h"

#include "lauxlib.h"
#include "lua.h"

namespace {

using Field = std::pair<size_t, size_t>; // offset and width of one multi-byte value

// Walks a chunk as its format describes it, independently of the reader under test, and records where
// each multi-byte value lies (all of them follow the chunk's byte order).
class ChunkWalker {
public:
    // Keeps a reference, so the chunk must outlive the walker and stay unchanged while it is in
    // use.
    explicit ChunkWalker(const std::string& chunk) : m_chunk(chunk) {}

    // Byte 6 of the 12-byte header gives the order, 1 for little-endian. The header holds single
    // bytes only, so nothing in it is recorded as a field. Call this once per walker, since the
    // depth and the field list are not reset.
    bool Walk() {
        if (m_chunk.size() < 12) return false;
        m_little = m_chunk[6] == 1;
        m_pos = 12;
        return Function();
    }
    const std::vector<Field>& Fields() const { return m_fields; }
    // Offsets of interesting fields of the main function, set by Walk.
    size_t codeCountAt = 0, constantCountAt = 0, firstConstantAt = 0, lineCountAt = 0, upvalueCountAt = 0,
           maxStackAt = 0, firstInstructionAt = 0, sourceSizeAt = 0;

private:
    bool Have(size_t n) const { return m_pos + n <= m_chunk.size(); }
    // Records the field, then assembles it in the chunk's own order. The caller must have checked
    // Have(width) first, because nothing here tests the bounds.
    uint64_t Value(size_t width) {
        m_fields.emplace_back(m_pos, width);
        uint64_t v = 0;
        for (size_t k = 0; k < width; k++) {
            // k counts from the least significant byte: in a big-endian 00 00 00 05, k = 0 reads
            // the last byte and gives 5.
            const uint8_t byte = static_cast<uint8_t>(m_chunk[m_pos + (m_little ? k : width - 1 - k)]);
            v |= static_cast<uint64_t>(byte) << (8 * k);
        }
        m_pos += width;
        return v;
    }
    bool Int(uint32_t* out) {
        if (!Have(4)) return false;
        *out = static_cast<uint32_t>(Value(4));
        return true;
    }
    // Only the size is a multi-byte value; the characters after it are the same in either byte
    // order and are skipped unrecorded.
    bool String() {
        uint32_t size;
        if (!Int(&size) || !Have(size)) return false;
        m_pos += size;
        return true;
    }
    bool Function() {
        // The depth only grows, so main is true for the outermost function alone and nested ones
        // cannot overwrite its offsets.
        const bool main = m_depth++ == 0;
        uint32_t n;
        if (main) sourceSizeAt = m_pos;
        // Source name, first line and last line; the values are read only to move on and to record
        // their fields. Four single bytes follow, the last of them the stack size.
        if (!String() || !Int(&n) || !Int(&n) || !Have(4)) return false;
        if (main) maxStackAt = m_pos + 3;
        m_pos += 4;
        if (main) codeCountAt = m_pos;
        // The product is taken in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32
        // bits and pass the check.
        if (!Int(&n) || !Have(4ull * n)) return false;
        if (main) firstInstructionAt = m_pos;
        for (uint32_t k = 0; k < n; k++) Value(4);
        if (main) constantCountAt = m_pos;
        if (!Int(&n)) return false;
        if (main) firstConstantAt = m_pos;
        for (uint32_t k = 0; k < n; k++) {
            if (!Have(1)) return false;
            // A constant starts with a type byte: 0 is nil and has no data, 1 a boolean in one
            // byte, 3 a number and 4 a string. Other types end the walk, since their length is
            // unknown.
            const uint8_t type = static_cast<uint8_t>(m_chunk[m_pos++]);
            if (type == 1) {
                if (!Have(1)) return false;
                m_pos++;
            } else if (type == 3) {
                if (!Have(8)) return false;
                // The number is one field of eight bytes, so a change of order reverses all eight
                // together, not two halves of four.
                Value(8);
            } else if (type == 4) {
                if (!String()) return false;
            } else if (type != 0) {
                return false;
            }
        }
        if (!Int(&n)) return false;
        // Nested functions are complete records of the same shape, placed between the constants
        // and the parent's debug information.
        for (uint32_t k = 0; k < n; k++)
            if (!Function()) return false;
        if (main) lineCountAt = m_pos;
        if (!Int(&n) || !Have(4ull * n)) return false;
        for (uint32_t k = 0; k < n; k++) Value(4);
        if (!Int(&n)) return false;
        uint32_t pc;
        // Each local variable has a name and the two instruction positions that bound its scope.
        for (uint32_t k = 0; k < n; k++)
            if (!String() || !Int(&pc) || !Int(&pc)) return false;
        if (main) upvalueCountAt = m_pos;
        if (!Int(&n)) return false;
        for (uint32_t k = 0; k < n; k++)
            if (!String()) return false;
        return true;
    }

    const std::string& m_chunk;
    size_t m_pos = 0;
    bool m_little = true;
    int m_depth = 0;
    std::vector<Field> m_fields;
};

// Overwrites four bytes in place, lowest first, so it suits little-endian chunks only; at + 4 must
// not pass the end of the string.
void PutU32(std::string* chunk, size_t at, uint32_t v) {
    for (size_t k = 0; k < 4; k++) (*chunk)[at + k] = static_cast<char>(v >> (8 * k));
}

// A function with nested functions, every constant type, varargs, loops, and the bitwise instructions.
const char* const kSample = R"(
local function sample(n, ...)
  local parts, flag, nothing = {}, true, nil
  local function square(x) return x * x end
  for i = 1, n do parts[#parts + 1] = square(i) + 0.5 end
  local extra = select("#", ...)
  local bits = (n << 4 | 3) ^^ 0x0F
  return table.concat(parts, ","), extra, flag, nothing, bits, n >> 1, n & 6, "tail"
end
)";

class LuaChunkTest : public ::testing::Test {
protected:
    // The sample dumped with the given string.dump arguments (Lua source text).
    std::string Dump(const std::string& arguments) {
        // Arguments of "1, '>'" give "return string.dump(sample, 1, '>')"; empty ones leave out
        // the comma as well.
        const std::vector<std::string> v = lua.Values(std::string(kSample) + "return string.dump(sample" +
                                                      (arguments.empty() ? "" : ", " + arguments) + ")");
        return v.empty() ? std::string() : v[0];
    }
    // Loads a chunk and calls it with (4, "a", "b"); the results as strings, or the load or run error.
    std::vector<std::string> LoadAndCall(const std::string& chunk, std::string* error = nullptr) {
        lua_State* L = lua.State();
        std::vector<std::string> out;
        const int base = lua_gettop(L);
        // The leading "=" makes Lua use the rest of the name as it stands, so messages begin with
        // "chunk:".
        int status = luaL_loadbuffer(L, chunk.data(), chunk.size(), "=chunk");
        if (status == 0) {
            lua_pushnumber(L, 4);
            lua_pushstring(L, "a");
            lua_pushstring(L, "b");
            status = lua_pcall(L, 3, LUA_MULTRET, 0);
        }
        if (status != 0) {
            // lua_tostring gives null for an error value that is neither a string nor a number,
            // and a std::string must not be built from null.
            if (error) *error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
            lua_settop(L, base);
            return out;
        }
        // Each pass pops what it pushed, so lua_gettop still marks the last result when the
        // condition is tested again.
        for (int idx = base + 1; idx <= lua_gettop(L); idx++) {
            lua_getglobal(L, "tostring");
            lua_pushvalue(L, idx);
            lua_call(L, 1, 1);
            out.emplace_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_settop(L, base);
        return out;
    }
    // Loads without running, so a failure reported here comes from the loader alone. A chunk that
    // is accepted gives "(loaded)", which matches none of the expected messages.
    std::string LoadError(const std::string& chunk) {
        std::string error;
        lua_State* L = lua.State();
        const int base = lua_gettop(L);
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=chunk") == 0) {
            lua_settop(L, base);
            return "(loaded)";
        }
        // The text is copied before the stack is cut back, because Lua may free the string once it
        // is off the stack.
        error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_settop(L, base);
        return error;
    }

    LuaRunner lua;
};

// What sample(4, 'a', 'b') returns: the squares 1, 4, 9 and 16 plus 0.5, then the count of the two
// extra arguments. The 76 is (4 << 4 | 3) = 67 with its low four bits flipped by ^^ 0x0F.
const std::vector<std::string> kSampleResults = {
    "1.5,4.5,9.5,16.5", "2", "true", "nil", "76", "2", "4", "tail"};

TEST_F(LuaChunkTest, HeaderOfThisMachine) {
    const std::string chunk = Dump("");
    ASSERT_GE(chunk.size(), 12u);
    // The length is given because the literal contains zero bytes, where a plain C string would
    // end.
    const std::string header("\x1bLua\x51\x00\x01\x04\x04\x04\x08\x00", 12);
    EXPECT_EQ(chunk.substr(0, 12), header);
    // The default, '=' and '<' must give identical bytes, which also fixes this machine's order as
    // little-endian for the tests below.
    EXPECT_EQ(Dump("'='"), chunk);
    EXPECT_EQ(Dump("'<'"), chunk);
}

TEST_F(LuaChunkTest, BigEndianChunkReversesEveryMultiByteValue) {
    const std::string little = Dump("'<'");
    const std::string big = Dump("'>'");
    ASSERT_EQ(big.size(), little.size());
    EXPECT_EQ(big[6], 0);
    ChunkWalker walker(little);
    ASSERT_TRUE(walker.Walk());
    // Guards the comparison below: a walker that found few fields would leave most of the chunk
    // unchecked.
    EXPECT_GT(walker.Fields().size(), 40u);
    // The expected chunk is the little-endian one with byte 6 cleared and each recorded field
    // reversed, so a field at 12 of width 4 takes its bytes from 15 down to 12. Everything else
    // must match unchanged.
    std::string expected = little;
    expected[6] = 0;
    for (const Field& f : walker.Fields())
        for (size_t k = 0; k < f.second; k++) expected[f.first + k] = little[f.first + f.second - 1 - k];
    EXPECT_EQ(big, expected);
    ChunkWalker bigWalker(big);
    EXPECT_TRUE(bigWalker.Walk());
}

TEST_F(LuaChunkTest, ChunksOfBothOrdersRunLikeTheFunction) {
    const std::vector<std::string> direct = lua.Values(std::string(kSample) + "return sample(4, 'a', 'b')");
    EXPECT_EQ(direct, kSampleResults);
    // Stripped and full chunks of both orders must give the same results, since running the sample
    // needs no debug information.
    for (const char* args : {"", "'<'", "'>'", "1, '>'", "1, '<'", "0", "'>x'"}) {
        const std::string chunk = Dump(args);
        std::string error;
        EXPECT_EQ(LoadAndCall(chunk, &error), kSampleResults)
            << "string.dump(sample, " << args << "): " << error;
    }
    // Any order byte other than this machine's means the other order.
    std::string big = Dump("'>'");
    big[6] = 7;
    EXPECT_EQ(LoadAndCall(big), kSampleResults);
    // loadstring in the language takes them too.
    EXPECT_EQ(lua.Values(std::string(kSample) + "return loadstring(string.dump(sample, '>'))(4, 'a', 'b')"),
              kSampleResults);
}

TEST_F(LuaChunkTest, StripArgument) {
    const std::string full = Dump("");
    const std::string stripped = Dump("1");
    // If both dumps were equal, the cases below could not tell stripping from not stripping.
    EXPECT_LT(stripped.size(), full.size());
    struct Case {
        const char* args;
        bool strips;
        char order;
    };
    // A first argument that is a number, or a string that reads as one, strips when it rounds to
    // something other than 0; 0.5 counts as 0 and 0.6 as 1. The order is taken from the second
    // argument only after a number, so nil, '>' keeps the machine's own order.
    const Case cases[] = {
        {"0", false, 1},    {"1", true, 1},      {"0.4", false, 1},    {"0.6", true, 1},
        {"0.5", false, 1},  {"1.5", true, 1},    {"-1", true, 1},      {"'1'", true, 1},
        {"'>'", false, 0},  {"1, '>'", true, 0}, {"0, '>'", false, 0}, {"nil, '>'", false, 1},
        {"true", false, 1}, {"1, 62", true, 1},
    };
    for (const Case& c : cases) {
        const std::string chunk = Dump(c.args);
        ASSERT_GE(chunk.size(), 12u) << c.args;
        EXPECT_EQ(chunk[6], c.order) << c.args;
        // Comparing with a plain dump of the same order checks the whole chunk, not just its order
        // byte.
        const std::string sameOrderFull = Dump(c.order == 0 ? "'>'" : "");
        const std::string sameOrderStripped = Dump(c.order == 0 ? "1, '>'" : "1");
        EXPECT_EQ(chunk, c.strips ? sameOrderStripped : sameOrderFull) << c.args;
    }
}

TEST_F(LuaChunkTest, StrippedChunkReportsNoLines) {
    const std::string code = "local function bad() local x = nil; return x.field end\n";
    EXPECT_EQ(lua.Error(code + "loadstring(string.dump(bad))()"),
              "test:1: attempt to index local 'x' (a nil value)");
    EXPECT_EQ(lua.Error(code + "loadstring(string.dump(bad, 1))()"), "?:0: attempt to index a nil value");
}

TEST_F(LuaChunkTest, DumpArgumentErrors) {
    // print is a C function and has no Lua code to write out.
    EXPECT_EQ(lua.Error("string.dump(print)"), "test:1: unable to dump given function");
    EXPECT_EQ(lua.Error("string.dump(1)"),
              "test:1: bad argument #1 to 'dump' (function expected, got number)");
    EXPECT_EQ(lua.Error("string.dump()"),
              "test:1: bad argument #1 to 'dump' (function expected, got no value)");
}

TEST_F(LuaChunkTest, WrongVersionIsABadHeader) {
    std::string chunk = Dump("");
    // Only the version byte changes. The signature before it stays, so the data is still taken for
    // a precompiled chunk and not for source text.
    chunk[4] = 0x52;
    lua_State* L = lua.State();
    lua_getglobal(L, "loadstring");
    lua_pushlstring(L, chunk.data(), chunk.size());
    lua_call(L, 1, 2);
    EXPECT_TRUE(lua_isnil(L, -2));
    // loadstring names a chunk after its own text by default; for a name that begins with the
    // signature byte Lua reports "binary string" instead.
    EXPECT_STREQ(lua_tostring(L, -1), "binary string: bad header in precompiled chunk");
    lua_pop(L, 2);
}

// A reader that hands over one byte at a time: counts and strings then span many reads.
struct ByteReader {
    const std::string* chunk;
    size_t pos;
    char byte;
    static const char* Read(lua_State*, void* data, size_t* size) {
        ByteReader* r = static_cast<ByteReader*>(data);
        // A null result with size 0 tells lua_load that the input has ended.
        if (r->pos >= r->chunk->size()) {
            *size = 0;
            return nullptr;
        }
        // The byte is kept in the struct because the pointer handed back must stay valid until the
        // next read.
        r->byte = (*r->chunk)[r->pos++];
        *size = 1;
        return &r->byte;
    }
};

TEST_F(LuaChunkTest, ChunksLoadThroughAByteAtATimeReader) {
    lua_State* L = lua.State();
    for (const char* order : {"'<'", "'>'"}) {
        const std::string chunk = Dump(order);
        ByteReader reader{&chunk, 0, 0};
        ASSERT_EQ(lua_load(L, ByteReader::Read, &reader, "=bytes"), 0) << order;
        // Takes the loaded function off the stack and gives it a name that the snippet below can
        // call.
        lua_setglobal(L, "loaded");
        EXPECT_EQ(lua.Values("return loaded(4, 'a', 'b')"), kSampleResults) << order;
        // Without its last five bytes the chunk ends inside the main function's record, so the
        // error must come through this reader as well.
        const std::string cut = chunk.substr(0, chunk.size() - 5);
        ByteReader shortReader{&cut, 0, 0};
        ASSERT_NE(lua_load(L, ByteReader::Read, &shortReader, "=bytes"), 0) << order;
        EXPECT_STREQ(lua_tostring(L, -1), "bytes: unexpected end in precompiled chunk");
        lua_pop(L, 1);
    }
}

// Every prefix of a chunk, in both orders, is refused with an error.
TEST_F(LuaChunkTest, TruncatedChunksAreRefused) {
    for (const char* order : {"'<'", "'>'"}) {
        const std::string chunk = Dump(order);
        // Starts at 1 because an empty buffer has no signature and would load as empty source
        // text. From the first byte on, the data counts as a precompiled chunk.
        for (size_t length = 1; length < chunk.size(); length++) {
            const std::string error = LoadError(chunk.substr(0, length));
            EXPECT_EQ(error, "chunk: unexpected end in precompiled chunk") << order << " length " << length;
        }
    }
}

TEST_F(LuaChunkTest, CorruptedChunksAreRefused) {
    const std::string good = Dump("");
    ChunkWalker walker(good);
    ASSERT_TRUE(walker.Walk());
    struct Case {
        const char* what;
        size_t at;
        int kind; // 0 a byte, 1 a 32-bit value
        uint32_t value;
        const char* message;
    };
    // Each case damages one place in a fresh copy, so its message has a single cause. 0x7FFFFFFF
    // is a positive count larger than the data and gives "unexpected end", while 0x80000000 is
    // negative as a signed integer and gives "bad integer". An opcode fills the low six bits of an
    // instruction, so 63 in its first byte sets them all.
    const Case cases[] = {
        {"format byte", 5, 0, 1, "bad header"},
        {"size of an integer", 7, 0, 8, "bad header"},
        {"size of a size", 8, 0, 8, "bad header"},
        {"size of a number", 10, 0, 4, "bad header"},
        {"integral numbers", 11, 0, 1, "bad header"},
        {"code count beyond the data", walker.codeCountAt, 1, 0x7FFFFFFF, "unexpected end"},
        {"negative code count", walker.codeCountAt, 1, 0x80000000u, "bad integer"},
        {"constant count beyond the data", walker.constantCountAt, 1, 0x7FFFFFF0, "unexpected end"},
        {"line count beyond the data", walker.lineCountAt, 1, 0x40000000, "unexpected end"},
        {"source size beyond the data", walker.sourceSizeAt, 1, 0xFFFFFFF0u, "unexpected end"},
        {"unknown constant type", walker.firstConstantAt, 0, 9, "bad constant"},
        {"opcode past the last", walker.firstInstructionAt, 0, 63, "bad code"},
        {"no room on the stack", walker.maxStackAt, 0, 0, "bad code"},
        {"upvalue names without upvalues", walker.upvalueCountAt, 1, 1, "bad code"},
    };
    for (const Case& c : cases) {
        std::string chunk = good;
        // Checks that the patch stays inside the chunk before anything is written.
        ASSERT_LE(c.at + (c.kind == 0 ? 1 : 4), chunk.size()) << c.what;
        if (c.kind == 0)
            chunk[c.at] = static_cast<char>(c.value);
        else
            PutU32(&chunk, c.at, c.value);
        EXPECT_EQ(LoadError(chunk), std::string("chunk: ") + c.message + " in precompiled chunk") << c.what;
    }
}

// Little-endian chunk builder for shapes string.dump never writes.
struct ChunkBuilder {
    std::string b{"\x1bLua\x51\x00\x01\x04\x04\x04\x08\x00", 12};
    ChunkBuilder& U8(uint32_t v) {
        b.push_back(static_cast<char>(v));
        return *this;
    }
    // Lowest byte first: 0x0080001E is written as 1E 00 80 00.
    ChunkBuilder& U32(uint32_t v) { return U8(v).U8(v >> 8).U8(v >> 16).U8(v >> 24); }
    // A function that only returns, holding `nested` copies of `inner` (raw function records).
    ChunkBuilder& Function(uint32_t nested, const std::string& inner) {
        U32(0).U32(0).U32(0);    // no source, lines 0 and 0
        U8(0).U8(0).U8(2).U8(2); // no upvalues or parameters, vararg, stack of 2
        U32(1).U32(0x0080001E);  // code: RETURN 0 1
        U32(0);                  // no constants
        U32(nested);
        // The copies go in as they are, so inner must hold complete function records without the
        // 12-byte header.
        for (uint32_t k = 0; k < nested; k++) b += inner;
        return U32(0).U32(0).U32(0); // no debug information
    }
};

TEST_F(LuaChunkTest, BuiltChunksLoadAndTooDeepNestingIsRefused) {
    ChunkBuilder flat;
    flat.Function(0, "");
    // Shows that the plain shape loads, so the refusals below come from what each one changes.
    EXPECT_EQ(LoadError(flat.b), "(loaded)");

    // Nested function records, each inside the previous one.
    std::string record;
    // Builds from the inside out: the first record holds nothing, and each later one wraps the
    // record made so far.
    for (int depth = 0; depth < 300; depth++) {
        ChunkBuilder level;
        // Drops the header the builder starts with, because only the whole chunk has one; deep
        // keeps its own and adds the finished record after it.
        level.b.clear();
        level.Function(depth == 0 ? 0 : 1, record);
        record = level.b;
    }
    ChunkBuilder deep;
    deep.b += record;
    EXPECT_EQ(LoadError(deep.b), "chunk: code too deep in precompiled chunk");

    // A string constant with no bytes at all (size 0) is no string.
    ChunkBuilder noString;
    noString.U32(0).U32(0).U32(0).U8(0).U8(0).U8(2).U8(2).U32(1).U32(0x0080001E);
    // One constant of type 4 with size 0, then four empty counts. Stored sizes include the closing
    // zero byte, so even an empty string has size 1.
    noString.U32(1).U8(4).U32(0).U32(0).U32(0).U32(0).U32(0);
    EXPECT_EQ(LoadError(noString.b), "chunk: bad constant in precompiled chunk");

    // A local variable record without a name.
    ChunkBuilder unnamed;
    unnamed.U32(0).U32(0).U32(0).U8(0).U8(0).U8(2).U8(2).U32(1).U32(0x0080001E);
    // No constants, nested functions or lines, then one local variable whose name has size 0, its
    // two positions, and no upvalue names.
    unnamed.U32(0).U32(0).U32(0).U32(1).U32(0).U32(0).U32(0).U32(0);
    EXPECT_EQ(LoadError(unnamed.b), "chunk: bad code in precompiled chunk");
}

} // namespace
