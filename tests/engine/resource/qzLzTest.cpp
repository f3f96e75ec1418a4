/*
 * Exercises the LZ block and stream decoder with hand-built byte sequences and with the output of
 * the writer tool. A byte builder makes exact headers and tokens, malformed ones included, while
 * the writer compresses generated data that is rich or poor in repeats. Both kinds of source
 * mostly go through two decode helpers, which take the output size from the source's headers,
 * allocate that much and only then decompress. Round trips compare the result with the original
 * bytes; several failure tests also look for a log line. The generators keep no state between
 * calls, so each run sees the same input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/resource/qzLz.h"
#include "tests/support/LogCapture.h"
#include "tools/qzLzWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian byte builder for fixtures the writer cannot make.
struct Builder {
    // The chained calls return a reference to the same builder, so reading this field at the end
    // of a chain copies the bytes out, and the copy outlives a temporary Builder.
    Bytes b;
    Builder& U8(uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // U8 keeps only the low byte of its argument, so the wider calls shift without masking:
    // U32(0x01020304) stores 04 03 02 01.
    Builder& U16(uint32_t v) { return U8(v).U8(v >> 8); }
    Builder& U32(uint32_t v) { return U16(v).U16(v >> 16); }
    Builder& Text(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Builder& Append(const Bytes& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
    // Block header; firstRun is the byte as stored (0 = 256).
    Builder& BlockHeader(uint32_t size, uint32_t firstRun) {
        // Makes 16 bytes: the magic at 0, a word at 4, the decoded size at 8, three zero bytes,
        // and the first run at 15. The word at 4 stays 0 here although the writer stores the
        // block's length there, so fixtures built this way decode only as long as the decoder
        // tolerates 0 in it.
        return Text("QZLZ").U32(0).U32(size).U8(0).U16(0).U8(firstRun);
    }
    // Four bytes, with the token's literals appended after it by the caller. A match copies code +
    // 4 bytes from `distance` back, so Token(1, 4, 0) repeats the last byte eight times. Distance
    // and code both 0 mean that there is no match.
    Builder& Token(uint32_t distance, uint32_t code, uint32_t literals) {
        return U16(distance).U8(code).U8(literals);
    }
    // Neither match nor literals: this ends the block. It is required even when the output is
    // already complete, which the "no end token" case below checks.
    Builder& End() { return Token(0, 0, 0); }
    Builder& StreamHeader(uint32_t total, uint32_t count) {
        // Also 16 bytes. The caller must follow it with `count` 32-bit offsets and then the
        // blocks. Offsets are measured from the start of the stream, so with one chunk the first
        // block starts at 16 + 4 = 20.
        return Text("ZLZQ").U32(0).U32(total).U32(count);
    }
};

// Decodes a whole source (block or stream) the way the decompression manager does.
bool DecodeSource(const Bytes& source, Bytes* out) {
    // The chunks hold pointers into `source` rather than copies, so it has to stay alive and
    // unchanged until the loop is done.
    std::vector<qzLzChunk> chunks;
    uint32_t total = 0;
    if (!ParseLzSource(source.data(), source.size(), &chunks, &total)) return false;
    // One buffer serves all chunks and each writes at its own outOffset. If a later chunk fails,
    // the output of earlier ones stays in *out, so the contents count only when the result is
    // true.
    out->assign(total, 0);
    for (const qzLzChunk& c : chunks)
        if (!DecompressBlock(c.block, c.blockSize, out->data() + c.outOffset, c.outSize)) return false;
    return true;
}

// The returned buffer means something only when *ok is true: if the header is accepted but
// decoding fails, a buffer of the declared size still comes back.
Bytes DecodeBlock(const Bytes& block, bool* ok) {
    uint32_t size = 0;
    *ok = LzBlockSize(block.data(), block.size(), &size);
    // A refused header gives an empty buffer, so a size that did not pass the check is never
    // allocated.
    Bytes out(*ok ? size : 0);
    if (*ok) *ok = DecompressBlock(block.data(), block.size(), out.data(), out.size());
    return out;
}

// Deterministic pseudo-random bytes.
Bytes Random(size_t n, uint32_t seed) {
    // A linear congruential step, wrapping modulo 2^32. The byte is taken from bits 16 to 23
    // because the low bits of such a generator repeat after short periods. One seed gives one
    // sequence, so a shorter result is a prefix of a longer one.
    Bytes out(n);
    for (uint8_t& v : out) {
        seed = seed * 214013u + 2531011u;
        v = static_cast<uint8_t>(seed >> 16);
    }
    return out;
}

// Appends whole words until there are at least n bytes and then cuts to n, so the last word may be
// partial. The small vocabulary guarantees plenty of repeats in longer texts.
Bytes Text(size_t n) {
    static const std::string words[] = {"the ",   "door ",    "opens ",    "into ", "a ",       "quiet ",
                                        "hall. ", "Torches ", "flicker\n", "and ",  "shadows ", "move "};
    Bytes out;
    uint32_t seed = 7;
    while (out.size() < n) {
        seed = seed * 214013u + 2531011u;
        // The 12 must match the number of entries in `words`; a larger value would index past the
        // array.
        const std::string& w = words[(seed >> 16) % 12];
        out.insert(out.end(), w.begin(), w.end());
    }
    out.resize(n);
    return out;
}

// Runs of 1 to 300 equal bytes. The longest exceed what one match can copy, 259 bytes, so a run of
// 300 can take one literal and two matches, 259 + 40.
Bytes Runs(size_t n) {
    Bytes out;
    uint32_t seed = 3;
    while (out.size() < n) {
        seed = seed * 214013u + 2531011u;
        out.insert(out.end(), 1 + (seed >> 16) % 300, static_cast<uint8_t>(seed >> 24));
    }
    out.resize(n);
    return out;
}

// Repeats a random unit of `period` bytes, which must not be 0 because the index is taken modulo
// it. When a match is longer than the period, it overlaps its own output.
Bytes Periodic(size_t period, size_t n) {
    const Bytes unit = Random(period, 13);
    Bytes out;
    while (out.size() < n) out.push_back(unit[out.size() % period]);
    return out;
}

// Random data followed by a copy of its first bytes exactly `distance` back.
Bytes RepeatAt(size_t distance, size_t length) {
    Bytes out = Random(distance, 11);
    out.insert(out.end(), out.begin(), out.begin() + length);
    return out;
}

// Because a stored 0 means 256, a first run cannot be empty and a block starts with at least one
// literal. A decoder that took 0 as "no literals" would read the random bytes as a token.
TEST(qzLz, ZeroFirstRunMeans256Literals) {
    const Bytes literals = Random(256, 1);
    const Bytes block = Builder().BlockHeader(256, 0).Append(literals).End().b;
    bool ok = false;
    EXPECT_EQ(DecodeBlock(block, &ok), literals);
    EXPECT_TRUE(ok);
}

// Code 4 is a match of 8 bytes, 1 + 8 = 9. Only one source byte exists when the copy begins, so
// each copied byte must be readable by the next step; a plain bulk copy would read output not yet
// written.
TEST(qzLz, DistanceOneRepeatsTheLastByte) {
    const Bytes block = Builder().BlockHeader(9, 1).Text("A").Token(1, 4, 0).End().b;
    bool ok = false;
    EXPECT_EQ(DecodeBlock(block, &ok), Bytes(9, 'A'));
    EXPECT_TRUE(ok);
}

TEST(qzLz, LiteralOnlyTokenContinues) {
    // {0, 0, 3} copies three literals; the match after it shows decoding went on.
    const Bytes block =
        Builder().BlockHeader(9, 1).Text("x").Token(0, 0, 3).Text("abc").Token(3, 1, 0).End().b;
    bool ok = false;
    const Bytes out = DecodeBlock(block, &ok);
    EXPECT_TRUE(ok);
    // The match copies 5 bytes from 3 back: "abc", then the first two bytes it has just written,
    // which turns "xabc" into nine characters.
    EXPECT_EQ(std::string(out.begin(), out.end()), "xabcabcab");
}

TEST(qzLz, MatchesCopyEveryDistanceAndLength) {
    // Overlapping and plain matches, with room after them (fast copies) and at the very end of the
    // block (exact copies).
    for (uint32_t distance = 1; distance <= 70; ++distance) {
        // 5 is code 1 and 259 is code 255, the largest the byte holds. 17, 33 and 65 lie one past
        // a power of two, where a copy in wide steps has a single byte left over.
        for (uint32_t length : {5u, 17u, 33u, 64u, 65u, 259u}) {
            for (size_t tailSize : {size_t{0}, size_t{600}}) {
                const Bytes head = Random(distance, distance), tail = Random(tailSize, length);
                Builder b;
                // The first run is exactly `distance` bytes long, so the match starts at the very
                // first output byte, the farthest back it may legally reach.
                b.BlockHeader(static_cast<uint32_t>(distance + length + tailSize), distance)
                    .Append(head)
                    .Token(distance, length - 4, 0);
                // A token carries at most 255 literals, so the 600 tail bytes are split into 255 +
                // 255 + 90. With no tail the loop adds nothing and the match ends the output.
                for (size_t at = 0; at < tailSize; at += 255) {
                    const size_t n = std::min<size_t>(255, tailSize - at);
                    b.Token(0, 0, static_cast<uint32_t>(n))
                        .Append(Bytes(tail.begin() + at, tail.begin() + at + n));
                }
                Bytes expected = head;
                // The reference result is built byte by byte so that it may read what it has just
                // added: "ab" with distance 2 and length 5 gains "ababa".
                for (size_t i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
                expected.insert(expected.end(), tail.begin(), tail.end());
                bool ok = false;
                ASSERT_EQ(DecodeBlock(b.End().b, &ok), expected)
                    << distance << " " << length << " " << tailSize;
                ASSERT_TRUE(ok);
            }
        }
    }
}

// The chunks differ in size, so their output offsets have to be running sums, 0, 100 and 300, and
// cannot be computed as multiples of one chunk size.
TEST(qzLz, StreamChunksLandAtTheirOffsets) {
    const Bytes data = Text(350);
    const Bytes a = LzCompressBlock(data.data(), 100);
    const Bytes b = LzCompressBlock(data.data() + 100, 200);
    const Bytes c = LzCompressBlock(data.data() + 300, 50);
    // The first block starts right after the 16-byte header and three 4-byte offsets, at 28. Each
    // further offset adds the compressed sizes before it, not the decoded ones.
    const uint32_t first = 16 + 3 * 4;
    const Bytes stream = Builder()
                             .StreamHeader(350, 3)
                             .U32(first)
                             .U32(first + a.size())
                             .U32(first + a.size() + b.size())
                             .Append(a)
                             .Append(b)
                             .Append(c)
                             .b;
    std::vector<qzLzChunk> chunks;
    uint32_t total = 0;
    ASSERT_TRUE(ParseLzSource(stream.data(), stream.size(), &chunks, &total));
    EXPECT_EQ(total, 350u);
    ASSERT_EQ(chunks.size(), 3u);
    const uint32_t offsets[] = {0, 100, 300}, sizes[] = {100, 200, 50};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(chunks[i].outOffset, offsets[i]);
        EXPECT_EQ(chunks[i].outSize, sizes[i]);
    }
    Bytes out;
    ASSERT_TRUE(DecodeSource(stream, &out));
    EXPECT_EQ(out, data);
}

// A bare block is accepted where a stream is expected. It becomes one chunk at output offset 0
// whose pointer is the source itself, with nothing copied.
TEST(qzLz, SingleBlockIsAStreamOfOneChunk) {
    const Bytes data = Text(1000);
    const Bytes block = LzCompressBlock(data.data(), data.size());
    std::vector<qzLzChunk> chunks;
    uint32_t total = 0;
    ASSERT_TRUE(ParseLzSource(block.data(), block.size(), &chunks, &total));
    EXPECT_EQ(total, 1000u);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].block, block.data());
    EXPECT_EQ(chunks[0].outOffset, 0u);
}

struct RoundTrip {
    const char* name;
    Bytes data;
    // When false, the size is simply not checked; the output may be smaller or larger.
    bool compresses; // output must be smaller than the input
};

TEST(qzLzWriter, RoundTrips) {
    // Several sizes straddle a limit of the format: 256 literals fit in the first run while a
    // 257th needs a token, and a distance of 65535 fits in 16 bits while 65536 does not.
    const RoundTrip cases[] = {
        {"one byte", Bytes{42}, false},
        {"four bytes", Bytes{1, 2, 3, 4}, false},
        {"exactly 256", Random(256, 2), false},
        {"257", Random(257, 3), false},
        {"random", Random(5000, 4), false},
        {"zeros", Bytes(100000, 0), true},
        {"runs", Runs(70000), true},
        {"period 20", Periodic(20, 3000), true},
        // Matches 16 back reaching the very end, with other candidates behind them.
        {"repeat 16 back at the end", Bytes{3,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0x47, 0,    0, 0, 0,
                                            0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0x47, 0, 0},
         false},
        {"text", Text(40000), true},
        {"repeat at 65535", RepeatAt(65535, 600), false},
        {"repeat at 65536", RepeatAt(65536, 600), false},
        {"random 200k", Random(200000, 5), false},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes data(c.data); // exact size, so that reading past the end is caught
        // The shortest match changes which repeats the writer uses, and so the block's size, but
        // never what the block decodes to.
        for (size_t minMatch : {size_t{5}, size_t{8}}) {
            const Bytes block = qzLzWriter(48, minMatch).CompressBlock(data.data(), data.size());
            bool ok = false;
            EXPECT_EQ(DecodeBlock(block, &ok), data) << minMatch;
            EXPECT_TRUE(ok);
            if (c.compresses) {
                // Asks for a saving of more than a tenth: the 3000 bytes of "period 20" must end
                // up below 2700.
                EXPECT_LT(block.size(), data.size() * 9 / 10);
            }
        }
        // For the 200000-byte case these sizes give 200 chunks and 4 chunks, the last of the four
        // holding 3392 bytes. Inputs no longer than the chunk size cover the case of a single
        // chunk.
        for (size_t chunkSize : {size_t{1000}, size_t{65536}}) {
            const Bytes stream = LzCompressStream(data.data(), data.size(), chunkSize);
            Bytes out;
            EXPECT_TRUE(DecodeSource(stream, &out));
            EXPECT_EQ(out, data);
        }
    }
}

// With a minimum of 5, one repeated 6-byte word can become a 4-byte token. With 8, a match has to
// run across a word boundary, so most words stay literals and the block grows.
TEST(qzLzWriter, ShortestMatchIsASetting) {
    // Random 6-byte words: most repeats are only a word long.
    const Bytes vocabulary = Random(6 * 40, 9);
    Bytes data;
    uint32_t seed = 5;
    while (data.size() < 30000) {
        seed = seed * 214013u + 2531011u;
        const size_t word = (seed >> 16) % 40;
        data.insert(data.end(), vocabulary.begin() + 6 * word, vocabulary.begin() + 6 * word + 6);
    }
    const Bytes five = qzLzWriter(48, 5).CompressBlock(data.data(), data.size());
    const Bytes eight = qzLzWriter(48, 8).CompressBlock(data.data(), data.size());
    EXPECT_LT(five.size(), eight.size());
    bool ok = false;
    EXPECT_EQ(DecodeBlock(five, &ok), data);
    EXPECT_TRUE(ok);
}

TEST(qzLzWriter, FindsMatchesAtTheLargestDistanceOnly) {
    // A repeat 65535 back is found; one 65536 back cannot be encoded and stays literal.
    const size_t repeat = 600;
    const Bytes near = RepeatAt(65535, repeat), far = RepeatAt(65536, repeat);
    const Bytes nearBlock = LzCompressBlock(near.data(), near.size());
    const Bytes farBlock = LzCompressBlock(far.data(), far.size());
    // Random bytes offer next to no matches, so the header and the tokens that carry literals make
    // the block larger than its input.
    EXPECT_GT(farBlock.size(), far.size());
    // The 600 repeated bytes fit in three matches, 259 + 259 + 82, or 12 bytes of tokens.
    // Requiring only half of them to be saved leaves room for the writer to choose differently.
    EXPECT_LT(nearBlock.size() + repeat / 2, farBlock.size());
}

TEST(qzLzWriter, WritesHeaderFields) {
    const Bytes data = Text(3000);
    const Bytes block = LzCompressBlock(data.data(), data.size());
    ASSERT_GE(block.size(), kLzBlockHeaderSize);
    EXPECT_EQ(std::string(block.begin(), block.begin() + 4), "QZLZ");
    // Puts the value together by shifts, so the check does not depend on the byte order of the
    // host.
    const auto u32 = [](const Bytes& b, size_t at) {
        return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
               uint32_t{b[at + 3]} << 24;
    };
    EXPECT_EQ(u32(block, 4), block.size());
    EXPECT_EQ(u32(block, 8), 3000u);
    const Bytes stream = LzCompressStream(data.data(), data.size(), 1024);
    EXPECT_EQ(std::string(stream.begin(), stream.begin() + 4), "ZLZQ");
    EXPECT_EQ(u32(stream, 4), stream.size());
    EXPECT_EQ(u32(stream, 8), 3000u);
    // 3000 bytes in chunks of 1024 make 1024 + 1024 + 952.
    EXPECT_EQ(u32(stream, 12), 3u);
}

// A chunk size of 0 counts as nothing to write as well, even with a byte of input, since such
// chunks would never use it up.
TEST(qzLzWriter, EmptyInputWritesNothing) {
    const uint8_t byte = 0;
    EXPECT_TRUE(LzCompressBlock(&byte, 0).empty());
    EXPECT_TRUE(LzCompressStream(&byte, 0, 100).empty());
    EXPECT_TRUE(LzCompressStream(&byte, 1, 0).empty());
}

// Every proper prefix of a block is broken; reading it stays inside the exact-size copy.
TEST(qzLz, EveryTruncatedBlockFails) {
    const Bytes data = Text(2000);
    const Bytes block = LzCompressBlock(data.data(), data.size());
    // The output has its full size throughout, so a failure can only come from the missing input.
    Bytes out(data.size());
    // Runs from the empty prefix to one that lacks just the last byte. That one must fail too,
    // even if all the text has been decoded by then.
    for (size_t n = 0; n < block.size(); ++n) {
        const Bytes prefix(block.begin(), block.begin() + n);
        EXPECT_FALSE(DecompressBlock(prefix.data(), prefix.size(), out.data(), out.size())) << n;
    }
}

struct BrokenCase {
    const char* name;
    Bytes source;
};

TEST(qzLz, BrokenSourcesFailWithALogLine) {
    // The temporary text lives until the end of this full expression, so its pointer is valid
    // during the call.
    const Bytes good = LzCompressBlock(Text(500).data(), 500);
    // A valid block of 16 + 2 + 4 = 22 bytes that decodes to 2, so most stream cases below are
    // wrong only in their header or table.
    const Bytes tiny = Builder().BlockHeader(2, 2).Text("ab").End().b;
    const uint32_t tableEnd = 16 + 4;
    // Sizes are picked so that one check is hit at a time. In "literal count past the end" the
    // output would fit, 1 + 9 = 10, but only three literals follow. "match overflows" needs 1 + 5
    // = 6 bytes where 5 are declared. The offset 8 lies before the table's end at 20. In "chunk
    // sizes wrap around" two sizes of 0x80000000 add up to 2^32, which is 0 in 32 bits and equals
    // the declared total, so a 32-bit sum alone would accept it.
    const BrokenCase cases[] = {
        {"empty", {}},
        {"truncated header", Bytes(good.begin(), good.begin() + 10)},
        {"wrong magic", Builder().Text("QZLX").Append(Bytes(good.begin() + 4, good.end())).b},
        {"declared size 0", Builder().BlockHeader(0, 1).Text("a").End().b},
        {"first run past the end", Builder().BlockHeader(256, 0).Append(Bytes(100, 'a')).b},
        {"first run overflows", Builder().BlockHeader(2, 3).Text("abc").End().b},
        {"truncated token", Builder().BlockHeader(1, 1).Text("a").U16(0).b},
        {"no end token", Builder().BlockHeader(1, 1).Text("a").b},
        {"literal count past the end", Builder().BlockHeader(10, 1).Text("a").Token(0, 0, 9).Text("bcd").b},
        {"match distance 0", Builder().BlockHeader(6, 1).Text("a").Token(0, 1, 0).End().b},
        {"distance past the start", Builder().BlockHeader(7, 2).Text("ab").Token(3, 1, 0).End().b},
        {"distance past the start with room after it", Builder()
                                                           .BlockHeader(607, 2)
                                                           .Text("ab")
                                                           .Token(3, 1, 255)
                                                           .Append(Bytes(255, 'c'))
                                                           .Token(0, 0, 255)
                                                           .Append(Bytes(255, 'd'))
                                                           .Token(0, 0, 90)
                                                           .Append(Bytes(90, 'e'))
                                                           .End()
                                                           .b},
        {"match overflows", Builder().BlockHeader(5, 1).Text("a").Token(1, 1, 0).End().b},
        {"literals overflow", Builder().BlockHeader(3, 1).Text("a").Token(0, 0, 3).Text("bcd").End().b},
        {"ends before its size", Builder().BlockHeader(10, 2).Text("ab").End().b},
        {"stream header truncated", Builder().Text("ZLZQ").U32(0).U32(2).b},
        {"stream without chunks", Builder().StreamHeader(0, 0).b},
        {"chunk table past the end", Builder().StreamHeader(2, 1000).U32(tableEnd).Append(tiny).b},
        {"chunk offset past the end", Builder().StreamHeader(2, 1).U32(tableEnd + 4096).Append(tiny).b},
        {"chunk offset inside the table", Builder().StreamHeader(2, 1).U32(8).Append(tiny).b},
        {"chunk header truncated",
         Builder().StreamHeader(2, 1).U32(tableEnd).Append(Bytes(tiny.begin(), tiny.begin() + 9)).b},
        {"chunk sizes short of the total", Builder().StreamHeader(3, 1).U32(tableEnd).Append(tiny).b},
        {"chunk sizes past the total", Builder().StreamHeader(1, 1).U32(tableEnd).Append(tiny).b},
        {"chunk sizes wrap around", Builder()
                                        .StreamHeader(0, 2)
                                        .U32(24)
                                        .U32(24 + 21)
                                        .BlockHeader(0x80000000u, 1)
                                        .Text("a")
                                        .End()
                                        .BlockHeader(0x80000000u, 1)
                                        .Text("a")
                                        .End()
                                        .b},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // An exact-size copy, so that any read past the end is caught.
        const Bytes source(c.source);
        Bytes out;
        EXPECT_FALSE(DecodeSource(source, &out));
        EXPECT_FALSE(log.Lines().empty());
    }
}

// The bound follows from the format: a 4-byte token yields at most 259 bytes by its match. Here 16
// + 1 + 4 + 4 = 25 bytes give 1 + 259 = 260, which must still be accepted.
TEST(qzLz, DeclaredSizeIsBoundedByWhatTheBlockBytesCanDecodeTo) {
    // One literal, one longest match, the end token: 25 bytes decoding to 260, as far as they can go.
    const Bytes longest = Builder().BlockHeader(260, 1).Text("a").Token(1, 255, 0).End().b;
    bool ok = false;
    EXPECT_EQ(DecodeBlock(longest, &ok), Bytes(260, 'a'));
    EXPECT_TRUE(ok);

    // The same bytes claiming 4 GiB: refused before anyone sizes a buffer from the header.
    Bytes claim = longest;
    // Bytes 8 to 11 hold the decoded size, which becomes 4294967295.
    for (size_t i = 8; i < 12; ++i) claim[i] = 0xFF;
    LogCapture log;
    // Starts at 1 so that the check below proves a refusal resets it to 0; `total` is preset for
    // the same reason.
    uint32_t size = 1;
    EXPECT_FALSE(LzBlockSize(claim.data(), claim.size(), &size));
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(log.Contains("LzBlockSize: declared size 4294967295"));
    std::vector<qzLzChunk> chunks;
    uint32_t total = 1;
    EXPECT_FALSE(ParseLzSource(claim.data(), claim.size(), &chunks, &total));
    EXPECT_EQ(total, 0u);
}

TEST(qzLz, OutputSmallerThanTheDeclaredSizeIsRefused) {
    const Bytes data = Text(100);
    const Bytes block = LzCompressBlock(data.data(), data.size());
    LogCapture log;
    // One byte too small for the 100 declared. The filler has to survive, which shows that the
    // refusal comes before any output is written.
    Bytes out(99, 0xEE);
    EXPECT_FALSE(DecompressBlock(block.data(), block.size(), out.data(), out.size()));
    EXPECT_EQ(out, Bytes(99, 0xEE));
    EXPECT_FALSE(log.Lines().empty());
}

} // namespace
