// What the relocating fuzz targets share: the input copied into 8-byte aligned memory, as a loaded
// resource lies, a check that aborts so that the fuzzer keeps the input, and the test that a range
// lies inside the copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

struct Buffer {
    Buffer(const uint8_t* data, size_t size) : words(size / 8 + 1), size(size) {
        if (size) memcpy(words.data(), data, size);
    }
    uint8_t* data() { return reinterpret_cast<uint8_t*>(words.data()); }
    std::vector<uint64_t> words;
    size_t size;
};

inline void Require(bool condition) {
    if (!condition) abort();
}

// True when bytes at p lie inside the copy; never for a null p.
inline bool Inside(Buffer& b, const void* p, size_t bytes) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(p), start = reinterpret_cast<uintptr_t>(b.data());
    return p && at >= start && at - start <= b.size && bytes <= b.size - (at - start);
}
