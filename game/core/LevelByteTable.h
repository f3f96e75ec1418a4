// The level's bytes: three banks of 256 entries that doors, switches and scripts share while the
// level is loaded; all zero at load.
#pragma once

#include <array>
#include <cstdint>

class LevelByteTable {
public:
    static constexpr uint32_t kBanks = 3;
    static constexpr uint32_t kEntries = 256;

    // 0 outside the table.
    uint8_t Get(uint32_t bank, uint32_t index) const {
        return bank < kBanks && index < kEntries ? m_bytes[bank * kEntries + index] : 0;
    }
    // False (nothing written) outside the table.
    bool Set(uint32_t bank, uint32_t index, uint8_t value) {
        if (bank >= kBanks || index >= kEntries) return false;
        m_bytes[bank * kEntries + index] = value;
        return true;
    }
    void Clear() { m_bytes.fill(0); }

private:
    std::array<uint8_t, kBanks * kEntries> m_bytes{};
};
