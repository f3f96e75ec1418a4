// Counting the menus' label ink in the demo data's pictures.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/qzDemoTexts.h"

namespace demo_label_ink {

// Whether a pixel (0x..RRGGBB) is within 12 of the labels' ink on each channel.
inline bool IsInk(uint32_t p) {
    for (const uint32_t shift : {0u, 8u, 16u})
        if (std::abs(int(p >> shift & 0xFF) - int(demo_texts::kLabelInk >> shift & 0xFF)) > 12) return false;
    return true;
}

// Pixels of a picture drawn in the labels' ink.
inline int LabelInk(const std::vector<uint32_t>& pixels) {
    int count = 0;
    for (const uint32_t p : pixels) count += IsInk(p);
    return count;
}

// The same over the rows top to bottom (inclusive, clamped) of a picture width pixels wide.
inline int LabelInkInRows(const std::vector<uint32_t>& pixels, uint32_t width, int top, int bottom) {
    int count = 0;
    const int rows = int(pixels.size() / width);
    for (int y = std::max(top, 0); y <= bottom && y < rows; ++y)
        for (uint32_t x = 0; x < width; ++x) count += IsInk(pixels[size_t(y) * width + x]);
    return count;
}

} // namespace demo_label_ink
