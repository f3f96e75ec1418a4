// Where the map picture marks the heroine: each level scene and room (or playfield layer) has a fixed
// spot, and in long rooms the mark slides along a short stretch by how far across the room she stands.
// The warp list marks its destinations on the same picture.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/core/Fixed.h"

namespace MapMarkerSpots {

// A stretch of width pixels that starts at -start pixels: the mark moves over it as the heroine
// crosses the room.
struct Sweep {
    uint8_t width;
    uint8_t start;
};

// The picture position in 20.12 pixels; (0, 0) means none (the mark hides).
struct Spot {
    Fixed x;
    Fixed y;
};

// The asset index of the home-town level, whose layer spots all slide.
constexpr uint8_t kHomeTownScene = 217;

// How far across the room she stands, 0 at the left edge and 1 at the right, in whole pixels. No
// room, or one under a pixel wide, gives 0.
float RoomFraction(Fixed left, Fixed right, Fixed x);
// The sweep's offset at fraction f in 20.12, rounded half away from zero.
Fixed SweepOffset(Sweep sweep, float fraction);
// The heroine's spot for the level scene index, room number and playfield layer file.
Spot RoomSpot(uint8_t levelScene, int32_t room, std::string_view layerName, float fraction);
// A warp destination's spot (entries 0-5 have one; others and -1 give none).
Spot WarpSpot(int32_t entry);

} // namespace MapMarkerSpots
