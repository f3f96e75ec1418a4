// The widget kit's pictures in the demo data: the letterbox bars beside and above the handheld screen,
// the achievement banner's frame and the stand-in title's picture.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo_widgets {

// Opaque black, as wide and tall as the bars' boxes (the horizontal one is drawn twice as wide).
constexpr uint32_t kBarWidth = 128, kBarHeight = 300;
constexpr uint32_t kBannerWidth = 256, kBannerHeight = 64;
// The title picture: a teal plate with an orange diamond in its middle.
constexpr uint32_t kTitleWidth = 128, kTitleHeight = 64;
constexpr uint32_t kTitlePlate = 0xFF1E8C8Cu, kTitleDiamond = 0xFFF08020u; // 0xAARRGGBB

// Name and ".tex" bytes of each picture.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_widgets
