// The heads-up display's pictures in the demo data: "top_hud.anm" (gem icon, digits, hearts, the item
// frame and the magic meter), "item_icon.anm" (the selected item), "alwaysrunalert.an4", the
// countdown's "hud_timer.an4", the cutscene bars' "letterbox.anm", the carousel's "inventory.anm" and
// its palette "hud_pal.scn". Inks are 4-bit; the HUD's row of the master sprite palette is full, so it
// draws with colours others set there, and the icons' and timer's rows get theirs from the makers below.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo_hud {

// "top_hud.anm" frames.
constexpr uint32_t kGemFrame = 0, kFirstDigitFrame = 1; // digit d is frame d + 1
constexpr uint32_t kFullHeartFrame = 13, kEmptyHeartFrame = 17, kBlankFrame = 18;
constexpr uint32_t kFullMeterFrame = 19, kEmptyMeterFrame = 69, kTopHudFrames = 70;
// The meter's width in pixels when full; frame f shows (69 - f) / 50 of it, rounded down.
constexpr uint32_t kMeterWidth = 25;
constexpr uint32_t kIconFrames = 11, kInventoryFrames = 30, kTimerFrames = 12, kNoticeFrames = 2;
// The HUD's row of the master sprite palette and the carousel's row of "hud_pal.scn".
constexpr uint32_t kHudRow = 15, kCarouselRow = 0;
// Inks of the HUD's row, whose colours the dialogue and the pickups already set (dark rim, red marker,
// white, glass blue); the carousel's row holds the same colours at the same inks.
enum Ink : uint8_t { kClear = 0, kMagic = 7, kShine = 10, kOutline = 11, kHeart = 14 };
// The bars' height on screen once they rest (they rest 16 px into the view).
constexpr uint32_t kBarHeight = 32;

// Inks of an item icon's palette row: outline, body, shine.
struct IconInks {
    uint32_t row;
    uint8_t outline, body, shine;
};
// The icon frames' rows (frame i draws with IconRows()[i]). Rows other makers fill are drawn with their
// darkest, middle and lightest colours.
const std::vector<IconInks>& IconRows();
// The darkest, middle and lightest inks of a full row of a palette.
IconInks RowInks(const std::vector<uint16_t>& colors, uint32_t row);

// One frame: a texture of the writer's shape and size at (x, y) from the sprite's origin.
struct Frame {
    uint8_t shape = 0, size = 0;
    int16_t x = 0, y = 0;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels; // width x height inks, rows top first
};
// The frames of each sheet; an empty frame (no pixels) past the sheet's end.
Frame TopHudFrame(uint32_t frame);
Frame IconFrame(uint32_t frame);
Frame InventoryFrame(uint32_t frame);
Frame TimerFrame(uint32_t frame);
Frame NoticeFrame(uint32_t frame);
// The master palette row 0 ink the bars are drawn with: its darkest colour.
uint8_t BarInk(const std::vector<uint16_t>& master);

// The item icons' own row of the master sprite palette (the puffs' and the fire's).
void AddColors(std::vector<uint16_t>& master);
// The notice's and the timer's row 0 of "master_global_palette_2.scn".
void AddSecondColors(std::vector<uint16_t>& colors);
// The carousel's palette: row 0 holds the HUD's inks and the items' colours, row 1 the subscreen's
// empty slot.
std::vector<uint16_t> CarouselColors();
// A sheet of the given number of frames, one texture each.
std::vector<uint8_t> WriteSheet(Frame (*make)(uint32_t), uint32_t frames);

// (asset name, bytes): every sheet and "hud_pal.scn".
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_hud
