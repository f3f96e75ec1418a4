// A controls file in memory: N, N pad buttons, N keys, two trailing words.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

inline std::vector<uint8_t> ControlsFile(const std::vector<uint32_t>& buttons,
                                         const std::vector<uint8_t>& keys, uint32_t wordA = 0,
                                         uint32_t wordB = 0) {
    std::vector<uint8_t> bytes;
    auto put32 = [&](uint32_t v) {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        bytes.insert(bytes.end(), b, b + 4);
    };
    put32(static_cast<uint32_t>(buttons.size()));
    for (uint32_t b : buttons) put32(b);
    bytes.insert(bytes.end(), keys.begin(), keys.end());
    put32(wordA);
    put32(wordB);
    return bytes;
}
