// The outline font the glyph-atlas tests draw their atlases from, read whole.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace font_test {

constexpr const char* kOutlineFont = "/usr/share/fonts/truetype/inconsolata/Inconsolata.otf";

inline std::vector<uint8_t> OutlineFont() {
    std::ifstream file(kOutlineFont, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace font_test
