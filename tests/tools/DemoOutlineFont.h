// The outline font the demo data's texts are drawn from, as the data tool reads it.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace demo_outline {

constexpr const char* kOutlineFont = "/usr/share/fonts/truetype/inconsolata/Inconsolata.otf";

inline std::vector<uint8_t> ReadOutlineFont() {
    std::ifstream in(kOutlineFont, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace demo_outline
