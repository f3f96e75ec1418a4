// The demo data's boss rooms, off the route in a scene of their own, "lab1_boss_1.scn" (area 40): one
// playfield layer, "lab1_boss_pf1.lyr", six blocks wide and two high over the cave's tile set, types
// and palette. Blocks 2 of both block rows hold the double's arena where the double's own constants put
// it: a floor whose top is two pixels under its floor line, walls of climbing rock the layer's height
// just outside its climbing walls, open above for its drop. A save starts her at the arrival marker on
// the arena's floor.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo_boss_rooms {

constexpr uint32_t kArea = 40;
constexpr const char* kSceneName = "lab1_boss_1.scn";
constexpr const char* kLayerName = "lab1_boss_pf1.lyr";
constexpr uint16_t kBlocksWide = 6, kBlocksHigh = 2;

// The double's arena, in tile columns and rows of the layer: the walls at columns 32 and 47 close it,
// the floor row is the layer's last.
constexpr int kDoubleLeftWall = 32, kDoubleRightWall = 47;
constexpr int kDoubleFloorRow = 31;
constexpr int16_t kStandY = kDoubleFloorRow * 16 - 1;
constexpr uint32_t kDoubleRoom = 1;

// She arrives by a room's left wall, so her first view there is the room's first kViewWidth pixels.
constexpr int kViewWidth = 256;

struct Rect {
    uint16_t left, top, right, bottom;
};
// The arena's room: one screen, its bottom the floor's last row.
constexpr Rect kDoubleRoomRect = {512, 320, 767, 511};
// Door 0: the arrival, left of the middle perch.
constexpr uint8_t kDoubleStart = 0;
constexpr Rect kDoubleStartArea = {600, 448, 615, 495};

// The double stands on its right-hand perch, record byte 1 zero: it starts its fight at once.
constexpr uint16_t kDoubleType = 12;
constexpr int16_t kDoubleX = 743, kDoubleY = 494;

// The spy's room: blocks 0 and 1 of the lower block row, walls at columns 0 and 31, the same floor row.
// Markers (type 116, never seen) answer the places the spy asks for: byte 1 the bank-0 entry each
// watches. The spy (type 9, script object id in byte 0) waits in state 20 until the layer's script, which
// her arrival in the room starts, sets it into state 34.
constexpr int kSpyLeftWall = 0, kSpyRightWall = 31;
constexpr uint32_t kSpyRoom = 2;
constexpr Rect kSpyRoomRect = {0, 320, 511, 511};
constexpr uint8_t kSpyStart = 1, kSpyRect = 2;
constexpr Rect kSpyStartArea = {48, 448, 63, 495};
constexpr Rect kSpyArea = {16, 256, 495, 495};
constexpr uint16_t kSpyType = 9, kMarkerType = 116;
constexpr uint8_t kSpyId = 40;
constexpr int16_t kSpyX = 224; // in her first view: bosses spawn as the camera nears them
struct Place {
    uint8_t entry;
    int16_t x, y;
};
// The four floor places, the aim place, the two high places and the final one, all in her first view:
// a marker beyond it is not built until she comes near, and a place nobody marks gets no answer. The aim
// place stands a little above the floor, so that she on the floor is below it (the vat that splits) and
// above it in a jump (the vat that burns beside her). Place 106 also answers the throw's height: on the
// floor, so that a vat thrown from the floor flies down to it and lands.
constexpr int16_t kAimY = kStandY - 16;
inline constexpr Place kSpyPlaces[] = {{100, 112, kStandY}, {101, 160, kStandY}, {102, 200, kStandY},
                                       {103, 248, kStandY}, {104, 184, kAimY},   {105, 136, 440},
                                       {106, 232, kStandY}, {112, 184, 460}};

// The squid's room: blocks 4 and 5 of the lower block row, walls at columns 64 and 95. The squid
// (type 10, script object id in byte 0) floats in its waiting state until the layer's script, which her
// arrival starts, sets it into state 34. Room parts 11-14 (type 11) stand on the floor where it may
// surface; spawners 1-8 (type 124) hang in a row under the ceiling; all of them in her first view, so each
// is built before the squid calls on it.
constexpr int kSquidLeftWall = 64, kSquidRightWall = 95;
constexpr uint32_t kSquidRoom = 3;
constexpr Rect kSquidRoomRect = {1024, 320, 1535, 511};
constexpr uint8_t kSquidStart = 3, kSquidRect = 4;
constexpr Rect kSquidStartArea = {1072, 448, 1087, 495};
constexpr Rect kSquidArea = {1040, 256, 1519, 495};

// The ways on, each an Up door by a room's left wall, drawn as a wooden door: from the spy's room to the
// double's arrival, from the double's arena to the squid's arrival, and from the squid's room into the
// second ship arena. The timed room's east door leads in, to the spy's arrival.
struct Exit {
    uint8_t rect;
    int column;
    Rect area;
};
constexpr uint8_t kSpyExit = 5, kDoubleExit = 6, kSquidExit = 7;
inline constexpr Exit kExits[] = {{kSpyExit, 1, {16, 448, 31, 495}},
                                  {kDoubleExit, 33, {528, 448, 543, 495}},
                                  {kSquidExit, 65, {1040, 448, 1055, 495}}};
constexpr uint16_t kSquidType = 10, kRoomPartType = 11, kSpawnerType = 124;
constexpr uint8_t kSquidId = 41;
constexpr int16_t kSquidX = 1232, kSquidY = 420; // in her first view
constexpr uint8_t kFirstPart = 11, kParts = 4, kSpawners = 8;
constexpr int16_t kFirstPartX = 1120, kPartStep = 48;
constexpr int16_t kFirstSpawnerX = 1056, kSpawnerStep = 28, kSpawnerY = 344;
// The sheets the parts and the spawners show (a spawner is never drawn).
constexpr const char* kRoomPartSheet = "boss_squid.anm";
constexpr const char* kSpawnerSheet = "mini_squid.anm";

// The script ids the layer's key frame starts, and the boss state each sets.
constexpr uint8_t kSpyScript = 1, kSquidScript = 2;
constexpr const char* kSpyScriptName = "lab1_boss_pf1_s1.lyr";
constexpr const char* kSquidScriptName = "lab1_boss_pf1_s2.lyr";
constexpr uint8_t kFightState = 34;
// Once the squid has dived, surfaced and walked off, its script has it call its mini squids (its state
// 27) while its walk's long time limit leaves the call all nine posts.
constexpr uint8_t kCallState = 27;
constexpr uint16_t kCallAfter = 400; // frames after her arrival
// Beaten, the squid leaps off out of the view and would rise for its leap's whole time limit: its
// script pings it until it stops answering (it does not while it leaps off or falls back), waits a
// little longer and sets it into its fall back, after which it quakes, bursts and sinks on its own.
constexpr uint8_t kFallBackState = 29;
constexpr uint16_t kFallBackAfter = 10; // frames after the pings go unanswered

// (asset name, bytes): the scene, its layer and the two scripts.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_boss_rooms
