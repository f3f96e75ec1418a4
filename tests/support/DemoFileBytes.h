// Reading the demo makers' files in tests: little-endian words, the files of several makers by name
// (each name once), and a scene's sprite colours.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace demo_bytes {

using FileList = std::vector<std::pair<std::string, std::vector<uint8_t>>>;
using Maker = FileList (*)();

inline uint16_t U16(const std::vector<uint8_t>& d, size_t at) {
    return uint16_t(d[at] | d[at + 1] << 8);
}
inline uint32_t U32(const std::vector<uint8_t>& d, size_t at) {
    return uint32_t(U16(d, at)) | uint32_t(U16(d, at + 2)) << 16;
}

// The makers' files by name; a name two makers (or one maker twice) write fails the test.
inline std::map<std::string, std::vector<uint8_t>> FilesByName(std::initializer_list<Maker> makers) {
    std::map<std::string, std::vector<uint8_t>> out;
    for (Maker maker : makers)
        for (auto& [name, bytes] : maker()) EXPECT_TRUE(out.emplace(name, bytes).second) << "twice: " << name;
    return out;
}

// The sprite colour of (row, ink) in a scene's bytes (the sprite palette follows the 256 layer colours).
inline uint16_t SceneColour(const std::vector<uint8_t>& scene, uint32_t row, uint32_t ink) {
    return U16(scene, 512 + 2 * (row * 16 + ink));
}

// An inked pixel of a frame, relative to the sprite's origin.
struct Pixel {
    int32_t x, y;
    uint8_t ink;
};
// The inked pixels of a frame's width x height pixels drawn from the sheet's (left, top).
template <class Sheet>
std::vector<Pixel> InkedPixels(const Sheet& sheet, const std::vector<uint8_t>& pixels) {
    std::vector<Pixel> out;
    for (uint32_t y = 0; y < sheet.height; ++y)
        for (uint32_t x = 0; x < sheet.width; ++x)
            if (uint8_t ink = pixels[y * sheet.width + x])
                out.push_back({sheet.left + int32_t(x), sheet.top + int32_t(y), ink});
    return out;
}

} // namespace demo_bytes
