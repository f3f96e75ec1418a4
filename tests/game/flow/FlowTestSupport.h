// What the level flow tests share: the buttons they press and the heroine's pixel and floor.
#pragma once

#include "game/core/Fixed.h"
#include "tests/support/GameLoopHarness.h"
#include "tools/qzDemoLevel.h"

namespace flow_test {

// The fake input the tick reads; a test sets its buttons before it ticks.
inline ButtonInput& g_input = qzTest::FakeButtons();

constexpr Fixed kPx = kFixedOne;
// Her feet standing on the demo level's floor: the last sub-pixel of the row above it.
constexpr Fixed kFloorFeet = FixedFromInt(demo_level::kFloorRow * 16 - 1) | 0xFFF;

} // namespace flow_test
