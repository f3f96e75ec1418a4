// The demo data's clay jugs, "jug.anm": sixteen 32 x 32 frames in four groups of four, one group a jug
// size (frames 0-3 the large jug, 4-7 the medium, 8-11 the small, 12-15 the great painted one), in which
// a glint runs across the glaze. Drawn with inks 6-15 of row 8 of the master sprite palette (the
// launcher has inks 1-5). The origin is the middle of the bottom row, where the jug stands; box 0 is the
// body the shards start in, box 1 the box her attacks hit: the jug's width, and at least kHitHeight
// high so that a lash at her waist breaks even the small jug.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo_jugs {

constexpr uint32_t kSide = 32;
constexpr uint32_t kFramesPerJug = 4, kJugs = 4, kFrames = kFramesPerJug * kJugs;
constexpr uint32_t kPaletteRow = 8;
constexpr uint8_t kFirstInk = 6;
constexpr int16_t kHitHeight = 28;
// The first frame of each size, as the jug kinds 2 (small), 3 (medium), 4 (large) and 5 (great) show it.
constexpr uint32_t kFirstFrameSmall = 8, kFirstFrameMedium = 4, kFirstFrameLarge = 0, kFirstFrameGreat = 12;

// A box as left, right, top, bottom around the origin, in pixels.
struct Box {
    int16_t left, right, top, bottom;
};

// Box 0 (body) or 1 (hit) of a frame.
Box FrameBox(uint32_t frame, uint32_t box);
// kSide x kSide palette indices of a frame, rows top first; empty for a frame outside the sheet.
std::vector<uint8_t> FramePixels(uint32_t frame);
std::vector<uint8_t> MakeSheet();

// Sets the jugs' colours into row kPaletteRow (inks kFirstInk to 15) of a 256-colour sprite palette.
void AddColors(std::vector<uint16_t>& master);

// (asset name, bytes): the sheet.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_jugs
