/*
 * Compares qzRemainder with the built-in % operator over many pairs of numbers. One object is
 * built per divisor and then asked for the remainder of each numerator in turn.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/qzRemainder.h"

namespace {

TEST(qzRemainderTest, MatchesTheDivisionForEveryKindOfDivisor) {
    // Covers 1, powers of two, odd and even divisors between them, and the top of the 32-bit
    // range. Zero is left out because n % 0 is undefined.
    const uint32_t divisors[] = {1,        2,           3,           7,           12,
                                 16,       24,          255,         65025,       65536,
                                 1000003u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (uint32_t d : divisors) {
        const qzRemainder remainder(d);
        EXPECT_EQ(remainder.Divisor(), d);
        // Remainders change at multiples of the divisor, so these sit on and beside them. For
        // large divisors the sums wrap: with d = 0xFFFFFFFF, d + 1 is 0. That does no harm, as the
        // expected value comes from the wrapped number.
        std::vector<uint32_t> numerators = {0u,          1u,          d - 1,       d,
                                            d + 1,       2 * d - 1,   2 * d,       3 * d + 2,
                                            0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
        // A spread of values between, from a fixed generator.
        uint32_t x = 0x9E3779B9u;
        for (int i = 0; i < 2000; ++i) {
            x = x * 1664525u + 1013904223u;
            numerators.push_back(x);
            // Shifts of 0 to 30 bits bring in small numerators too, which the raw values would
            // seldom give.
            numerators.push_back(x >> (i % 31));
        }
        for (uint32_t n : numerators) EXPECT_EQ(remainder.Of(n), n % d) << n << " mod " << d;
    }
}

} // namespace
