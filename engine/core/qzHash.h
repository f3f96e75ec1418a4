// Name hashes of the engine. HashString keys resources, class ids, properties and states; Lookup2Hash
// keys localized text and checks save data; IntegerHash keys the 2D layer's caches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qzHashDetail {

constexpr uint32_t Rot(uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

// lookup3's mix and final rounds.
// clang-format off
constexpr void Mix3(uint32_t& a, uint32_t& b, uint32_t& c) {
    a -= c; a ^= Rot(c, 4); c += b;
    b -= a; b ^= Rot(a, 6); a += c;
    c -= b; c ^= Rot(b, 8); b += a;
    a -= c; a ^= Rot(c, 16); c += b;
    b -= a; b ^= Rot(a, 19); a += c;
    c -= b; c ^= Rot(b, 4); b += a;
}

constexpr void Final3(uint32_t& a, uint32_t& b, uint32_t& c) {
    c ^= b; c -= Rot(b, 14);
    a ^= c; a -= Rot(c, 11);
    b ^= a; b -= Rot(a, 25);
    c ^= b; c -= Rot(b, 16);
    a ^= c; a -= Rot(c, 4);
    b ^= a; b -= Rot(a, 14);
    c ^= b; c -= Rot(b, 24);
}
// clang-format on

constexpr uint8_t LowerAscii(uint8_t ch) {
    return (ch >= 'A' && ch <= 'Z') ? static_cast<uint8_t>(ch + ('a' - 'A')) : ch;
}

// lookup3's hashlittle2, reading the key one byte at a time: on a little-endian machine this gives the
// same words as the aligned reads, and it stays usable at compile time. c and b carry the two seeds in
// and the two results out.
template <bool NoCase, typename Byte>
constexpr void HashLittle2(const Byte* key, size_t length, uint32_t& pc, uint32_t& pb) {
    auto at = [key](size_t i) -> uint32_t {
        const uint8_t ch = static_cast<uint8_t>(key[i]);
        return NoCase ? LowerAscii(ch) : ch;
    };
    auto word = [&at](size_t i) -> uint32_t {
        return at(i) | at(i + 1) << 8 | at(i + 2) << 16 | at(i + 3) << 24;
    };

    uint32_t a = 0xDEADBEEFu + static_cast<uint32_t>(length) + pc;
    uint32_t b = a;
    uint32_t c = a + pb;
    size_t pos = 0;
    while (length > 12) {
        a += word(pos);
        b += word(pos + 4);
        c += word(pos + 8);
        Mix3(a, b, c);
        length -= 12;
        pos += 12;
    }
    if (length != 0) {
        for (size_t j = 0; j < length; ++j) {
            const uint32_t v = at(pos + j) << (8 * (j & 3));
            if (j < 4)
                a += v;
            else if (j < 8)
                b += v;
            else
                c += v;
        }
        Final3(a, b, c);
    }
    pc = c;
    pb = b;
}

} // namespace qzHashDetail

// Initial value of the engine's name hash.
constexpr uint32_t kHashStringSeed = 123456789u;

// lookup3 hashlittle of the bytes with the engine's initial value.
uint32_t HashString(const void* bytes, size_t length);
// The same over the bytes with ASCII capitals lowered.
uint32_t HashStringNoCase(const void* bytes, size_t length);
// lookup3 hashlittle2: *primary and *secondary are the two seeds; on return *primary holds c and
// *secondary holds b.
void HashString2(const void* bytes, size_t length, uint32_t* primary, uint32_t* secondary);

// Compile-time forms, for class ids and state names written in the code.
constexpr uint32_t HashStringConst(std::string_view text) {
    uint32_t c = kHashStringSeed, b = 0;
    qzHashDetail::HashLittle2<false>(text.data(), text.size(), c, b);
    return c;
}
constexpr uint32_t HashStringNoCaseConst(std::string_view text) {
    uint32_t c = kHashStringSeed, b = 0;
    qzHashDetail::HashLittle2<true>(text.data(), text.size(), c, b);
    return c;
}

// The 1996 lookup2 hash(k, length, initval).
uint32_t Lookup2Hash(const void* bytes, size_t length, uint32_t initval = 0);

// lookup2 of the four little-endian bytes of v with initial value 0.
uint32_t IntegerHash(uint32_t v);
