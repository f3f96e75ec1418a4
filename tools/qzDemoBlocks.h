// The demo data's art for the breakable blocks and the golem statue: a masonry block and a mossy boulder
// that the elephant breaks, a water cube for bubbles, a crate and a hay bale that burn, the whip blocks
// (eight colours in three styles and a plain grey one), and the stone golem whose chest rune glows. 4-bit
// sheets with the origin at the middle of the bottom edge (where they stand); box 0 (the solid body) and
// box 1 (where attacks land) cover the whole block. The whip blocks come with the palette they draw with.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo_blocks {

// A box as left, right, top, bottom around the origin, in pixels, edges included.
struct Box {
    int16_t left, right, top, bottom;
};

struct SheetInfo {
    const char* name;
    uint32_t frames;
    uint32_t width, height; // the texture, one a frame
    const char* palette;    // the scene palette the game draws it with
};

constexpr const char* kMasterPalette = "master_global_palette_1.scn";
constexpr const char* kEnemyPalette = "master_enemy_palette_1.scn";
constexpr const char* kItemPalette = "master_global_palette_2.scn";
constexpr const char* kUncommonPalette = "master_uncommon_palette_1.scn";

// Rows: the bash block shares the rubble's row of the master palette; the boulder and the golem have
// rows of their own there; the bubble block a row of the enemy palette, the burn blocks one of the item
// palette, the whip blocks two of their own palette.
constexpr uint32_t kBlockRow = 3, kBoulderRow = 9, kGolemRow = 10, kBubbleRow = 10, kBurnRow = 7;
constexpr uint32_t kWhipRow = 7, kWhipDarkRow = 8;
// The whip sheet: eight colours bevelled, eight as bricks (drawn in the dark row), eight studded, then
// the plain grey block.
constexpr uint32_t kWhipVariants = 8, kWhipFrames = 3 * kWhipVariants + 1, kWhipPlain = 24;
constexpr uint32_t kCrate = 0, kHayBale = 1;
// The golem's rune: dim, glowing, bright.
constexpr uint32_t kGolemFrames = 3;
// The golem's own inks of the master palette's row 10 (the pike ball and the chests colour the others).
constexpr uint8_t kGolemOwnInks[] = {10, 14, 15};

const std::vector<SheetInfo>& Sheets();
// The sheet of name, none when there is no such sheet.
const SheetInfo* FindSheet(const std::string& name);
// The palette row a frame is drawn with.
uint32_t FrameRow(const SheetInfo& sheet, uint32_t frame);
// Box 0 (body) or 1 (hit) of a frame.
Box FrameBox(const SheetInfo& sheet, uint32_t frame, uint32_t box);
// width x height palette indices (0..15) of a frame, rows top first; empty for a frame outside it.
std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame);
std::vector<uint8_t> MakeSheet(const SheetInfo& sheet);

// The boulder's row and the golem's own inks of row 10 of the master sprite palette (15-bit, 256 colours).
void AddColors(std::vector<uint16_t>& master);
// The bubble block's row of the enemy palette.
void AddEnemyColors(std::vector<uint16_t>& enemy);
// The burn blocks' row of the item palette.
void AddItemColors(std::vector<uint16_t>& item);
// The whip blocks' palette: their bright row and their dark row.
std::vector<uint16_t> UncommonColors();

// (asset name, bytes): every sheet and the whip blocks' palette.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_blocks
