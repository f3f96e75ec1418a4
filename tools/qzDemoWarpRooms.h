// The demo data's warp places: two scenes under the names of the warp table's destinations, each one
// playfield layer two blocks wide over the cave's types, a floor between two walls.
// A warp to a destination arrives at its script door's room: door 52 of playfield 0 for both.
//
// Each scene has tile art of its own ("forest_pf.ts4", "desertplayfield01_opt.ts4", their colours in the
// "_pal.scn" files of the same names): a backdrop painted in the open cells behind her, the forest's
// woods under a leaf canopy between two tree trunks over a mossy floor, the desert's sky over dunes
// between sandstone walls over sand. The wardrobe is drawn in the forest's tiles, where Return swaps.
//
// "forest2_0.scn" (destination 1): the warp altar near the right wall, where she arrives. Its rect starts
// script 6: Up in front of it opens the warp panel from this place's entry; a chosen destination's
// conversation plays and she warps there, a closed panel waits for Up again.
//
// Left of the altar stands the wardrobe: walking into its rect starts script 5, where Return swaps her
// costume (the fade to black and back) and then saves the game, and it waits for Return again.
//
// "desert0_0.scn" (destination 5): the ambush. Walking right into rect 20 starts script 11, a script
// layer file of no actions whose crabs come in: two at once, on both sides of the rect, and a third that
// waits past the view's right edge until the camera reaches it; a scripted slime comes in with the first
// two.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/qzDemoEnemies.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzLocTextWriter.h"

namespace demo_warp_rooms {

// The level state of both scenes.
constexpr uint32_t kArea = 40;
constexpr int16_t kFloorY = demo_level::kFloorRow * 16 - 1;
// The warp table's entries and the door every warp into these scenes arrives at, in room 1 (the
// whole layer again: room 0 is the level's).
constexpr uint8_t kForestEntry = 1, kDesertEntry = 5;
constexpr uint8_t kArrival = 52;
constexpr uint32_t kRoom = 1;

constexpr const char* kForestScene = "forest2_0.scn";
constexpr const char* kForestLayer = "forest2_pf_1.lyr";
constexpr uint16_t kAltarType = 132;
inline constexpr demo_level::Object kAltar = {kAltarType, 400, kFloorY};
constexpr uint8_t kAltarRect = 20, kAltarScript = 6;
constexpr const char* kAltarScriptName = "forest2_pf_1_s6.lyr";
inline constexpr demo_level::Door kAltarArea = {352, 144, 415, 191, demo_level::kDoorMarker, 0};
// She arrives in front of the altar.
inline constexpr demo_level::Door kForestArrivalArea = {360, 144, 375, 191, demo_level::kDoorMarker, 0};
constexpr uint8_t kWardrobeRect = 21, kWardrobeScript = 5;
inline constexpr demo_level::Door kWardrobeArea = {200, 144, 231, 191, demo_level::kDoorMarker, 0};
constexpr const char* kWardrobeScriptName = "forest2_pf_1_s5.lyr";

// The ways on, each an Up door drawn as a wooden door, after the arrival: the forest's west end leads back
// to the cave's ledge; the desert's west end back to the forest's arrival and its east end, past the
// ambush, into the timed room. Standing in the forest opens the warp list's forest and desert.
constexpr uint8_t kForestExit = 53, kDesertExit = 53, kDesertOnward = 54;
constexpr int kWestDoorColumn = 1, kEastDoorColumn = 30;
inline constexpr demo_level::Door kWestDoorArea = {16, 144, 31, 191, 0, 0};
inline constexpr demo_level::Door kEastDoorArea = {480, 144, 495, 191, 0, 0};
constexpr uint8_t kWarpList = 10;

// The forest's art: the floor's moss, the woods behind her, the wardrobe's wood; the columns and rows
// of the wardrobe's cells (two wide, three high, standing on the floor in its rect).
constexpr const char* kForestTileSet = "forest_pf.ts4";
inline constexpr demo_enemies::Rgb8 kForestMoss = {72, 152, 56}, kForestWoods = {24, 64, 56},
                                    kWardrobeWood = {184, 112, 200};
constexpr int kWardrobeColumn = 13, kWardrobeRow = demo_level::kFloorRow - 3;

constexpr const char* kDesertScene = "desert0_0.scn";
constexpr const char* kDesertLayer = "desert_pf1.lyr";
constexpr uint8_t kAmbushRect = 20, kAmbushScript = 11;
inline constexpr demo_level::Door kAmbushArea = {200, 144, 231, 191, demo_level::kDoorMarker, 0};
// She arrives near the left wall, left of the ambush's rect.
inline constexpr demo_level::Door kDesertArrivalArea = {40, 144, 55, 191, demo_level::kDoorMarker, 0};
// The desert's art: sand underfoot, the sky behind her.
constexpr const char* kDesertTileSet = "desertplayfield01_opt.ts4";
inline constexpr demo_enemies::Rgb8 kDesertSand = {232, 200, 128}, kDesertSky = {136, 200, 248};
// Both rooms' tile sets hold the wooden door in this metatile and the next, in the cave door's colours
// (stone, planks, seams), so that a way on looks the same everywhere.
constexpr uint16_t kDoorTopTile = 5;
inline constexpr demo_enemies::Rgb8 kDoorStone = {200, 200, 200}, kDoorPlank = {200, 160, 80},
                                    kDoorSeam = {60, 40, 70};
constexpr const char* kAmbushScriptName = "desert_pf1_s11.lyr";
// The crabs and the byte 1 of each record: 0 comes in at once, non-zero waits for the camera.
constexpr uint16_t kCrabType = 24;
struct AmbushCrab {
    demo_level::Object crab;
    uint8_t waits;
};
inline constexpr AmbushCrab kAmbushCrabs[] = {
    {{kCrabType, 120, kFloorY}, 0}, {{kCrabType, 300, kFloorY}, 0}, {{kCrabType, 470, kFloorY}, 1}};
// A slime the script drives (its record carries a script object id) comes in with the first crabs,
// on her way, in view while it rises out of a red shadow, before it moves.
constexpr uint16_t kSlimeType = 39;
constexpr uint8_t kAmbushSlimeId = 12;
inline constexpr demo_level::Object kAmbushSlime = {kSlimeType, 260, kFloorY};

// The conversations of the two destinations, as the destination conversation table numbers them: one
// page each, which turns by itself after kDestinationPageFrames.
constexpr uint16_t kForestConversation = 608, kDesertConversation = 604;
constexpr uint8_t kDestinationPageFrames = 40;
void AddConversations(qzLocTextSource& source);

// (asset name, bytes): both scenes, their layers and the wardrobe's and the ambush's script layers.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_warp_rooms
