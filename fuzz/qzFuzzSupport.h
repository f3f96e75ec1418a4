// What the fuzz targets share: their checks abort, so the fuzzer reports the input, and a copy of the
// input in 8-byte words, since the readers expect aligned blobs.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qzFuzz {

inline void Require(bool condition) {
    if (!condition) abort();
}

struct Buffer {
    Buffer(const uint8_t* data, size_t size) : words(size / 8 + 1), size(size) {
        if (size) memcpy(words.data(), data, size);
    }
    uint8_t* data() { return reinterpret_cast<uint8_t*>(words.data()); }
    std::vector<uint64_t> words;
    size_t size;
};

// True when bytes at p lie wholly inside the buffer.
inline bool Inside(Buffer& b, const void* p, size_t bytes) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(p), start = reinterpret_cast<uintptr_t>(b.data());
    return at >= start && at - start <= b.size && bytes <= b.size - (at - start);
}

// True when text starts inside [start, start + size) and ends there.
inline bool InsideText(const uint8_t* start, size_t size, const char* text) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(text), begin = reinterpret_cast<uintptr_t>(start);
    if (at < begin || at - begin >= size) return false;
    return memchr(text, 0, size - (at - begin)) != nullptr;
}

} // namespace qzFuzz
