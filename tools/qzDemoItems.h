// The demo data's one-of-a-kind items: the key, the heart holder, the magic jam, the warp squid and the
// sheet of items she holds up ("you_got_items.anm": the monkey and elephant tokens, the beans, the
// grinder, the flag item and the two half keys), as 4-bit 16 x 16 sheets. Every picture rests on the
// middle of its bottom row; box 0 is the body against the tiles, box 1 the box she takes it with.
// The key, the heart holder, the jam and the half keys draw with the master sprite palette; the
// squid with "master_uncommon_palette_1.scn" and the other held items with "master_bttm_palette_1.scn",
// both made here.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo_items {

// A box as left, right, top, bottom around the origin, in pixels.
struct Box {
    int16_t left, right, top, bottom;
};

struct SheetInfo {
    const char* name;
    uint32_t frames;
    uint32_t row; // the palette row every frame is drawn with
};

constexpr uint32_t kSize = 16; // every frame is 16 x 16
constexpr uint32_t kKeyRow = 6, kHolderRow = 7, kJamRow = 14, kSquidRow = 3, kHeldRow = 0;
constexpr uint32_t kKeyFrames = 3, kHolderFrames = 3, kJamFrames = 3, kSquidFrames = 4;
// The held items' frames; the others of the sheet are blank.
constexpr uint32_t kHeldFrames = 26;
constexpr uint32_t kMonkeyToken = 5, kElephantToken = 7, kBeans = 20, kGrinder = 21, kFlagItem = 23,
                   kHalfKey1 = 24, kHalfKey2 = 25;
// The half keys draw with the master palette's row 0 (the heroine's inks), the rest of the sheet with
// the bottom palette's.
inline constexpr uint32_t kDrawnHeldFrames[] = {kMonkeyToken, kElephantToken, kBeans,   kGrinder,
                                                kFlagItem,    kHalfKey1,      kHalfKey2};
constexpr const char* kUncommonPalette = "master_uncommon_palette_1.scn";
constexpr const char* kBottomPalette = "master_bttm_palette_1.scn";

const std::vector<SheetInfo>& Sheets();
// The sheet of name, none when there is no such sheet.
const SheetInfo* FindSheet(const std::string& name);
// Box 0 (body) or 1 (collect) of a sheet's frames.
Box FrameBox(const SheetInfo& sheet, uint32_t box);
// 16 x 16 palette indices (0..15) of a frame, rows top first; empty for a frame outside the sheet.
std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame);
std::vector<uint8_t> MakeSheet(const SheetInfo& sheet);

// Sets the key's, the heart holder's and the jam's colours into the master sprite palette (15-bit,
// 256 entries): row 7 inks 8 to 15 and row 14. The key takes the gold of the gems' row 6 as it is.
void AddColors(std::vector<uint16_t>& master);
// The sprite colours of the two palettes made here: the squid's row, the held items' row.
std::vector<uint16_t> UncommonColors();
std::vector<uint16_t> BottomColors();

// (asset name, bytes): every sheet.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();
// (asset name, bytes): the two palette scenes.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Palettes();

} // namespace demo_items
