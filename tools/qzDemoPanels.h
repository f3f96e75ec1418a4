// The subscreen's and the pause menu's pictures in the demo data: the inventory's backdrop with the
// grid's twelve wells, the map of the land, and "pause_menu.anb" with the menu's backdrop, title and
// its four buttons in their up, down and selected looks.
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

// The texture's pixels, rows top first.
std::vector<uint32_t> InventoryPixels();
std::vector<uint32_t> MapPixels();
// The animations of "pause_menu.anb", in the order of their pages.
const std::vector<const char*>& PauseAnimations();

// (asset name, bytes): both textures and "pause_menu.anb".
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_panels
