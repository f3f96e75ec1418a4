// The menu screens' pictures in the demo data, of our own plain drawing: one bank per screen, each
// animation a flat plate with a rim (lighter when selected, darker when held down) whose frame carries
// the "world_collision" box the click areas and the focus links read.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/qzEffectBankWriter.h"

namespace demo_menus {

// One picture of a bank: the animation's name, its size in pixels, its fill (0xAARRGGBB) and how many
// times larger it is drawn (the screens' backdrops and bars span the window from a small picture).
struct MenuPicture {
    std::string name;
    uint32_t width, height;
    uint32_t fill;
    float scale = 1.0f;
    // What the picture says, drawn in demo_texts::kLabelInk at labelPixels, its lines linePixels apart
    // (labelPixels when 0); none when null.
    const char* label = nullptr;
    uint32_t labelPixels = 0;
    uint32_t linePixels = 0;
};

// The options' names of their rows, one label line per row; the display mode only scales the picture
// (its values "Full", "Stretch", "Original" say how), so its row is named for that.
constexpr const char* kOptionsRowNames = "Resolution\nScaling\nMusic\nEffects";
// The options' value buttons: wide and high enough for "1920 x 1080" at the screen's size.
constexpr uint32_t kValueWidth = 448, kValueHeight = 96;
// The controls' rows are this many pixels apart: 0.96 units of 64 pixels.
constexpr uint32_t kControlsRowPixels = 61;
// The controls' key and pad boxes: wide enough for the longest label the screen writes in them.
constexpr uint32_t kControlsBoxWidth = 288, kControlsBoxHeight = 40;
// The controls' action names, one line per row in the screen's row order; a last empty line lifts the
// column by half a row, as the rows stand a little above the caption's middle.
const std::string& ControlsRowNames();

// A bank's file name and its pictures; a nine-slice bank's frames also carry the "9slice" box (the
// middle third).
struct MenuBank {
    const char* file;
    std::vector<MenuPicture> pictures;
    bool nineSlice = false;
};

// Every bank the menu screens name, with every animation their tables name.
const std::vector<MenuBank>& Banks();

// The picture's pixels: the fill with a one-twelfth rim drawn lighter (the label not drawn).
std::vector<uint32_t> PlatePixels(const MenuPicture& picture);
// The plate with its label drawn from the outline font (the bare plate without the font).
std::vector<uint32_t> PicturePixels(const MenuPicture& picture, const std::vector<uint8_t>& outlineFont);

// The game over's click areas, never drawn: "button_filebox.anm" holds the retry plate (frame 0) and
// the quit plate (frame 1), each with box 0 round it, drawn with row 0 of "gameover_bottom.scn".
constexpr int16_t kAreaHalfWidth = 64, kAreaHalfHeight = 16;
enum AreaInk : uint8_t { kAreaRim = 1, kRetryFill = 2, kQuitFill = 3 };
std::vector<uint8_t> AreaSheet();
// A whole scene with no layers: the shop's panel shows it as its mode scene.
std::vector<uint8_t> AreaScene();

// "fx_title_screen.pfb": the title's two effects, slow motes rising over the whole screen and the
// logo's sparkle, a group of glints falling off the logo and, after kLogoBoltDelay seconds, lightning
// bolts along its foot. The particles are pulled along by their templates' acceleration (which the
// screen scales to the window). Effect 1 is the glints, 2 the bolts, 3 the group of both.
qzEffectBankSource TitleEffectBank();
constexpr float kMoteRise = 0.6f, kGlintFall = -1.5f;
constexpr const char* kLogoGlintsEffect = "Logo_Glints";
constexpr const char* kLogoBoltEffect = "Logo_Bolts";
constexpr float kLogoBoltDelay = 0.5f, kLogoBoltGrowSeconds = 0.15f;
// The group's offset from the sparkle's place (y up; the sparkle stands 5.5 units right of the logo's
// middle and 4 below it, by the screen's middle): the glints leave the logo's bottom right corner.
constexpr float kLogoSparkleOffset[2] = {-3.4f, 3.2f};
// The bolts' ends in units from the group's place, their width and colour (0xAARRGGBB).
constexpr float kLogoBoltStart[2] = {-4.1f, -0.7f}, kLogoBoltEnd[2] = {-0.1f, -0.7f};
constexpr float kLogoBoltWidth = 0.35f;
constexpr uint32_t kLogoBoltColour = 0xFF60FFFFu;
constexpr uint32_t kLogoBoltPoints = 17, kLogoBolts = 2;

// Name and bytes of each bank, then the areas' sheet and scene and the menus' bitmap font; the labels
// are drawn from the outline font (none without it).
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files(const std::vector<uint8_t>& outlineFont);
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_menus
