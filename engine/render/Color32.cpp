/*
 * Combines packed colours one byte at a time, at shifts 0, 8, 16 and 24, so alpha is treated like
 * the other channels.
 */
#include "engine/render/Color32.h"

Color32 Color32::AddSaturate(Color32 a, Color32 b) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum = ((a.argb >> shift) & 0xFF) + ((b.argb >> shift) & 0xFF);
        // Capped before packing: 200 + 100 = 300 would otherwise spill into the next channel.
        result |= (sum > 255 ? 255u : sum) << shift;
    }
    return {result};
}

void Color32::Modulate(Color32 other) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float x = float((argb >> shift) & 0xFF) / 255.0f;
        const float y = float((other.argb >> shift) & 0xFF) / 255.0f;
        // For example, 128 by 128 gives 64.25, stored as 64.
        result |= uint32_t(x * y * 255.0f) << shift;
    }
    argb = result;
}
