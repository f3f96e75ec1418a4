// The demo data's timed room, "scarecrowfield0_0.scn": one playfield layer two blocks wide over the
// cave's tile set, types and palette, a floor between two walls. She arrives near the left wall (door 0);
// walking right into rect 1 starts script 2, whose one action puts up the level's countdown. Past the
// rect stands a small jug whose drop is a large time bonus: breaking it and taking the bonus adds 20 s
// to the countdown. When the countdown runs out, the script takes her control away, holds her a second
// at 0:00.00, then sends her through rect 2, the room's way out to its own arrival: the level fades to
// black and starts again from her arrival, her control back and no countdown up, for another try. The
// desert's east door leads in; the door by the west wall leads back to the forest.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/qzDemoLevel.h"

namespace demo_timed_room {

// The area that starts in this scene.
constexpr uint32_t kArea = 24;
constexpr const char* kSceneName = "scarecrowfield0_0.scn";
constexpr const char* kLayerName = "scarecrowfield_pf1.lyr";
constexpr int16_t kFloorY = demo_level::kFloorRow * 16 - 1;
// Room 1 (the whole layer, as room 0 is the level's), where she plays.
constexpr uint32_t kRoom = 1;

// The rects: her arrival near the left wall, then the countdown's rect right of it, then the way out
// the script takes her through once the time is up: a level exit back to this scene's arrival, inside
// the top left corner's wall and of the mode the touch test skips, so that only the script takes it.
constexpr uint8_t kArrival = 0, kCountdownRect = 1, kRetryDoor = 2;
inline constexpr demo_level::Door kArrivalArea = {40, 144, 55, 191, demo_level::kDoorMarker, 0};
inline constexpr demo_level::Door kCountdownArea = {64, 144, 95, 191, demo_level::kDoorMarker, 0};
inline constexpr demo_level::Door kRetryDoorArea = {0, 0, 15, 15, 0, kArrival};
constexpr uint16_t kRetryDoorMode = 2;
// Left of her arrival, by the west wall and short of the countdown's rect, an Up door (drawn as a wooden
// door) leads back to the forest's arrival: her way out, whatever the clock says.
constexpr uint8_t kExitDoor = 3;
constexpr int kExitDoorColumn = 1;
inline constexpr demo_level::Door kExitDoorArea = {16, 144, 31, 191, 0, 0};

// Script 2: the countdown action, its start in frames (4 s); once it has run out, the wait before the
// way out (frames).
constexpr uint8_t kCountdownScript = 2;
constexpr const char* kCountdownScriptName = "scarecrowfield_pf1_s2.lyr";
constexpr uint16_t kCountdownFrames = 240;
constexpr uint16_t kTimeUpHoldFrames = 60;

// The small jug (type 166) past the rect, standing on the floor: its drop a time bonus, byte 2
// non-zero (the large one), one of it.
constexpr uint16_t kJugType = 166;
constexpr uint8_t kLargeBonus = 1;
constexpr int16_t kJugX = 120;

// (asset name, bytes): the scene, its layer and the countdown's script layer.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_timed_room
