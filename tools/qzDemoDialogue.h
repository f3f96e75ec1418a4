// The demo data's conversation art, all our own drawing: the dialogue sprites "dialog_box.anm" (frame 0
// the text box, 1 the answer marker, 2 the page-advance marker; colours in row 15 of the master sprite
// palette) and "selection.anm" (the record marker), the box frame, arrow, yes/no button and pointer
// textures, and three portraits ("tavinka_normal_hires.tex", the heroine, "mayor_normal_hires.tex", a
// harbourmaster in a peaked cap, and "quillo_normal_hires.tex", the uncle in his wide hat).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/script/DialogueTextBox.h"

namespace demo_dialogue {

constexpr uint32_t kPaletteRow = 15;

// Edges in pixels, inclusive.
struct Edges {
    int16_t left, right, top, bottom;
};
// The dialogue places its box sprite at (8, 224) from the view's top-left corner, below the view, and
// its text box at box 0 of frame 0 moved by the text box's offset. Frame 0 draws the panel over the
// view's bottom rows, and box 0 puts three lines of text on the panel.
constexpr int16_t kBoxSpriteX = 8, kBoxSpriteY = 224;
constexpr Edges kScreenPanel = {12, 243, 116, 191};
constexpr Edges kScreenText = {20, 235, 122, 185};
constexpr Edges kPanel = {kScreenPanel.left - kBoxSpriteX, kScreenPanel.right - kBoxSpriteX,
                          kScreenPanel.top - kBoxSpriteY, kScreenPanel.bottom - kBoxSpriteY};
constexpr Edges kTextArea = {
    kScreenText.left - DialogueTextBox::kTextLeft, kScreenText.right - DialogueTextBox::kTextLeft,
    kScreenText.top - DialogueTextBox::kTextTop, kScreenText.bottom - DialogueTextBox::kTextTop};
// The markers follow the box (the answer marker 3 px below its origin, the advance marker 38 px): their
// frames draw them above the panel at the speaker's side, and in its bottom right corner.
constexpr int16_t kAnswerMarkerTop = kScreenPanel.top - 10 - (kBoxSpriteY + 3);
constexpr int16_t kAdvanceMarkerTop = kScreenPanel.bottom - 12 - (kBoxSpriteY + 38);

// Inks 1-4 of the row are the flame splash's, 5-10 the hourglass pickup's.
enum Ink : uint8_t { kClear = 0, kBorder = 11, kPaper, kPaperShade, kMarker, kMarkerLight };

// The 256 x 96 pixels of frame 0, the panel in its bottom rows from its left column, rows top first.
std::vector<uint8_t> BoxPixels();
// Sets the sprites' colours into row kPaletteRow of a 256-colour sprite palette (15-bit).
void AddColors(std::vector<uint16_t>& colors);

// The portraits' textures (names as the portrait table gives them for the wide layout).
constexpr const char* kHeroinePortraitTexture = "tavinka_normal_hires.tex";
constexpr const char* kHarbourPortraitTexture = "mayor_normal_hires.tex";
// The uncle's, and the colour of his coat in it (A8R8G8B8).
constexpr const char* kUnclePortraitTexture = "quillo_normal_hires.tex";
constexpr uint32_t kUncleCoat = 0xFFD860F0u;
// Drawn on a 128-pixel square grid, then enlarged to the width the dialogue slides them by (480 at
// scale 0.18: 86 units, from the screen's side) and lengthened down to behind the text box.
constexpr uint32_t kPortraitSide = 128;
constexpr uint32_t kPortraitWidth = 480, kPortraitHeight = 640;

// (asset name, bytes) for each file.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_dialogue
