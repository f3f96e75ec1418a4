/*
 * Turns bytes into 32-bit keys with two separate hashes. The HashString functions run the header's
 * HashLittle2 with the same seeds as the compile-time forms, so both give the same key for the
 * same text. Lookup2Hash has its own loop and mix, and IntegerHash goes through it.
 */
#include "engine/core/qzHash.h"

namespace {

// lookup2's mix.
// clang-format off
inline void Mix2(uint32_t& a, uint32_t& b, uint32_t& c) {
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

inline uint32_t ReadLe32(const uint8_t* p) {
    // Built byte by byte, so the result depends neither on the machine's byte order nor on the
    // alignment of p.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

uint32_t HashString(const void* bytes, size_t length) {
    uint32_t c = kHashStringSeed, b = 0;
    qzHashDetail::HashLittle2<false>(static_cast<const uint8_t*>(bytes), length, c, b);
    return c;
}

uint32_t HashStringNoCase(const void* bytes, size_t length) {
    uint32_t c = kHashStringSeed, b = 0;
    qzHashDetail::HashLittle2<true>(static_cast<const uint8_t*>(bytes), length, c, b);
    return c;
}

void HashString2(const void* bytes, size_t length, uint32_t* primary, uint32_t* secondary) {
    qzHashDetail::HashLittle2<false>(static_cast<const uint8_t*>(bytes), length, *primary, *secondary);
}

uint32_t Lookup2Hash(const void* bytes, size_t length, uint32_t initval) {
    const uint8_t* k = static_cast<const uint8_t*>(bytes);
    uint32_t a = 0x9E3779B9u; // the golden ratio, an arbitrary value
    uint32_t b = a;
    uint32_t c = initval;
    size_t len = length;
    while (len >= 12) {
        a += ReadLe32(k);
        b += ReadLe32(k + 4);
        c += ReadLe32(k + 8);
        Mix2(a, b, c);
        k += 12;
        len -= 12;
    }
    // The low byte of c is reserved for the length; the tail fills the bytes above it.
    c += static_cast<uint32_t>(length);
    // With 23 bytes, one block of 12 is mixed and 11 remain: four go to a, four to b, and the last
    // three to c at shifts 8, 16 and 24.
    for (size_t j = 0; j < len; ++j) {
        const uint32_t v = static_cast<uint32_t>(k[j]);
        if (j < 4)
            a += v << (8 * j);
        else if (j < 8)
            b += v << (8 * (j - 4));
        else
            c += v << (8 * (j - 7));
    }
    Mix2(a, b, c);
    return c;
}

uint32_t IntegerHash(uint32_t v) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    // Four bytes fill no block, so v is added whole to a, c becomes 4 and a single mix follows.
    return Lookup2Hash(bytes, sizeof(bytes));
}
