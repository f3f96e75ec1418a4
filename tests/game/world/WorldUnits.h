// One pixel in the world's fixed-point positions, for the tests that place things by the pixel.
#pragma once

#include "game/core/Fixed.h"

namespace world_test {

inline constexpr Fixed kPx = kFixedOne;

} // namespace world_test
