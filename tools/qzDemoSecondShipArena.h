// The demo data's second ship fight, off the route in a scene of its own, "lab2_lobby_1.scn": the first
// ship arena's floor between two walls, holding the ship's second variant (script id kShipId).
// A save starts her at the arrival marker by the right wall; walking left into the start rect starts
// script 2, which sets the ship into its second wait, where it reads five places one after another, each
// in a window of five frames: A, B, D, C, then the floor. A marker answers each request with its place,
// three frames after it, or six through a relay (a track platform hidden in the arena's top row): B's,
// C's and the floor's come through relays, so that each lands in its own window rather than the one still
// open.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/qzDemoLevel.h"
#include "tools/qzDemoShipArena.h"

namespace demo_second_ship_arena {

// The floor, walls, rooms, arrival and start are the first arena's, as are the types and the relays'
// speed.
using demo_ship_arena::kArea, demo_ship_arena::kLeftWall, demo_ship_arena::kRightWall,
    demo_ship_arena::kFloorY;
using demo_ship_arena::kArenaRoom, demo_ship_arena::kArrival, demo_ship_arena::kStartRect;
using demo_ship_arena::kArrivalArea, demo_ship_arena::kStartArea;
using demo_ship_arena::kArrivalEntry, demo_ship_arena::kRelaySpeed;
using demo_ship_arena::kShipType, demo_ship_arena::kMarkerTwinType, demo_ship_arena::kTrackType;
constexpr const char* kSceneName = "lab2_lobby_1.scn";
constexpr const char* kLayerName = "lab2_lobby_pf1.lyr";
constexpr const char* kScriptName = "lab2_lobby_pf1_s2.lyr";
constexpr uint8_t kShipId = 41, kShipVariant = 1, kShipScript = 2, kShipWaitState = 52;
inline constexpr demo_level::Object kShip = {kShipType, 168, kFloorY};

// The ship's requests in the order it makes them: its arrival (answered by place A), then its thanks
// for A, B, D and C (answered by B, D, C and the floor). The last is also the request of every grab,
// whose answer's height is the floor the thrown barrel bounces on.
struct Place {
    int16_t x;
    uint8_t request, answered; // the marker watches `answered`; a relay passes `request` on to it
};
inline constexpr Place kPlaces[] = {
    {200, kArrivalEntry, kArrivalEntry}, // A
    {352, 11, 15},                       // B
    {280, 12, 12},                       // D
    {384, 14, 17},                       // C
    {296, 13, 18},                       // the floor
};
// The relays: track platforms without a sheet, each on a path of two cells in the first arena's relay
// row, its top row above the view, whose ride out and back takes three frames (the first arena's 1 px
// path). The arena room ends at the floor's top row as the first arena's does, so the camera shows the
// ship's hull below the HUD while it stands on the floor.
using demo_ship_arena::kRelayRow, demo_ship_arena::kArenaBottom;
constexpr int kFirstRelayColumn = 18, kRelayStep = 3;

// Right of the arrival, by the right wall, an Up door drawn as a wooden door leads on into the cave's
// forms' room (door 11), the fight or none; the squid's room leads in, to the arrival.
constexpr uint8_t kExit = 2;
constexpr int kExitColumn = kRightWall - 1;
inline constexpr demo_level::Door kExitArea = {480, 144, 495, 191, 0, 0};

// (asset name, bytes): the scene, its layer and the fight's script.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_second_ship_arena
