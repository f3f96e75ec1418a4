// What the core tests share: whole pixels as fixed point.
#pragma once

#include <cstdint>

#include "game/core/Fixed.h"

namespace core_test {

constexpr Fixed Px(int32_t pixels) {
    return FixedFromInt(pixels);
}

} // namespace core_test
