// The demo data's sheets for the story objects and markers the cave's rooms hold that no other maker
// draws: the spider that unfolds and dances, the coffee machine, the rock that crumbles, the floating
// spirit, the warp altar (awake and asleep), the position marker and the speckled egg a script fills with
// magic. Flat shapes in a few inks, 4-bit,
// every box of a frame set to the drawing's body. The rows of the uncommon palette and of the second
// global palette that the spider, the machine, the rock and the altar use are this maker's own; the
// spirit, the marker and the egg draw with inks the master palette's rows already hold.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo_placed_art {

constexpr const char* kMasterPalette = "master_global_palette_1.scn";
constexpr const char* kSecondPalette = "master_global_palette_2.scn";
constexpr const char* kUncommonPalette = "master_uncommon_palette_1.scn";

// The inks a drawing uses: outline, body, its shade, its light and an accent (eyes, steam, glow).
struct Inks {
    uint8_t outline, body, shade, light, accent;
};
// Own rows take inks 1 to 5 in that order.
inline constexpr Inks kOwnInks = {1, 2, 3, 4, 5};

enum class Drawing : uint8_t { kSpider, kMachine, kRock, kSpirit, kAltar, kSleepingAltar, kMarker, kEgg };

struct SheetInfo {
    const char* name;
    Drawing drawing;
    uint32_t frames;
    const char* palette;
    uint32_t row;
    bool ownRow; // the row's colours are this maker's
    Inks inks;
    uint8_t shape, size; // the texture's shape and size
    int16_t x, y;        // the texture's corner from the origin
    int16_t box[4];      // left, right, top, bottom from the origin
};

const std::vector<SheetInfo>& Sheets();
const SheetInfo* FindSheet(const std::string& name);
// The frame's palette indices, its texture's width x height, rows top first; empty outside the sheet.
std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame);

// Sets the rows this maker owns in the named palette into its 256 colours (others are left alone).
void AddColors(const char* palette, std::vector<uint16_t>& colors);
// AddColors for the second global palette, as its maker lists its rows' makers.
void AddSecondColors(std::vector<uint16_t>& colors);
// The 15-bit colour of an own row's ink.
uint16_t RowColor(const char* palette, uint32_t row, uint8_t ink);

// (asset name, bytes): the sheets.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_placed_art
