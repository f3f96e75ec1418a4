// A packed colour: a 32-bit word A8R8G8B8, so its bytes in memory are b, g, r, a.
#pragma once

#include <cstdint>

struct Color32 {
    uint32_t argb = 0;

    // Per channel sum, each channel capped at 255.
    static Color32 AddSaturate(Color32 a, Color32 b);
    // In place, per channel: this / 255 x other / 255 x 255, truncated.
    void Modulate(Color32 other);

    bool operator==(const Color32&) const = default;
};
