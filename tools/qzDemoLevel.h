// The demo data's test level, named as the asset-name table names its files: two playfield layers
// ("cave_pf_1.lyr", "cave_pf_1_s1.lyr") over a 4-bit tile set ("cave_pf.ts4") with its palettes
// ("cave_pf_pal.scn"), and the tile types ("types.typ"). Layer 1 is two blocks wide: a floor on tile
// rows 12-15 (attributes in the top five bits of each tile word), a wall on column 31, a slope rising to the
// right at columns 6-9 and a one-way ledge on row 8 at columns 12-15; layer 2 is one block with a floor and a
// ledge.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo_level {

// Tile types.
enum Type : uint8_t { kOpen = 0, kSolid = 1, kSlope = 2, kOneWay = 3, kWater = 4 };
// Metatiles of the tile set.
enum Metatile : uint16_t { kEmpty = 0, kGround = 1, kWall = 2, kSlopeTile = 3, kLedge = 4, kWaterTile = 5 };

constexpr int kFloorRow = 12;
constexpr int kWallColumn = 31;
constexpr int kLedgeRow = 8;

// (asset name, bytes) for each file.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

// The colour of palette index i in the layer palette (15-bit).
uint16_t LayerColor(uint32_t index);

} // namespace demo_level
