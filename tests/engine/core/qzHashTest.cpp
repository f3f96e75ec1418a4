/*
 * Checks the string and integer hashes against references. HashString2 is compared with published
 * lookup3 results, and HashString, its case-folding form and the compile-time forms are then tied
 * to it or to each other. Lookup2Hash and IntegerHash are compared with ReferenceLookup2, a
 * separate implementation that has to stay independent of the engine's code for the comparison to
 * mean anything.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/qzHash.h"

namespace {

const char kFourScore[] = "Four score and seven years ago";

// Published test values of lookup3's hashlittle2 (seeds c and b in, c and b out).
TEST(qzHash, HashString2MatchesPublishedLookup3Values) {
    struct Case {
        const char* text;
        uint32_t c, b, outC, outB;
    };
    // For an empty text the results are plain sums modulo 2^32: with 0xDEADBEEF as seed b, c
    // becomes 0xDEADBEEF + 0xDEADBEEF = 0xBD5B7DDE, while b stays at the initial value.
    const Case cases[] = {
        {"", 0, 0, 0xDEADBEEFu, 0xDEADBEEFu},
        {"", 0, 0xDEADBEEFu, 0xBD5B7DDEu, 0xDEADBEEFu},
        {"", 0xDEADBEEFu, 0xDEADBEEFu, 0x9C093CCDu, 0xBD5B7DDEu},
        {kFourScore, 0, 0, 0x17770551u, 0xCE7226E6u},
        {kFourScore, 0, 1, 0xE3607CAEu, 0xBD371DE4u},
        {kFourScore, 1, 0, 0xCD628161u, 0x6CBEA4B3u},
    };
    for (const Case& k : cases) {
        // Both variables go in as seeds and are overwritten with the results, so each case starts
        // from fresh copies.
        uint32_t primary = k.c, secondary = k.b;
        HashString2(k.text, std::strlen(k.text), &primary, &secondary);
        EXPECT_EQ(primary, k.outC) << k.text << " " << k.c << " " << k.b;
        EXPECT_EQ(secondary, k.outB) << k.text << " " << k.c << " " << k.b;
    }
}

TEST(qzHash, HashStringUsesTheEngineSeed) {
    // Nothing is mixed for an empty key: the result is the initial value itself.
    EXPECT_EQ(HashString("", 0), 0xDEADBEEFu + 123456789u);
    EXPECT_EQ(HashString(nullptr, 0), 0xDEADBEEFu + 123456789u);
    // HashString must equal HashString2 with this number as first seed and 0 as second, taking the
    // first result.
    uint32_t primary = 123456789u, secondary = 0;
    HashString2(kFourScore, 30, &primary, &secondary);
    EXPECT_EQ(HashString(kFourScore, 30), primary);
    // This is the zero-seed result from the table above, so the comparison shows that the seed has
    // an effect.
    EXPECT_NE(HashString(kFourScore, 30), 0x17770551u);
}

TEST(qzHash, NoCaseEqualsHashOfLowerCase) {
    const std::string mixed = "Autoload:Default_Controls.ACTS";
    const std::string lower = "autoload:default_controls.acts";
    EXPECT_EQ(HashStringNoCase(mixed.data(), mixed.size()), HashString(lower.data(), lower.size()));
    // The case-sensitive form must still tell the two spellings apart.
    EXPECT_NE(HashString(mixed.data(), mixed.size()), HashString(lower.data(), lower.size()));
    // Bytes outside ASCII are left as they are.
    const char high[] = "\xC4\xD6x";
    EXPECT_EQ(HashStringNoCase(high, 3), HashString(high, 3));
}

TEST(qzHash, CompileTimeFormsMatch) {
    // The compiler evaluates these two, so a mismatch stops the build instead of failing the test.
    static_assert(HashStringConst("") == 0xDEADBEEFu + 123456789u);
    static_assert(HashStringConst("qzobject") == HashStringNoCaseConst("qzObject"));
    // Lengths 1, 12 and 13 lie around the hash's 12-byte block. The bytes 0xFF and 0x80 would
    // expose a char that is sign-extended instead of read as an unsigned byte.
    const std::string texts[] = {"a", "twelve chars", "thirteen char",
                                 "\xFF\x80 high bytes and a longer tail"};
    for (const std::string& t : texts) {
        EXPECT_EQ(HashStringConst(t), HashString(t.data(), t.size())) << t;
        EXPECT_EQ(HashStringNoCaseConst(t), HashStringNoCase(t.data(), t.size())) << t;
    }
}

// lookup2 written as in its original form (fall-through switch), to check the loop form against.
// clang-format off
void RefMix(uint32_t& a, uint32_t& b, uint32_t& c) {
    a -= b; a -= c; a ^= (c >> 13);
    b -= c; b -= a; b ^= (a << 8);
    c -= a; c -= b; c ^= (b >> 13);
    a -= b; a -= c; a ^= (c >> 12);
    b -= c; b -= a; b ^= (a << 16);
    c -= a; c -= b; c ^= (b >> 5);
    a -= b; a -= c; a ^= (c >> 3);
    b -= c; b -= a; b ^= (a << 10);
    c -= a; c -= b; c ^= (b >> 15);
}
// clang-format on

uint32_t ReferenceLookup2(const uint8_t* k, uint32_t length, uint32_t initval) {
    uint32_t a = 0x9e3779b9, b = 0x9e3779b9, c = initval, len = length;
    while (len >= 12) {
        a += k[0] + (uint32_t(k[1]) << 8) + (uint32_t(k[2]) << 16) + (uint32_t(k[3]) << 24);
        b += k[4] + (uint32_t(k[5]) << 8) + (uint32_t(k[6]) << 16) + (uint32_t(k[7]) << 24);
        c += k[8] + (uint32_t(k[9]) << 8) + (uint32_t(k[10]) << 16) + (uint32_t(k[11]) << 24);
        RefMix(a, b, c);
        k += 12;
        len -= 12;
    }
    // The full length goes into c, and the tail bytes for c start at bit 8 to leave the lowest
    // byte to the length. With 11 bytes left, k[8], k[9] and k[10] are added at bits 8, 16 and 24.
    c += length;
    // Enters at the number of bytes left and falls through to 1: with 5 left, k[4] goes into b and
    // k[3] down to k[0] into a. With 0 left nothing is added.
    switch (len) {
    case 11:
        c += uint32_t(k[10]) << 24;
        [[fallthrough]];
    case 10:
        c += uint32_t(k[9]) << 16;
        [[fallthrough]];
    case 9:
        c += uint32_t(k[8]) << 8;
        [[fallthrough]];
    case 8:
        b += uint32_t(k[7]) << 24;
        [[fallthrough]];
    case 7:
        b += uint32_t(k[6]) << 16;
        [[fallthrough]];
    case 6:
        b += uint32_t(k[5]) << 8;
        [[fallthrough]];
    case 5:
        b += k[4];
        [[fallthrough]];
    case 4:
        a += uint32_t(k[3]) << 24;
        [[fallthrough]];
    case 3:
        a += uint32_t(k[2]) << 16;
        [[fallthrough]];
    case 2:
        a += uint32_t(k[1]) << 8;
        [[fallthrough]];
    case 1:
        a += k[0];
    }
    RefMix(a, b, c);
    return c;
}

TEST(qzHash, Lookup2MatchesTheOriginalFormForEveryTailLength) {
    std::vector<uint8_t> bytes(40);
    // The cast wraps at 256, giving 200, 237, then 274 - 256 = 18, so high and low byte values are
    // mixed.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 200);
    // Lengths 0 to 40 cover the tails of 0 to 11 bytes after zero, one and two full rounds, and go
    // on into three.
    for (uint32_t length = 0; length <= bytes.size(); ++length) {
        for (uint32_t initval : {0u, 0x12345678u}) {
            EXPECT_EQ(Lookup2Hash(bytes.data(), length, initval),
                      ReferenceLookup2(bytes.data(), length, initval))
                << length << " " << initval;
        }
    }
    EXPECT_EQ(Lookup2Hash("English", 7), ReferenceLookup2(reinterpret_cast<const uint8_t*>("English"), 7, 0));
    // The save block's checksum covers 532 bytes: 44 rounds and a 4-byte tail.
    const std::vector<uint8_t> zeros(532, 0);
    EXPECT_EQ(Lookup2Hash(zeros.data(), zeros.size()), ReferenceLookup2(zeros.data(), 532, 0));
}

TEST(qzHash, IntegerHashIsLookup2OfTheLittleEndianBytes) {
    for (uint32_t v : {0u, 1u, 0x80000000u, 0xDEADBEEFu}) {
        // Built with shifts, so the reference gets the same four bytes whatever the byte order of
        // the host.
        const uint8_t le[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        EXPECT_EQ(IntegerHash(v), ReferenceLookup2(le, 4, 0)) << v;
    }
    // The two numbers are each other's bytes reversed, 1, 0, 0, 0 against 0, 0, 0, 1, so a hash
    // that ignored byte positions would fail here.
    EXPECT_NE(IntegerHash(1), IntegerHash(0x01000000u));
}

} // namespace
