// x % d for one divisor and many x, by two multiplications instead of a division: the divisor's
// 64-bit reciprocal rounded up gives the exact remainder of every 32-bit x for any divisor above 0.
#pragma once

#include <cstdint>

class qzRemainder {
public:
    explicit qzRemainder(uint32_t divisor) : m_divisor(divisor), m_reciprocal(~uint64_t(0) / divisor + 1) {}

    uint32_t Of(uint32_t x) const {
        // The fraction x / d in 64 bits, scaled back up by d: its integer part is the remainder.
        const uint64_t fraction = m_reciprocal * x;
        return uint32_t((static_cast<unsigned __int128>(fraction) * m_divisor) >> 64);
    }
    uint32_t Divisor() const { return m_divisor; }

private:
    uint32_t m_divisor;
    uint64_t m_reciprocal;
};
