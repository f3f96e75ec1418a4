// The demo data's people and creatures of the town square: a boy in two shirts (the townsfolk's row
// and its alternative), a guard, the uncle, the puppy, a gull and a fish, and the cave's story folk and
// its chef (in his white hat, idle, or tossing a pan at work), as
// 4-bit sheets with the origin at the feet (the fish's at its middle), every box of a frame set to the
// body; and the two npc palettes whose rows they are drawn in. Frames a clip never shows repeat the
// figure's first drawing.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo_townsfolk {

constexpr const char* kNpcPalette1 = "master_npc_palette_1.scn";
constexpr const char* kNpcPalette2 = "master_npc_palette_2.scn";

// Inks of every figure's row.
enum Ink : uint8_t {
    kClear = 0,
    kOutline,
    kSkin,
    kHair,
    kShirt,
    kShirtDark,
    kTrousers,
    kEye,
    kBeak,
};

struct SheetInfo {
    const char* name;
    uint32_t frames;
    const char* palette;
    uint32_t row;
    int16_t box[4]; // left, right, top, bottom from the origin
};

// Rows of "master_npc_palette_1.scn": the boy's two, the guard's.
constexpr uint32_t kBoyRow = 0, kBoyAltRow = 1, kGuardRow = 8;
// Rows of "master_npc_palette_2.scn": the puppy's, the chef's, the gull's, the uncle's; the cave folk's
// (the woman in teal, the pale girl in the magenta dress).
constexpr uint32_t kPuppyRow = 5, kChefRow = 6, kGullRow = 7, kUncleRow = 9, kVessaRow = 10,
                   kMarrowinRow = 12;
// The chef's sheet: standing frames, then from kChefWorkFrame on the frames with the pan in his hand
// (drawn in the kBeak ink, which only they use).
constexpr uint32_t kChefFrames = 24, kChefWorkFrame = 16;

const std::vector<SheetInfo>& Sheets();
const SheetInfo* FindSheet(const std::string& name);
// The frame's palette indices, its texture's width x height, rows top first; empty outside the sheet.
std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame);

// A row's shirt colour (15-bit) as the palettes hold it.
uint16_t ShirtColor(const char* palette, uint32_t row);
// The 256 colours of one of the two palettes.
std::vector<uint16_t> PaletteColors(const char* palette);

// (asset name, bytes): the sheets and the two palettes.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_townsfolk
