// The widget kit's pictures in the demo data: the letterbox bars beside and above the handheld screen,
// and the achievement banner's frame.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo_widgets {

// Opaque black, as wide and tall as the bars' boxes (the horizontal one is drawn twice as wide).
constexpr uint32_t kBarWidth = 128, kBarHeight = 300;
constexpr uint32_t kBannerWidth = 256, kBannerHeight = 64;

// Name and ".tex" bytes of each picture.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_widgets
