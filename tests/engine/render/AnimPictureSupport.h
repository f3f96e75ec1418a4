// Pictures for the animation tests' banks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace anim_test {

// A width x height picture of one colour.
inline std::vector<uint32_t> Solid(uint32_t width, uint32_t height, uint32_t argb) {
    return std::vector<uint32_t>(size_t(width) * height, argb);
}

} // namespace anim_test
