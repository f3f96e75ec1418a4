// The demo data's treasure chests: a small and a large wooden chest with metal bands and a lock, in five
// frames each (closed, the lid swinging back over three, open with the treasure glinting inside), as
// 4-bit sheets drawn on row 10 of the master sprite palette. The origin is the middle of the bottom row,
// where the chest stands; box 0 is its body against the tiles, box 1 where the whip strikes it (up to
// the heroine's waist, where she lashes).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo_chests {

// A box as left, right, top, bottom around the origin, in pixels.
struct Box {
    int16_t left, right, top, bottom;
};

struct SheetInfo {
    const char* name;
    uint32_t size; // the square texture's side, one a frame
    uint32_t chestWidth, baseHeight, lidHeight;
};

constexpr uint32_t kFrames = 5;
constexpr uint32_t kClosedFrame = 0, kOpenFrame = 4;
constexpr uint32_t kPaletteRow = 10;

const std::vector<SheetInfo>& Sheets();
// The sheet of name, none when there is no such sheet.
const SheetInfo* FindSheet(const std::string& name);
// Box 0 (body) or 1 (struck) of a frame: the closed chest's, whatever the lid does.
Box FrameBox(const SheetInfo& sheet, uint32_t box);
// size x size palette indices (0..15) of a frame, rows top first; empty for a frame outside it.
std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame);
std::vector<uint8_t> MakeSheet(const SheetInfo& sheet);

// Sets the chests' colours into row 10 (inks 5 to 9 and 11 to 13) of a 256-colour sprite palette
// (15-bit); their bands draw with the pike ball's steel in inks 1 and 2 of that row.
void AddColors(std::vector<uint16_t>& master);

// (asset name, bytes): every sheet.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_chests
