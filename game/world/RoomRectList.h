// The room or door rectangles of a layer file, read into Fixed rectangles (right and bottom one pixel
// past the last).
#pragma once

#include <cstdint>
#include <vector>

#include "game/core/LayerFile.h"

class RoomRectList {
public:
    // Reads the layer's 16-byte rectangles (doors) or its 8-byte ones through the resource manager; a
    // missing or broken layer leaves the list empty (logged). False then.
    bool Load(const char* layerName, bool doors);
    // The same from a layer view. An inverted rectangle (its right or bottom before its left or top)
    // keeps its index but holds no point, with a log line naming the layer.
    void LoadFrom(const LayerFile& file, bool doors, const char* layerName = nullptr);

    uint32_t Count() const { return uint32_t(m_rects.size()); }
    const LayerRect* Get(uint32_t index) const { return index < m_rects.size() ? &m_rects[index] : nullptr; }

private:
    std::vector<LayerRect> m_rects;
};
