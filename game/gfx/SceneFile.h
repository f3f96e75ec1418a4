// A checked view of a scene file (".scn"): the palette pair, then ten layer slots with their asset
// indices and 16.16 factors.
#pragma once

#include <cstdint>

class SceneFile {
public:
    static constexpr uint32_t kLayerSlots = 10;
    static constexpr uint32_t kLayersOffset = 1044;
    static constexpr uint32_t kHorizontalOffset = 1064;
    static constexpr uint32_t kVerticalOffset = 1104;
    static constexpr uint32_t kSize = 1144;

    // False, with a log line naming name, for a file too short to hold its layer slots.
    bool Open(const uint8_t* data, uint32_t size, const char* name);
    bool IsOpen() const { return m_data != nullptr; }

    // 0 (none) for a slot past the last.
    uint16_t LayerAsset(uint32_t slot) const;
    int32_t Horizontal(uint32_t slot) const;
    int32_t Vertical(uint32_t slot) const;

private:
    uint32_t Word(uint32_t offset) const;
    const uint8_t* m_data = nullptr;
};
