// A rect of a script layer's rect table (the layer file's 16-byte rects): level pixels, all four sides
// inclusive.
#pragma once

#include <cstdint>

class LayerFile;

struct ScriptRect {
    uint16_t left = 0, top = 0, right = 0, bottom = 0;

    bool Contains(int32_t x, int32_t y) const { return x >= left && x <= right && y >= top && y <= bottom; }

    // Rect index of the file; false (out untouched) past the file's rect count.
    static bool Read(const LayerFile& file, uint32_t index, ScriptRect* out);
};
