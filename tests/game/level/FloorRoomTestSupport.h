// What the in-level tests of this folder share about the one-room level they run in.
#pragma once

#include <cstdint>

#include "tests/support/OneLayerLevel.h"

namespace floor_room_test {

// The row her feet stand on, where the tests put the objects that lie on the floor.
constexpr int32_t kFloorY = level_test::FloorRoom::kFloorY;

} // namespace floor_room_test
