// The demo data's conversation art, all our own drawing: the dialogue sprites "dialog_box.anm" (frame 0
// the text box, 1 the answer marker, 2 the page-advance marker; colours in row 15 of the master sprite
// palette) and "selection.anm" (the record marker), the box frame, arrow, yes/no button and pointer
// textures, and two portraits ("tavinka_normal_hires.tex", the heroine, and "mayor_normal_hires.tex", a
// harbourmaster in a peaked cap).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo_dialogue {

constexpr uint32_t kPaletteRow = 15;

// The text box of frame 0 around the sprite's origin, in pixels: its drawn panel, and box 0 inside its
// border, where the text goes.
struct Edges {
    int16_t left, right, top, bottom;
};
constexpr Edges kPanel = {0, 239, -56, -1};
constexpr Edges kTextArea = {6, 233, -50, -7};

// Inks 1-4 of the row are the flame splash's.
enum Ink : uint8_t { kClear = 0, kBorder = 6, kPaper, kPaperShade, kMarker, kMarkerLight };

// The 256 x 64 pixels of frame 0 (the panel from its top-left corner), rows top first.
std::vector<uint8_t> BoxPixels();
// Sets the sprites' colours into row kPaletteRow of a 256-colour sprite palette (15-bit).
void AddColors(std::vector<uint16_t>& colors);

// The portraits' textures (names as the portrait table gives them for the wide layout).
constexpr const char* kHeroinePortraitTexture = "tavinka_normal_hires.tex";
constexpr const char* kHarbourPortraitTexture = "mayor_normal_hires.tex";
constexpr uint32_t kPortraitSide = 128;

// (asset name, bytes) for each file.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_dialogue
