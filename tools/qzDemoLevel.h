// The demo data's test level, named as the asset-name table names its files: two playfield layers
// ("cave_pf_1.lyr", "cave_pf_1_s1.lyr") over a 4-bit tile set ("cave_pf.ts4") with its palettes
// ("cave_pf_pal.scn"), and the tile types ("types.typ"). Layer 1 is two blocks wide: a floor on tile
// rows 12-15 (attributes in the top five bits of each tile word), a wall on column 31, a hill of slope tiles
// on the floor at columns 6-9 (up 16 px over two tiles, down over the next two) and a one-way ledge (a thin
// floor: down and jump drop through it) on row 8 at columns 12-15, spikes on the floor at column 22 and a
// pit two tiles deep at columns 25-26 whose bottom tiles mark it; layer 2 is one block with a floor and a
// ledge. The scene "intro_ambush_0.scn" (the first level a new game starts) lists layer 2 then layer 1,
// so layer 1 is playfield 1; its rooms are its two halves, door 0 is where the heroine starts, door 1
// leads to the arrival marker 2 in the right half, door 7 back. Blocks 2 and 3 of layer 1 are rooms 3
// and 4, reached through door 3 past the pit (door 9 back): room 3 has a ladder beside a pool deep
// enough to dive in from its top, and an Up door (door 5) walks her into room 4, one way. Room 4 has a
// launcher pad (object type 105) that jumps her onto layer 3 ("cave_pf_1_s2.lyr", the next playfield,
// listed after layer 1 and so drawn behind it, smaller): as wide as layer 1, with a floor only under rooms
// 3 and 4, one row lower than layer 1's so that layer 1's floor covers it. A new game closes the pad; Up at
// the lever beside it opens it (script 10, constants below). Walls
// close the level where no room goes on: its left side, room 3 beside the Up door, layer 3's end. Room 5,
// behind room 4's end wall, is the animal forms' room (constants below).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/qzLayerWriter.h"

namespace demo_level {

// Tile types.
enum Type : uint8_t {
    kOpen = 0,
    kSolid = 1,
    kSlopeUpLow = 2,
    kOneWay = 3,
    kWater = 4,
    kPit = 5,
    kSpikes = 6,
    kLadder = 7,
    kSlopeUpHigh = 8,
    kSlopeDownHigh = 9,
    kSlopeDownLow = 10,
    kClimbWall = 11,     // the monkey climbs it and clings to it (id 34); the elephant's charge stops at it
    kClimbWallLip = 12,  // a wall's lip the monkey grips with her hands only (id 36)
    kChargeWall = 13,    // stops the elephant's charge (id 37)
    kClassOneLedge = 14, // a thin floor of class 1 (the pincer lands in it as on ground)
};
// Path cells (no type record: the tracers read the type itself).
constexpr uint8_t kPathPlainType = 15, kPathBottomLeftType = 16, kPathBottomRightType = 18,
                  kPathTopLeftType = 19, kPathTopRightType = 21;
// The ids the animal forms read from these types.
constexpr uint32_t kClimbWallId = 34, kClimbWallLipId = 36, kChargeWallId = 37;
// Metatiles of the tile set.
enum Metatile : uint16_t {
    kEmpty = 0,
    kGround = 1,
    kWall = 2,
    kSlopeUpLowTile = 3,
    kLedge = 4,
    kWaterTile = 5,
    kSpikeTile = 6,
    kLadderTile = 7,
    kSlopeUpHighTile = 8,
    kSlopeDownHighTile = 9,
    kSlopeDownLowTile = 10,
    kClimbWallTile = 11,    // rough rock with handholds
    kClimbWallLipTile = 12, // the same under a worn lip
    kChargeWallTile = 13,   // cracked bricks
    kLeverTile = 14,        // the pad's lever on its post
    kCrystalTopTile = 15,   // the save crystal's point and its foot, as the town's
    kCrystalBaseTile = 16,
    kPedestalTile = 17, // a stone plinth with a flame on it
    kDoorTopTile = 18,  // the town door: a wooden door under a stone lintel, 16 x 32 over two metatiles
    kDoorBaseTile = 19,
};
// The town door's column in room 1 (inside its rect, left of the torch), drawn on the floor's two rows
// above.
constexpr int kTownDoorColumn = 1;

// The save crystal, 16 x 32 over two metatiles, the same in every tile set: which part of it pixel
// (cx, cy) shows.
enum class CrystalPart : uint8_t { kClear, kBody, kLight, kRim, kFoot };
constexpr CrystalPart CrystalAt(int cx, int cy) {
    if (cy >= 26)
        return cx >= 2 && cx <= 13 ? (cy == 26 ? CrystalPart::kRim : CrystalPart::kFoot)
                                   : CrystalPart::kClear;
    const int half = cy < 10 ? cy / 2 + 1 : (cy < 20 ? 6 : 26 - cy);
    const int across = 2 * cx - 15;
    if ((across < 0 ? -across : across) > 2 * half) return CrystalPart::kClear;
    return cx == 6 || cx == 7 ? CrystalPart::kLight : CrystalPart::kBody;
}

// The hill's four tiles on the row above the floor, from its left foot: their types and metatiles.
constexpr int kHillColumn = 6;
inline constexpr Type kHillTypes[4] = {kSlopeUpLow, kSlopeUpHigh, kSlopeDownHigh, kSlopeDownLow};
inline constexpr Metatile kHillTiles[4] = {kSlopeUpLowTile, kSlopeUpHighTile, kSlopeDownHighTile,
                                           kSlopeDownLowTile};
// The hill's surface in hill tile piece (0-3) at column c (0-15) of the tile: how far below the tile's
// top its first solid pixel lies. One pixel up or down every two.
constexpr uint8_t HillSurface(int piece, int c) {
    return uint8_t(piece == 0 ? 15 - c / 2 : piece == 1 ? 7 - c / 2 : piece == 2 ? c / 2 : 8 + c / 2);
}

constexpr int kFloorRow = 12;
// The level y of the hill's first solid pixel at level x, the floor's top beside it.
constexpr int GroundTopNearHill(int x) {
    const int piece = x / 16 - kHillColumn;
    return piece < 0 || piece > 3 ? kFloorRow * 16 : (kFloorRow - 1) * 16 + HillSurface(piece, x % 16);
}
constexpr int kWallColumn = 31;
constexpr int kLedgeRow = 8;
constexpr int kSpikeColumn = 22;
constexpr int kPitColumn = 25; // and the next
constexpr int kPitBottomRow = kFloorRow + 2;

// Rooms 3 and 4, in tile columns of layer 1.
constexpr int kLadderColumn = 38;
constexpr int kLadderTopRow = 3;
constexpr int kPoolLeft = 40, kPoolRight = 45; // columns, both included
constexpr int kPoolBottomRow = 14;             // water down to this row, solid below
constexpr int kEndWallColumn = 79;             // the wall that ends room 4
constexpr int kRoomThreeWallColumn = 47;       // the wall that ends room 3, beside the Up door
constexpr int kFrontEndWallColumn = 63;        // the wall that ends layer 3
// Room 5, the animal forms' room, off the route behind room 4's end wall (reached only from a save that
// starts there, at door 11): a pillar of climbing wall (id 34) whose top is a ledge, a vine (class 3)
// hanging from above right of the start, its foot out of reach from the floor but in a jump's, a low wall
// of id 37 for the elephant's charge, and a thin floor over a drop before the wall that ends the level.
// Columns of layer 1.
constexpr int kFormsRoomLeft = 80;
constexpr int kClimbPillarLeft = 82, kClimbPillarRight = 83, kClimbPillarTopRow = 5;
constexpr int kVineColumn = 88, kVineTopRow = 4, kVineBottomRow = 9; // rows included
constexpr int kChargeWallColumn = 90, kChargeWallTopRow = 9;
constexpr int kThinFloorLeft = 92, kThinFloorRight = 94; // the floor row is thin, open below it
constexpr int kDropBottomRow = 14;                       // solid from here
constexpr int kLevelEndColumn = 95;
// Layer 3's floor. While she is on layer 1, layer 3 is drawn behind it at 0.9 scale about the view's
// centre: a floor on layer 1's rows would show a step above layer 1's floor that moves with the camera.
// One row lower it stays below layer 1's floor top in every room's view.
constexpr int kFrontFloorRow = kFloorRow + 1;
// The rooms one screen high (pixels): two rows of floor at the screen's bottom, and room above the
// ledge for a jump.
constexpr uint16_t kScreenRoomTop = 32, kScreenRoomBottom = kScreenRoomTop + 191;

constexpr const char* kSceneName = "intro_ambush_0.scn";
constexpr uint16_t kDoorRoom = 0;
constexpr uint16_t kDoorMarker = 1;

// Door rectangles of playfield 1, in pixels.
struct Door {
    uint16_t left, top, right, bottom, kind, target;
};
// Door mode 5: taken with Up, through the heroine's walk-in. Once one has been taken, the level enters
// every mode-5 door she stands in, so the Up door's arrival is a marker.
constexpr uint16_t kDoorModeUp = 5;
struct ModeDoor {
    Door door;
    uint16_t mode;
};
// Every arrival is a marker beside the doors: one placed inside a door would send her straight back
// as soon as she stepped or jumped out of it and in again.
inline constexpr Door kMainDoors[] = {
    {168, 112, 183, 143, kDoorMarker, 0}, // 0: the start, above the floor
    {216, 144, 231, 191, kDoorRoom, 2},   // 1: to the right half
    {280, 144, 295, 191, kDoorMarker, 0}, // 2: the arrival in the right half
};
// Doors 3 and up of playfield 1, after kMainDoors.
inline constexpr ModeDoor kDeepDoors[] = {
    {{464, 144, 479, 191, kDoorRoom, 4}, 0},           // 3: past the pit, to room 3
    {{528, 144, 543, 191, kDoorMarker, 0}, 0},         // 4: the arrival in room 3
    {{744, 144, 759, 191, kDoorRoom, 6}, kDoorModeUp}, // 5: Up walks her into room 4
    {{872, 144, 887, 191, kDoorMarker, 0}, 0},         // 6: the arrival in room 4
};
// Doors 7 and up: the ways back, each at its room's left edge, left of the arrival it comes from.
inline constexpr Door kReturnDoors[] = {
    {256, 144, 271, 191, kDoorRoom, 8},     // 7: from room 2 back to room 1
    {192, 144, 207, 191, kDoorMarker, 0},   // 8: the arrival in room 1, left of door 1
    {512, 144, 527, 191, kDoorRoom, 10},    // 9: from room 3 back to room 2
    {440, 144, 455, 191, kDoorMarker, 0},   // 10: the arrival in room 2, past the pit, left of door 3
    {1376, 144, 1391, 191, kDoorMarker, 0}, // 11: the start in room 5, between the pillar and the wall
};
// A few object records (type, pixel position, the animation asset of record bytes 12-13) of playfield 1.
struct Object {
    uint16_t type;
    int16_t x, y;
    uint16_t asset = 0;
};
// The bat (type 21) flies in the arena, below; its record stays the first.
inline constexpr Object kMainObjects[] = {{21, 1680, 120}, {51, 300, 176}, {29, 60, 60}};
// The arena, off the route: blocks 6 and 7 of layer 1 (room 6), closed by walls at both ends, one of
// each enemy in it. Room 4 has a one-way ledge near its end wall with an Up door on it (door 14) to the
// arena's arrival (door 15); the arena's Up door (door 16), left of the arrival, leads back to door 17
// on the ledge. From the left: a floor, a drop-off (a pit two tiles wide with the floor going on past
// it, so ground lies 64 px on from its edge), more floor, a pool deep enough to be all in water, and a
// last stretch of floor. Nothing hangs above the floor: room to fly. Columns of layer 1.
constexpr int kArenaLeft = 96, kArenaRight = 127; // the walls
constexpr int kArenaPitLeft = 109, kArenaPitRight = 110;
constexpr int kArenaPoolLeft = 117, kArenaPoolRight = 123;
constexpr int kArenaDepthBottomRow = 14; // the pit and the pool go down to this row, solid below
constexpr int kArenaLedgeLeft = 72, kArenaLedgeRight = 75; // room 4's ledge, on kLedgeRow
constexpr uint32_t kArenaRoom = 6;
constexpr uint8_t kArenaDoor = 14, kArenaStart = 15, kArenaExit = 16, kArenaReturn = 17;
inline constexpr ModeDoor kArenaDoors[] = {
    {{1168, 96, 1183, 127, kDoorRoom, kArenaStart}, kDoorModeUp},   // 14: on room 4's ledge
    {{1576, 144, 1591, 191, kDoorMarker, 0}, 0},                    // 15: the arrival in the arena
    {{1552, 144, 1567, 191, kDoorRoom, kArenaReturn}, kDoorModeUp}, // 16: back to room 4
    {{1192, 96, 1207, 127, kDoorMarker, 0}, 0},                     // 17: the arrival on the ledge
};
// The rest of each kind, after every other record: the crab and the plain knight on the first floor
// (the bat of kMainObjects above them), the naga by the drop-off, the mummy and the druid past it, the
// mer-girl in the pool, the stronger knight at the end.
constexpr int16_t kArenaFloorY = kFloorRow * 16 - 1;
inline constexpr Object kArenaObjects[] = {
    {24, 1640, kArenaFloorY}, // crab
    {27, 1704, kArenaFloorY}, // knight
    {31, 1800, kArenaFloorY}, // naga
    {30, 1832, kArenaFloorY}, // mummy
    {26, 1856, kArenaFloorY}, // druid
    {28, 1928, 216},          // mer-girl, in the pool
    {23, 2000, kArenaFloorY}, // stronger knight
};
// The second arena, off the route past the first: blocks 8 and 9 of layer 1 (room 7), closed by walls at
// both ends. An Up door at the first arena's right end (door 18) leads to its arrival (door 19); its own
// Up door (door 20), left of the arrival, leads back to door 21 in the first arena. From the left: a
// floor with the slime and a pacing skeleton kept from the water by a kerb one tile high, then a pool whose
// near edge is a thin ledge of class 1 over the water and whose water holds a loop of path cells round one
// water cell (the fish's), a floor with the lying skeleton, a low wall of tile id 37 standing on it, and the
// three scarecrows and the orc before the end wall. Columns of layer 1.
constexpr int kSecondArenaLeft = 128, kSecondArenaRight = 159; // the walls
constexpr int kSecondPoolLedge = 140;                          // class 1, on the floor row
constexpr int kSecondPoolLeft = 141, kSecondPoolRight = 147;   // water on rows kFloorRow..14, solid below
constexpr int kLoopLeft = 143, kLoopRight = 145;               // path cells on rows kFloorRow..14
constexpr int kBoltWallColumn = 150, kBoltWallTopRow = 9;      // id 37 up to the floor
constexpr int kKerbColumn = kSecondPoolLedge - 1;              // a wall one tile high: walkers turn at it
constexpr uint32_t kSecondArenaRoom = 7;
constexpr uint8_t kSecondArenaDoor = 18, kSecondArenaStart = 19, kSecondArenaExit = 20,
                  kSecondArenaReturn = 21;
inline constexpr ModeDoor kSecondArenaDoors[] = {
    {{2016, 144, 2031, 191, kDoorRoom, kSecondArenaStart}, kDoorModeUp},  // 18: the first arena's end
    {{2104, 144, 2119, 191, kDoorMarker, 0}, 0},                          // 19: the arrival
    {{2072, 144, 2087, 191, kDoorRoom, kSecondArenaReturn}, kDoorModeUp}, // 20: back
    {{1992, 144, 2007, 191, kDoorMarker, 0}, 0}, // 21: the arrival in the first arena
};
// Records after the first arena's: one of each kind, both skeletons, the three scarecrows. The pincer sits
// in the pool's water, the fish on the loop's top left cell (its sheet named by the record).
constexpr int16_t kSlimeX = 2168, kPacingSkeletonX = 2208, kPincerX = 2264, kPincerY = 216;
inline constexpr Object kSecondArenaObjects[] = {
    {39, kSlimeX, kArenaFloorY},                      // slime
    {37, kPacingSkeletonX, kArenaFloorY},             // skeleton, pacing
    {33, kPincerX, kPincerY},                         // pincer
    {22, kLoopLeft * 16 + 8, kFloorRow * 16 + 8, 34}, // biter fish, "biter_fish.anm"
    {38, 2376, kArenaFloorY},                         // skeleton, lying
    {34, 2440, kArenaFloorY},                         // scarecrow, lobbing
    {35, 2472, kArenaFloorY},                         // scarecrow, shooting
    {36, 2504, kArenaFloorY},                         // scarecrow, hopping
    {32, 2528, kArenaFloorY},                         // orc
};
// The regulars' room, off the route past the second arena: blocks 10 and 11 of layer 1 (room 8), closed
// by walls at both ends. An Up door at the second arena's right end (door 22) leads to its arrival (door
// 23); its own Up door (door 24), left of the arrival, leads back to door 25 in the second arena. From the
// left: the dragon head as a step by the left wall, facing it (its fire goes into the wall); the spider
// hung at her waist's height; the walking and the running grimlet; a wall of tile id 37 three tiles high
// on the floor, and past it both archers and the vine pot before the end wall, so that their arrows and
// seeds meet the wall. Columns of layer 1.
constexpr int kRegularsLeft = 160, kRegularsRight = 191;    // the walls
constexpr int kArrowWallColumn = 186, kArrowWallTopRow = 9; // id 37 up to the floor
constexpr uint32_t kRegularsRoom = 8;
constexpr uint8_t kRegularsDoor = 22, kRegularsStart = 23, kRegularsExit = 24, kRegularsReturn = 25;
inline constexpr ModeDoor kRegularsDoors[] = {
    {{2520, 144, 2535, 191, kDoorRoom, kRegularsStart}, kDoorModeUp},  // 22: the second arena's end
    {{2656, 144, 2671, 191, kDoorMarker, 0}, 0},                       // 23: the arrival
    {{2624, 144, 2639, 191, kDoorRoom, kRegularsReturn}, kDoorModeUp}, // 24: back
    {{2496, 144, 2511, 191, kDoorMarker, 0}, 0},                       // 25: the arrival in the second arena
};
// Records after the second arena's. The dragon head's drawing is centred on its place: it rests on the
// floor; record byte 6's bit 4 turns a kind to face left.
constexpr int16_t kDragonHeadX = 2600, kDragonHeadY = kFloorRow * 16 - 14, kSpiderX = 2760, kSpiderY = 170;
constexpr uint8_t kFaceLeft = 0x10;
struct RegularObject {
    Object object;
    uint8_t facing;
};
inline constexpr RegularObject kRegularsObjects[] = {
    {{25, kDragonHeadX, kDragonHeadY}, kFaceLeft}, // dragon head
    {{40, kSpiderX, kSpiderY}, 0},                 // spider
    {{42, 2830, kArenaFloorY}, 0},                 // grimlet, walking
    {{41, 2900, kArenaFloorY}, 0},                 // grimlet, running
    {{19, 3008, kArenaFloorY}, kFaceLeft},         // archer, heavy
    {{20, 3024, kArenaFloorY}, kFaceLeft},         // archer, light
    {{43, 3044, kArenaFloorY}, kFaceLeft},         // vine pot
};
// Two more rooms past the regulars' room, blocks 12-13 (room 9) and 14-15 (room 10) of layer 1, each a
// floor between two walls. An Up door at the regulars' room's end (door 26) leads to the spawn room's
// arrival (door 27); the spawn room's Up door at its end (door 28) leads on to room 10 (door 29). The
// spawn room's zone (rect 31, kind 2) is wider than the view: while the view overlaps it, a crab or a bat
// appears 30 px outside the view every 61 frames, at most two alive. (The walking ship has a level of its
// own: it is built when its level loads.)
constexpr int kSpawnRoomLeft = 192, kSpawnRoomRight = 223; // the walls
constexpr int kEndRoomLeft = 224, kEndRoomRight = 255;
constexpr uint32_t kSpawnRoom = 9, kEndRoom = 10;
constexpr uint8_t kSpawnRoomDoor = 26, kSpawnRoomStart = 27, kEndRoomDoor = 28, kEndRoomStart = 29;
inline constexpr ModeDoor kSpawnRoomDoors[] = {
    {{3032, 144, 3047, 191, kDoorRoom, kSpawnRoomStart}, kDoorModeUp}, // 26: the regulars' room's end
    {{3112, 144, 3127, 191, kDoorMarker, 0}, 0},                       // 27: the arrival
    {{3536, 144, 3551, 191, kDoorRoom, kEndRoomStart}, kDoorModeUp},   // 28: the spawn room's end
    {{3616, 144, 3631, 191, kDoorMarker, 0}, 0},                       // 29: the arrival in room 10
};
// Up at room 10's end, before its wall, ends the game: the door's kind starts the credits.
constexpr uint8_t kCreditsDoor = 30;
constexpr uint16_t kDoorEndOfGame = 36;
inline constexpr ModeDoor kCreditsDoorRect = {{4048, 144, 4063, 191, kDoorEndOfGame, 0}, kDoorModeUp};
constexpr uint8_t kSpawnZoneRect = 31;
constexpr uint16_t kSpawnZoneKind = 2, kSpawnZoneMax = 2, kSpawnZoneDelay = 60;
// Past the arrival; its bottom is the floor's top row, where the zone stands what it makes.
inline constexpr Door kSpawnZoneArea = {3152, 32, 3519, kFloorRow * 16 - 1, kSpawnZoneKind, 0};
// The zone's records: crabs three times as often as bats.
struct WeightedObject {
    Object object;
    uint8_t weight;
};
inline constexpr WeightedObject kSpawnZoneObjects[] = {{{24, 3212, kFloorRow * 16 - 1}, 3},
                                                       {{21, 3312, 120}, 1}};
// Four rooms past room 10, blocks 16-23 of layer 1 (rooms 11-14), each a floor between two walls, that
// hold one of every object and creature kind the rooms before them lack: the eyes and blocks (room 11),
// the treasures (room 12), the story folk (room 13) and the hazards, ending in a pool that an underwater
// run drifts over (room 14). A one-way ledge in room 10, above her walk to the credits door, carries an
// Up door (rect 32) to room 11's arrival (33); each room's Up door, left of its arrival by the room's
// left wall, leads to the next one's arrival, room 14's back to the ledge (41): rects 32-41. What a room
// holds lies right of its arrival, off the way on.
constexpr int kSwitchRoomLeft = 256, kTreasureRoomLeft = 288, kFolkRoomLeft = 320, kHazardRoomLeft = 352;
constexpr int kCaveRoomsRight = kHazardRoomLeft + 31;
constexpr uint32_t kSwitchRoom = 11, kTreasureRoom = 12, kFolkRoom = 13, kHazardRoom = 14;
constexpr int kCaveLedgeLeft = 236, kCaveLedgeRight = 239;  // room 10's ledge, on kLedgeRow
constexpr int kHazardPoolLeft = 370, kHazardPoolTopRow = 3; // water to the floor and the end wall
constexpr uint8_t kCaveRoomsDoor = 32, kSwitchRoomStart = 33, kCaveRoomsReturn = 41;
inline constexpr ModeDoor kCaveRoomDoors[] = {
    {{3776, 96, 3791, 127, kDoorRoom, kSwitchRoomStart}, kDoorModeUp},  // 32: on room 10's ledge
    {{4144, 144, 4159, 191, kDoorMarker, 0}, 0},                        // 33: room 11's arrival
    {{4120, 144, 4135, 191, kDoorRoom, 35}, kDoorModeUp},               // 34: on to room 12
    {{4656, 144, 4671, 191, kDoorMarker, 0}, 0},                        // 35: room 12's arrival
    {{4632, 144, 4647, 191, kDoorRoom, 37}, kDoorModeUp},               // 36: on to room 13
    {{5168, 144, 5183, 191, kDoorMarker, 0}, 0},                        // 37: room 13's arrival
    {{5144, 144, 5159, 191, kDoorRoom, 39}, kDoorModeUp},               // 38: on to room 14
    {{5680, 144, 5695, 191, kDoorMarker, 0}, 0},                        // 39: room 14's arrival
    {{5656, 144, 5671, 191, kDoorRoom, kCaveRoomsReturn}, kDoorModeUp}, // 40: back to room 10
    {{3800, 96, 3815, 127, kDoorMarker, 0}, 0},                         // 41: the arrival on the ledge
};
// Room 14's path solids each ride a ring of path cells four columns wide and three rows high (corners at
// the ring's four ends, plain cells between), starting on the bottom left corner where its record puts
// it, a column clear of the next ring: the record's x is the ring's left column * 16 + 16 and its y the row
// under the ring * 16, so that the box (32 wide) sits on that corner. Each loops 32 px across and its box's
// height short of 48 px up.
struct PathRing {
    int left, top; // column and row of the top left corner
};
inline constexpr PathRing kCaveRoomRings[] = {{356, 5}, {361, 7}, {366, 7}};
constexpr int kRingColumns = 4, kRingRows = 3;
constexpr uint16_t kGorvoAsset = 9, kHaltingDeckAsset = 156; // "gorvo.anm", "elevator.anm"
// A pickup draws and touches with the sheet its record names: the elephant's token is on the held items'
// sheet, the heart holder on its own.
constexpr uint16_t kHeldAsset = 139, kHolderAsset = 145; // "you_got_items.anm", "heart_holder.anm"
// The bash block draws and touches with the sheet its record names, as a pickup does.
constexpr uint16_t kBashBlockAsset = 87; // "bashblock.anm"
constexpr uint16_t kMachineType = 98, kRockType = 110, kSpiritType = 93, kEggType = 96;
inline constexpr Object kCaveRoomObjects[] = {
    {225, 4240, 110},                          // room 11: the two-way switch eye
    {223, 4280, 110},                          // the two-state eye
    {226, 4320, 110},                          // the eyes of a door pair
    {224, 4360, 110},                          // an eye of another kind
    {174, 4410, 130},                          // the eye she rides
    {82, 4556, kArenaFloorY, kBashBlockAsset}, // a bash block
    {45, 4580, kArenaFloorY},                  // the golem statue
    {114, 4720, kArenaFloorY},                 // room 12: the flag item (shown once its flag is set)
    {140, 4820, kArenaFloorY, kHeldAsset},     // the elephant
    {131, 4880, kArenaFloorY},                 // the warp squid
    {132, 4940, kArenaFloorY},                 // the warp altar
    {122, 5000, 150},                          // the boss's item, waiting for a script's toss
    {107, 5200, kArenaFloorY},                 // room 13: a dwelling
    {kMachineType, 5232, kArenaFloorY},        // the coffee machine and the rock, in the arrival's view
    {kRockType, 5262, kArenaFloorY},
    {kSpiritType, 5232, 150},              // the spirit over the machine, hidden until the script shows it
    {kEggType, 5290, 100},                 // an egg floating over the folk, for the script to fill
    {13, 5292, kArenaFloorY, kGorvoAsset}, // the story folk
    {74, 5322, kArenaFloorY},
    {75, 5352, kArenaFloorY},
    {78, 5390, kArenaFloorY},
    {79, 5420, kArenaFloorY},
    {158, 5580, kArenaFloorY, kHolderAsset}, // a heart holder past the folk, off her way through
    {18, 5730, 150},                         // room 14: a skull emitter
    {178, 5712, 128},                        // the spiked block, on its loop's bottom left corner
    {176, 5792, 160},                        // the flipper, likewise
    {173, 5872, 160, kHaltingDeckAsset},     // a halting platform, drawn as the lift's deck
    {88, 6060, 120},                         // the underwater run's marker, in the pool
};
// A hopping scarecrow in room 12, right of the elephant's token and out of view from its arrival: weak
// enough to fall to one charge of the elephant. The layer's last record.
inline constexpr Object kChargeScarecrow = {36, 4990, kArenaFloorY};
// Room 1's scenery, left of her start and in the first view: a torch on the wall (its flame's foot at
// the position) and a rock on the floor at the hill's foot (the bottom middle of "rock.anm").
constexpr uint16_t kTorchType = 128, kStaticSpriteType = 175, kRockAsset = 24;
inline constexpr Object kTorch = {kTorchType, 40, 150};
inline constexpr Object kRock = {kStaticSpriteType, 96, 191, kRockAsset};
// The launcher pad in room 4, past the Up door's arrival, on the floor.
constexpr uint16_t kLauncherType = 105;
inline constexpr Object kLauncher = {kLauncherType, 952, kFloorRow * 16};
constexpr const char* kFrontLayerName = "cave_pf_1_s2.lyr";
// Layer 1 is the scene's second layer, playfield 1.
constexpr uint16_t kMainPlayfield = 1;

// The lever left of the pad, drawn in the tiles on the row above the floor. A closed pad is gone for as
// long as the level stays loaded, so opening it takes a reload: layer 1's script waits for Up in the
// lever's rect (a marker, door 12) and starts script 10, which sets the launchers' story flag and takes
// her through door 13, a level exit back into this level that puts her at the lever again, now beside
// an open pad. Door 13 hangs out of her reach and out of the touch test; only the script uses it. With
// the flag already set, layer 1's script ends at once.
constexpr int kLeverColumn = 57;
constexpr uint8_t kLeverRect = 12, kReloadDoor = 13;
inline constexpr Door kLeverArea = {904, 144, 935, 191, kDoorMarker, 0};
// The caverns' area track (a music number), asked for as soon as layer 1's script runs.
constexpr uint8_t kCaveMusic = 14;
constexpr uint8_t kLeverScript = 10; // ids 1 and 2 name the other playfields' files
constexpr const char* kLeverScriptName = "cave_pf_1_s10.lyr";
// The fireball's pedestal in room 4, past the pad: layer 1's script starts script 11 first, which ends at
// once when the spell was given (its story bit), else waits for Return in the pedestal's rect (a marker),
// gives the fireball and sets the bit.
constexpr int kPedestalColumn = 62;
constexpr uint8_t kPedestalRect = 56, kPedestalScript = 11, kPedestalSpell = 4;
constexpr uint8_t kSpellGivenList = 4, kSpellGivenBit = 24;
inline constexpr Door kPedestalArea = {976, 144, 1023, 191, kDoorMarker, 0};
constexpr const char* kPedestalScriptName = "cave_pf_1_s11.lyr";
// A save crystal in room 10, right of its arrival: layer 1's script starts script 12, which saves at
// Return in the crystal's rect (a marker) and waits for her again, as the town's and the arena's do.
constexpr int kCaveCrystalColumn = 229;
constexpr uint8_t kCaveSaveRect = 57, kCaveSaveScript = 12;
inline constexpr Door kCaveSaveArea = {3664, 144, 3695, 191, kDoorMarker, 0};
constexpr const char* kCaveSaveScriptName = "cave_pf_1_s12.lyr";
// The dance: taking the elephant's token in room 12 (its level's item bit) teaches the form, its own item
// given by script 13, which layer 1's script starts as the level loads. It ends at once when she knows
// the dance already, else tests the token's bit every other frame until it is set.
constexpr uint8_t kDanceScript = 13, kTokenItemBit = 35, kElephantFormItem = 18;
constexpr const char* kDanceScriptName = "cave_pf_1_s13.lyr";
// Room 13's story objects at work: layer 1's script starts script 14, which makes the chef by the room's
// left wall (a record of its own) and waits for her in the room's rect (a marker), lets a while pass and
// then sets the coffee machine heating, the rock crumbling and the chef at work; then the spirit sparkles,
// and a while later shows itself as the egg draws magic out of her. Each is found by its id (its record's
// byte 0).
constexpr uint8_t kFolkRect = 58, kFolkScript = 14, kMachineId = 70, kRockId = 71, kSpiritId = 72;
constexpr uint8_t kChefId = 73, kEggId = 74;
constexpr uint8_t kMachineHeating = 20, kRockCrumbling = 19, kSpiritSparkling = 19, kSpiritShown = 20;
constexpr uint8_t kChefBusy = 18, kEggSparkles = 24;
constexpr uint16_t kChefType = 55;
inline constexpr Object kChef = {kChefType, 5146, kArenaFloorY};
constexpr uint16_t kFolkDelay = 60, kSparkleFrames = 40;
inline constexpr Door kFolkArea = {5120, 96, 5631, 191, kDoorMarker, 0};
constexpr const char* kFolkScriptName = "cave_pf_1_s14.lyr";
// The way to the warp places: an Up door at the right end of room 1's one-way ledge (rect 59, its door
// drawn on the ledge) leads to the forest's arrival; the forest's way back arrives at the marker on the
// ledge left of it (rect 60). Once an Up door has been taken, the level enters the others by walking in:
// this one stands in room 1, which she cannot walk back to past the one-way Up door 5.
constexpr uint8_t kForestDoor = 59, kForestReturn = 60;
constexpr int kForestDoorColumn = 15;
inline constexpr Door kForestDoorArea = {240, 96, 255, 127, 0, 0};
inline constexpr Door kForestReturnArea = {200, 96, 215, 127, kDoorMarker, 0};
// The forms' room's way out: an Up door between the pillar and its start (door 11), clear of both so
// that a climb or a jump there takes no door, back to room 4's arrival (door 6). The way in is the
// second ship arena's Up door, to door 11.
constexpr uint8_t kFormsExit = 61, kFormsStart = 11;
constexpr int kFormsExitColumn = 85;
inline constexpr ModeDoor kFormsExitDoor = {{1360, 144, 1375, 191, kDoorRoom, 6}, kDoorModeUp};
// Once the folk are at work, Space within kChefReach px of the chef walks her up to him: the script
// takes her control, walks her to his side she stands on (mode 0), 30 px from him, turns her to him and
// gives her control back.
constexpr uint8_t kChefReach = 64, kChefWalkMode = 0;
constexpr int kChefStandX = kChef.x + 30;
// Room 14's water, script 15 (started as the level loads): in room 14 (rect 62) the pool's depths (rect
// 63) ripple in the playfields, the ripple moving sideways, and the translucent water layer takes the
// pool's surface (rect 64) as its water line, fading as she goes below it; leaving the room starts
// script 17, which stills the ripple, and script 15 waits for her in the room again.
constexpr uint8_t kHazardRoomRect = 62, kPoolDepthsRect = 63, kPoolSurfaceRect = 64;
constexpr uint8_t kWaterScript = 15, kDryScript = 17;
inline constexpr Door kHazardRoomArea = {5632, kScreenRoomTop, 6143, kScreenRoomBottom, kDoorMarker, 0};
inline constexpr Door kPoolDepthsArea = {5920, 96, 6143, 191, kDoorMarker, 0};
inline constexpr Door kPoolSurfaceArea = {5920, 48, 6143, 63, kDoorMarker, 0};
// The ripple's layer kinds: the playfields (bit 0), moving sideways (0x80).
constexpr uint8_t kPoolRippleKinds = 0x81;
constexpr const char* kWaterScriptName = "cave_pf_1_s15.lyr";
constexpr const char* kDryScriptName = "cave_pf_1_s17.lyr";
// The rooms past room 10 chime as each fades in: script 16 (started as the level loads) waits for her in
// rooms 11-14 (rect 65), then starts script 18 at every room switch, which plays sound code 96 (the
// sound kArrivalSound).
constexpr uint8_t kCaveRoomsRect = 65, kArrivalWatchScript = 16, kArrivalScript = 18;
constexpr uint8_t kArrivalSoundCode = 96;
constexpr int32_t kArrivalSound = 218;
inline constexpr Door kCaveRoomsArea = {4096, kScreenRoomTop, 6143, kScreenRoomBottom, kDoorMarker, 0};
constexpr const char* kArrivalWatchScriptName = "cave_pf_1_s16.lyr";
constexpr const char* kArrivalScriptName = "cave_pf_1_s18.lyr";
// The scene's last layer, a translucent water layer (alpha kWaterLayerAlpha of 31) that fades by her
// depth below its water line; it holds no tiles.
constexpr const char* kWaterLayerName = "cave_water_msk1.lyr";
constexpr uint32_t kWaterLayerAlpha = 20;
// The level-exit kind whose level is this scene; 0 when none is.
uint16_t ReloadDoorKind();
// The level-exit kind whose level is the named scene; 0 when none is.
uint16_t LevelExitKind(const char* sceneName);
// Pads a layer's 16-byte rects with markers nobody stands in (at the level's top left corner, in its
// wall) up to count, so that the rects added next keep their indices whatever the lists before hold.
void PadRects16(qzLayerWriter& writer, size_t count);

// The route's links to the other scenes, rects 46 and up of playfield 1. Up at room 1's west end, left
// of the torch, leads to the town's start (its door 0); the town's way back arrives at the marker beside
// it. Up in room 10, half way to the credits door, leads into the ship arena at its arrival; the warp
// after the ship's fight arrives at the marker short of the credits door. The doors' kinds are the
// level exits of the scenes they lead to (LevelExitKind).
constexpr uint8_t kTownDoor = 46, kShipDoor = 47, kWarpArrival = 48, kTownArrival = 49;
constexpr uint8_t kFirstRouteRect = kTownDoor;
inline constexpr Door kTownDoorArea = {16, 144, 47, 191, 0, 0};
inline constexpr Door kShipDoorArea = {3792, 144, 3823, 191, 0, 0};
inline constexpr Door kWarpArrivalArea = {3960, 144, 3975, 191, kDoorMarker, 0};
inline constexpr Door kTownArrivalArea = {56, 144, 71, 191, kDoorMarker, 0};

// The pickups (factory types and the sheet each record names). Gems: large 141-145, medium 146-150,
// small 151-155, colours 0-4 in that order, worth 10, 5 and 1; hearts: 156 large, 157 small (4 health).
constexpr uint16_t kLargeGemType = 141, kMediumGemType = 146, kSmallGemType = 151;
constexpr uint16_t kLargeHeartType = 156, kSmallHeartType = 157;
constexpr uint16_t kLargeGemAsset = 140, kMediumGemAsset = 141, kSmallGemAsset = 142, kHeartAsset = 144;
constexpr uint32_t GemValue(uint16_t type) {
    return type >= kLargeGemType && type < kMediumGemType    ? 10
           : type >= kMediumGemType && type < kSmallGemType  ? 5
           : type >= kSmallGemType && type < kLargeHeartType ? 1
                                                             : 0;
}
constexpr uint32_t kGemColours = 5;
using GemRow = Object[kGemColours];
// Where the route runs on the floor, one gem of each colour: the small ones in room 1 between her start
// and door 1, the medium ones in room 2 between door 2 and the spikes, the large ones in room 3 between
// door 4 and the ladder. She takes them all on the way.
inline constexpr GemRow kRoomOneGems = {{151, 187, 191, kSmallGemAsset},
                                        {152, 194, 191, kSmallGemAsset},
                                        {153, 201, 191, kSmallGemAsset},
                                        {154, 208, 191, kSmallGemAsset},
                                        {155, 214, 191, kSmallGemAsset}};
inline constexpr GemRow kRoomTwoGems = {{146, 298, 191, kMediumGemAsset},
                                        {147, 306, 191, kMediumGemAsset},
                                        {148, 314, 191, kMediumGemAsset},
                                        {149, 322, 191, kMediumGemAsset},
                                        {150, 330, 191, kMediumGemAsset}};
inline constexpr GemRow kRoomThreeGems = {{141, 552, 191, kLargeGemAsset},
                                          {142, 564, 191, kLargeGemAsset},
                                          {143, 576, 191, kLargeGemAsset},
                                          {144, 588, 191, kLargeGemAsset},
                                          {145, 600, 191, kLargeGemAsset}};
// Off the route: a large gem on the one-way ledge above her run in room 1.
inline constexpr Object kLedgeGem = {143, 232, kLedgeRow * 16 - 1, kLargeGemAsset};
// A medium gem on the pool's bottom in room 3, that she swims past.
inline constexpr Object kPoolGem = {146, 700, (kPoolBottomRow + 1) * 16 - 1, kMediumGemAsset};
// A small heart in room 2 past the pit. It sways as it floats down and comes to rest some 16 px to the
// right, where she runs on to door 3, out of reach of the arrival at door 10.
inline constexpr Object kPitHeart = {kSmallHeartType, 452, kFloorRow * 16 - 1, kHeartAsset};
// A large heart in room 10 between the arrival and the crystal, on her walk to it: she saves with her
// health full, and the rooms past it and the ship's fight start from there.
inline constexpr Object kCrystalHeart = {kLargeHeartType, 3644, kFloorRow * 16 - 1, kHeartAsset};
constexpr uint32_t RowValue(const GemRow& gems) {
    uint32_t value = 0;
    for (const Object& gem : gems) value += GemValue(gem.type);
    return value;
}

// (asset name, bytes) for each file.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

// The 20-byte layer record of an object: its asset, type and position, the other bytes zero.
std::array<uint8_t, 20> ObjectRecord(const Object& object);

// The colour of palette index i in the layer palette (15-bit).
uint16_t LayerColor(uint32_t index);
// The layer palette's 256 colours.
std::vector<uint16_t> LayerPalette();
// The index of an asset name in the name table, 0 for a name it lacks.
uint16_t AssetIndex(const char* name);
// A script layer over a tile set: one empty block, for its actions.
qzLayerWriter ScriptLayer(const char* tileSet);
// A scene of the one layer over the cave's palette.
std::vector<uint8_t> OneLayerScene(const char* layerName);
// One cell painted over an arena's plain tiles: level column, row, metatile and type.
struct Cell {
    int column, row;
    uint16_t metatile;
    uint8_t type;
};
// Two blocks from firstBlock of the layer's top row: a floor between walls at leftColumn and 31 columns on,
// then the cells given.
void AddPlainArena(qzLayerWriter& writer, int leftColumn, uint32_t firstBlock,
                   const std::vector<Cell>& cells = {});
// A layer of its own scene, two blocks wide over a tile set (the cave's unless named) and the cave's types:
// a floor between walls at its ends, then the cells given; room 0 the whole layer and room 1 the same,
// where she plays.
qzLayerWriter PlainRoomLayer(const char* tileSet = "cave_pf.ts4", const std::vector<Cell>& cells = {});
// The wooden door's two cells, standing on the floor at a column: its top metatile and the one below it
// (the cave's unless given).
std::vector<Cell> DoorCells(int column, uint16_t topTile = kDoorTopTile);
// The wooden door's drawing, 16 x 32: a stone lintel and jambs round a plank door with seams and bands and
// a knob, as the ink each pixel takes, which every tile set colours its own way.
enum class DoorInk : uint8_t { kStone, kPlank, kSeam };
DoorInk DoorPixel(uint32_t x, uint32_t y);

// A script that waits for Return in a rect, runs one action and waits for her again.
std::vector<uint8_t> AtReturnAgainAndAgain(const char* tileSet, uint8_t rect, uint16_t action);

} // namespace demo_level
