// The demo data's ship arena, off the route in a scene of its own, "lab3_boss_1.scn": the ship is built
// when its level loads, so it lives in a level of its own rather than in the cave's shared one. One
// playfield layer, "lab3_boss_pf1.lyr", two blocks wide and one high over the cave's tile set, types and
// palette: a floor between two walls, as the cave's arenas. A save starts her at the arrival marker by
// the left wall. The walking ship (variant 0, script id kShipId) waits at the right; walking into the
// start rect starts script 1, which sets the ship into its walk-in. The two markers answer the ship's
// entries 10 and 11 with their places: the first where the ship turns at the right, the second where it
// stops at the left.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/qzDemoLevel.h"

namespace demo_ship_arena {

constexpr uint32_t kArea = 40;
constexpr const char* kSceneName = "lab3_boss_1.scn";
constexpr const char* kLayerName = "lab3_boss_pf1.lyr";
constexpr const char* kScriptName = "lab3_boss_pf1_s1.lyr";
constexpr int kLeftWall = 0, kRightWall = 31; // columns
constexpr int16_t kFloorY = demo_level::kFloorRow * 16 - 1;
// Room 1 is the arena; door 0 her arrival, rect 1 the start.
constexpr uint32_t kArenaRoom = 1;
constexpr uint8_t kArrival = 0, kStartRect = 1;
inline constexpr demo_level::Door kArrivalArea = {32, 144, 47, 191, demo_level::kDoorMarker, 0};
inline constexpr demo_level::Door kStartArea = {64, 32, 95, 191, demo_level::kDoorMarker, 0};
constexpr uint16_t kShipType = 8, kMarkerTwinType = 116;
constexpr uint8_t kShipId = 40, kShipScript = 1, kShipWalkInState = 20;
inline constexpr demo_level::Object kShip = {kShipType, 368, kFloorY};
// The markers and the entry each answers.
inline constexpr std::pair<demo_level::Object, uint8_t> kShipMarkers[] = {{{kMarkerTwinType, 408, kFloorY}, 10},
                                                                          {{kMarkerTwinType, 128, kFloorY}, 11}};

// (asset name, bytes): the scene, its layer and the start script.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_ship_arena
