// The menu screens' pictures in the demo data, of our own plain drawing: one bank per screen, each
// animation a flat plate with a rim (lighter when selected, darker when held down) whose frame carries
// the "world_collision" box the click areas and the focus links read.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo_menus {

// One picture of a bank: the animation's name, its size in pixels, its fill (0xAARRGGBB) and how many
// times larger it is drawn (the screens' backdrops and bars span the window from a small picture).
struct MenuPicture {
    std::string name;
    uint32_t width, height;
    uint32_t fill;
    float scale = 1.0f;
};

// A bank's file name and its pictures; a nine-slice bank's frames also carry the "9slice" box (the
// middle third).
struct MenuBank {
    const char* file;
    std::vector<MenuPicture> pictures;
    bool nineSlice = false;
};

// Every bank the menu screens name, with every animation their tables name.
const std::vector<MenuBank>& Banks();

// The picture's pixels: the fill with a one-twelfth rim drawn lighter.
std::vector<uint32_t> PlatePixels(const MenuPicture& picture);

// Name and bytes of each bank.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_menus
