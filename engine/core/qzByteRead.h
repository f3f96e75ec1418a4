// Reads of little-endian fields at any alignment from file data (the program runs little-endian).
// Callers check the bounds first.
#pragma once

#include <cstdint>
#include <cstring>

template <typename T> inline T LoadUnaligned(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

inline uint32_t LoadU32(const uint8_t* at) {
    return LoadUnaligned<uint32_t>(at);
}
inline uint16_t LoadU16(const uint8_t* at) {
    return LoadUnaligned<uint16_t>(at);
}
inline int16_t LoadS16(const uint8_t* at) {
    return LoadUnaligned<int16_t>(at);
}
inline float LoadF32(const uint8_t* at) {
    return LoadUnaligned<float>(at);
}
