// The demo data's ship arena, off the route in a scene of its own, "lab3_boss_1.scn": the ship is built
// when its level loads, so it lives in a level of its own rather than in the cave's shared one. One
// playfield layer, "lab3_boss_pf1.lyr", two blocks wide and one high over the cave's tile set, types and
// palette: a floor between two walls, as the cave's arenas. A save starts her at the arrival marker by
// the right wall. The walking ship (variant 0, script id kShipId) waits left of her view; walking left
// into the start rect starts script 1, which sets the ship into its walk-in, rightwards at her. The two
// markers answer the ship's requests with their places, all within reach of her view so they are
// placed: the first its place at the left, the second, through a relay, where its walk-in stops, the
// third the floor's height at each grab.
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
inline constexpr demo_level::Door kArrivalArea = {448, 144, 463, 191, demo_level::kDoorMarker, 0};
inline constexpr demo_level::Door kStartArea = {400, 32, 431, 191, demo_level::kDoorMarker, 0};
constexpr uint16_t kShipType = 8, kMarkerTwinType = 116;
constexpr uint8_t kShipId = 40, kShipScript = 1, kShipWalkInState = 20;
inline constexpr demo_level::Object kShip = {kShipType, 168, kFloorY};
// The ship's requests: its arrival, and its thanks once it holds the first place.
constexpr uint8_t kArrivalEntry = 10, kThanksEntry = 11, kRelayedEntry = 15;
// The markers and the entry each answers. The second place would come two frames after the first, while
// the ship still takes only a first place, so a track platform passes the thanks on a few frames later.
// The third answers each grab with its place on the floor, whose height the thrown barrel bounces on.
constexpr uint8_t kGrabEntry = 13;
inline constexpr std::pair<demo_level::Object, uint8_t> kShipMarkers[] = {
    {{kMarkerTwinType, 200, kFloorY}, kArrivalEntry},
    {{kMarkerTwinType, 352, kFloorY}, kRelayedEntry},
    {{kMarkerTwinType, 280, kFloorY}, kGrabEntry}};
// The relay: a track platform without a sheet on a path of two cells in the arena's top row, whose ride out
// and back takes three frames at 32 px a frame. Its corners face each other, 1 px apart: the first ride
// leaves at the trace's 1 px a frame and is no slower than the others.
constexpr uint16_t kTrackType = 177, kRelaySpeed = 32;
constexpr int kRelayColumn = 28, kRelayRow = 0;
inline constexpr demo_level::Object kRelay = {kTrackType, kRelayColumn * 16 + 4, kRelayRow * 16 + 8};
// The arena room's last pixel row: the floor's top row. The camera, held by the room, shows the ship's
// hull above her rather than the ground below her; the relay hides in the top row, out of the view.
constexpr int kArenaBottom = (demo_level::kFloorRow + 1) * 16 - 1;

// After the fight. The seal (type 84, script object id kSealId) waits hidden over the arena's middle;
// once the ship has sunk (it stops answering pings) it shows and is armed, and once she has taken it
// (its own level byte) the story flag below is set and the altar's script starts: Up in front of the
// warp altar (type 132, by the right wall, rect 20) warps her through door 21, out of reach and out of the touch test, to
// the cave's end room beside its credits door. With the flag already set the fight does not start again:
// the ship stays hidden and the altar's script starts at once.
constexpr uint16_t kSealType = 84, kAltarType = 132;
constexpr uint8_t kSealId = 22, kSealArmed = 1, kKeepFacing = 2;
inline constexpr demo_level::Object kSeal = {kSealType, 256, 180};
inline constexpr demo_level::Object kAltar = {kAltarType, 480, kFloorY};
constexpr uint8_t kAltarRect = 20, kWarpDoor = 21;
inline constexpr demo_level::Door kAltarArea = {464, 144, 495, 191, demo_level::kDoorMarker, 0};
inline constexpr demo_level::Door kWarpDoorArea = {464, 32, 479, 47, 0, 0};
constexpr uint16_t kDoorOutOfTouchTest = 2;
constexpr uint8_t kBeatenList = 4, kBeatenBit = 40;
constexpr uint8_t kAltarScript = 2;
constexpr const char* kAltarScriptName = "lab3_boss_pf1_s2.lyr";

// The save crystal stands left of her arrival, short of the start rect; Return in rect 30, over the
// crystal and the arrival, saves (script 30, started as the level loads, won or not), so a load arrives
// at door 0's room with her place where she stood.
constexpr int kCrystalColumn = 27;
constexpr uint8_t kSaveRect = 30, kSaveScript = 30;
inline constexpr demo_level::Door kSaveArea = {432, 144, 463, 191, demo_level::kDoorMarker, 0};
constexpr const char* kSaveScriptName = "lab3_boss_pf1_s30.lyr";

// (asset name, bytes): the scene, its layer, the fight's script, the altar's and the crystal's.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_ship_arena
