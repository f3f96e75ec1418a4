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
// The banner frame's rim and its see-through inside.
constexpr uint32_t kBannerRim = 0xFFD8A838u, kBannerInside = 0xE0182028u;

// Name and ".tex" bytes of each picture.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_widgets
