// Loaded bytes as the engine holds them: an 8-byte aligned buffer of the blob's size rounded up to
// whole words, and the little-endian field helpers the file tests edit bytes with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qzTest {

struct AlignedBlob {
    explicit AlignedBlob(const std::vector<uint8_t>& bytes)
        : words(std::max<size_t>(1, (bytes.size() + 7) / 8)), size(bytes.size()) {
        if (size) memcpy(words.data(), bytes.data(), size);
    }
    uint8_t* data() { return reinterpret_cast<uint8_t*>(words.data()); }
    uint8_t* at(size_t offset) { return data() + offset; }
    std::vector<uint8_t> Bytes() { return std::vector<uint8_t>(data(), data() + size); }
    uint32_t U32(size_t offset) {
        uint32_t v;
        memcpy(&v, at(offset), 4);
        return v;
    }
    std::vector<uint64_t> words;
    size_t size;
};

inline void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

inline void PutU64(std::vector<uint8_t>& bytes, size_t at, uint64_t value) {
    for (size_t i = 0; i < 8; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

inline uint32_t GetU32(const uint8_t* p) {
    uint32_t value;
    memcpy(&value, p, 4);
    return value;
}

inline uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at) {
    return GetU32(bytes.data() + at);
}

} // namespace qzTest
