// The demo data's art for the objects level scripts command: the relic a cleared boss leaves (a gold
// star medallion turning about its upright axis, six frames), and the mer-girl curled up asleep that a
// script bubble's sheet starts as, drawn in the bubble's blues. 4-bit sheets with the origin at the
// centre; the relic comes with the palette it is drawn with.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo_script_objects {

struct SheetInfo {
    const char* name;
    uint32_t frames;
    uint32_t side; // square frames, in pixels
    const char* palette;
    uint32_t row; // the palette row the game draws the sheet with
};

constexpr const char* kItemPalette = "master_global_palette_2.scn";
constexpr uint32_t kItemRow = 2;
constexpr uint32_t kItemFrames = 6;
// The bubble's row of the enemy palette, whose inks the mer-girl uses.
constexpr uint32_t kBubbleRow = 6;

const std::vector<SheetInfo>& Sheets();
// The sheet of name, none when there is no such sheet.
const SheetInfo* FindSheet(const std::string& name);
// side x side palette indices (0..15) of a frame, rows top first; empty for a frame outside it.
std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame);
std::vector<uint8_t> MakeSheet(const SheetInfo& sheet);
// The relic's row of "master_global_palette_2.scn".
void AddRelicColors(std::vector<uint16_t>& colors);
// A maker's rows of that palette.
using PaletteMaker = void (*)(std::vector<uint16_t>& colors);
// The colours of "master_global_palette_2.scn" (15-bit): the relic's row, the lab doorway's, the hint
// eye's, the burn blocks' and the HUD's, in that order, stopping before `until` when it is one of them.
std::vector<uint16_t> SecondPaletteColors(PaletteMaker until = nullptr);

// (asset name, bytes): every sheet and the relic's palette.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_script_objects
