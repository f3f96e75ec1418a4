// The demo data's door art: the lab doorway, a steel frame whose grate drops over the opening (frame 0
// open, frames 1-12 the grate coming down, 13 shut, 14 shut and padlocked), and the forest key that
// rises from a forest door as it unlocks. 4-bit sheets; the doorway's origin is the middle of its bottom
// row (where it stands on the floor), the key's its centre. The doorway's box 0 is its opening, box 2
// the place the heroine stands to use it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo_doors {

// A box as left, right, top, bottom around the origin, in pixels.
struct Box {
    int16_t left, right, top, bottom;
};

struct SheetInfo {
    const char* name;
    uint32_t frames;
    uint32_t width, height; // the texture, one a frame
    bool centred;           // origin in the middle instead of the bottom middle
    const char* palette;    // the scene palette the game draws it with
    uint32_t row;
};

constexpr uint32_t kDoorwayFrames = 15;
constexpr uint32_t kOpenFrame = 0, kShutFrame = 13, kLockedFrame = 14;
constexpr uint32_t kDoorwayRow = 1;
constexpr uint32_t kKeyRow = 6;
constexpr const char* kDoorPalette = "master_global_palette_2.scn";
constexpr const char* kKeyPalette = "master_global_palette_1.scn";
// The opening's height in pixels, which the grate covers when shut.
constexpr uint32_t kOpeningHeight = 42;

const std::vector<SheetInfo>& Sheets();
// The sheet of name, none when there is no such sheet.
const SheetInfo* FindSheet(const std::string& name);
// Rows of the opening the grate covers in a doorway frame.
uint32_t GrateRows(uint32_t frame);
// Box 0 (the opening) or 2 (where she stands to use it) of a frame; others are empty.
Box FrameBox(const SheetInfo& sheet, uint32_t frame, uint32_t box);
// width x height palette indices (0..15) of a frame, rows top first; empty for a frame outside it.
std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame);
std::vector<uint8_t> MakeSheet(const SheetInfo& sheet);

// The doorway's colours into its row (inks 1 to 9) of a 256-colour sprite palette (15-bit) of the door
// palette. The forest key draws with the pickups' gold and green inks of the master palette's row 6.
void AddColors(std::vector<uint16_t>& doorPalette);

// (asset name, bytes): every sheet.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_doors
