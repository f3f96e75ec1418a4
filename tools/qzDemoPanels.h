// The subscreen's and the pause menu's pictures in the demo data: the inventory's backdrop with the
// grid's twelve wells, the map of the land, "pause_menu.anb" with the menu's backdrop, title and
// its four buttons in their up, down and selected looks, the slots' item sheet "usable_items.anm" and
// the map's two markers (drawn with "hud_pal.scn").
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo_panels {

// The textures' size: the handheld screen, which the panel's backdrops fill.
constexpr uint32_t kWidth = 256, kHeight = 192;
// 0xAARRGGBB.
constexpr uint32_t kSteel = 0xFF2C3444u, kWell = 0xFF56607Au, kWellRim = 0xFF9AA6C0u;
constexpr uint32_t kSea = 0xFF1C5C9Cu, kLand = 0xFF4C9C44u, kSand = 0xFFD8C07Cu;
// A grid slot's well: 24 px square, its top-left at the slot's place.
constexpr int32_t kWellSize = 24;

// "usable_items.anm": frame 2k shows kSlotItems[k] and 2k + 1 the same item highlighted; frame 0 in the
// empty row is the empty slot. Each frame is 32 px square from the slot's place, so at the slots'
// scale of 0.75 it fills the well.
constexpr uint32_t kSlotFrames = 36, kSlotSize = 32;
constexpr uint32_t kItemRow = 0, kEmptyRow = 1;
constexpr uint8_t kSlotItems[kSlotFrames / 2] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3, 40, 41, 22, 23, 20, 21};
// The frame's inks (kSlotSize square, rows top first); empty past the last frame.
std::vector<uint8_t> SlotPixels(uint32_t frame);
// The empty slot's row of the carousel's palette: every ink a shade of the wells' steel.
void AddEmptySlotColors(std::vector<uint16_t>& colors);

// The map's markers, "mapmarker.an4" (where she is: a red pin head) and "selection.anm" (the warp
// panel's chosen place: a gold ring), one frame each in "hud_pal.scn"'s carousel row; each frame is
// kMarkerSize square and centred on the marker's place.
constexpr uint32_t kMarkerSize = 16;
constexpr const char* kMarkerSheet = "mapmarker.an4";
constexpr const char* kSelectionSheet = "selection.anm";
// The frame's inks (kMarkerSize square, rows top first).
std::vector<uint8_t> MarkerPixels();
std::vector<uint8_t> SelectionPixels();

// The grid's cursor, "bracket.anm": four gold corners round a kCursorBox square centred on the cursor's
// place, kCursorLine thick, in "hud_pal.scn"'s carousel row. The panel draws it at half size round a
// slot's well and whole round the key-item row's middle entry.
constexpr const char* kCursorSheet = "bracket.anm";
constexpr uint32_t kCursorBox = 56, kCursorLine = 4;
constexpr uint8_t kCursorInk = 1; // the carousel row's gold
std::vector<uint8_t> CursorPixels(); // 64 x 64 inks, the box in its middle

// The warp list's buttons, drawn at 0.2 by 0.1 of their pictures: a plate of kWarpButtonWidth x
// kWarpButtonHeight panel pixels each, the focused one lit gold.
constexpr const char* kWarpButtonUp = "config_screen_action_name_box_up.tex";
constexpr const char* kWarpButtonDown = "config_screen_action_name_box_down.tex";
constexpr const char* kWarpButtonSelected = "config_screen_action_name_box_selected.tex";
constexpr uint32_t kWarpButtonWidth = 56, kWarpButtonHeight = 11;
constexpr uint32_t kWarpPlate = 0xFF203048u, kWarpLit = 0xFFC89028u;
std::vector<uint32_t> WarpButtonPixels(bool lit, bool down);

// The texture's pixels, rows top first.
std::vector<uint32_t> InventoryPixels();
std::vector<uint32_t> MapPixels();

// The shop's pictures. Its backdrop is the inventory's with the shop's name on a plate above the wells
// and the price's caption; the panel draws the others at its own scales (0.13 the buy button, 0.09 the
// question's box, 0.204 the answers' arrow, 0.3 the gem), so each is as many pixels as the panel's size
// for it over its scale.
constexpr const char* kShopBackdrop = "shopremake01_ipadnative.tex";
constexpr const char* kBuyButton = "shop_buyit.tex";
constexpr const char* kQuestionBox = "shop_buy_yesno_box.tex";
constexpr const char* kAnswerArrow = "shop_buy_arrow.tex";
constexpr const char* kBigGem = "gem_big.tex";
constexpr uint32_t kShopPlate = 0xFF3A2C48u;
constexpr uint32_t kShopTitleX = 8, kShopTitleY = 4, kShopTitleWidth = 96, kShopTitleHeight = 34;
constexpr uint32_t kShopPriceX = 34, kShopPriceY = 127, kShopPriceWidth = 60, kShopPriceHeight = 22;
constexpr uint32_t kBuyWidth = 214, kBuyHeight = 128;
constexpr uint32_t kQuestionWidth = 1000, kQuestionHeight = 500;
constexpr uint32_t kArrowSize = 112, kGemSize = 40;
// The shop's pictures' pixels, rows top first; the words drawn from the outline font (none without it).
std::vector<uint32_t> ShopPixels(const std::vector<uint8_t>& outlineFont);
std::vector<uint32_t> BuyPixels(const std::vector<uint8_t>& outlineFont);
std::vector<uint32_t> QuestionBoxPixels();
std::vector<uint32_t> ArrowPixels();
std::vector<uint32_t> GemPixels();
// The animations of "pause_menu.anb", in the order of their pages.
const std::vector<const char*>& PauseAnimations();

// The panel's two mode scenes, "hud_bg.scn" and "mapscreen.scn": each a palette pair and one layer of
// one block over an 8-bit tile set, a rim around the handheld screen and clear inside.
struct ModeScene {
    const char* scene;
    const char* layer;
    const char* tileSet;
    uint16_t rim, rimLight; // the layer palette's colours 1 and 2
};
const std::vector<ModeScene>& ModeScenes();
// The rim's width in pixels and the rows of the screen it frames.
constexpr uint32_t kRimWidth = 16, kScreenRows = 12;

// (asset name, bytes): both textures, "pause_menu.anb", "usable_items.anm", the two markers and each
// mode scene with its layer and tile set.
// The pause menu's bars are labelled from the outline font (none without it).
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files(const std::vector<uint8_t>& outlineFont);
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_panels
