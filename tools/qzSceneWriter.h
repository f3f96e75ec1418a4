// Writes scene files (".scn"): the 1024-byte palette pair, 20 bytes the level does not read, then ten
// layer slots: u16 asset indices of layer files (0 none, in drawing order), s32 horizontal factors and
// s32 vertical factors (or alphas), both 16.16 fixed point.
#pragma once

#include <cstdint>
#include <vector>

class qzSceneWriter {
public:
    static constexpr uint32_t kPaletteBytes = 1024;
    static constexpr uint32_t kLayerSlots = 10;
    static constexpr uint32_t kLayersOffset = 1044;
    static constexpr uint32_t kSize = 1144;
    static constexpr int32_t kOne = 0x10000; // 1.0 in 16.16

    // A scene over the given palette pair (padded or cut to 1024 bytes).
    explicit qzSceneWriter(std::vector<uint8_t> palettes = {});

    // Fills the next free slot; false when all ten are taken.
    bool AddLayer(uint16_t layerAsset, int32_t horizontal = kOne, int32_t vertical = kOne);
    // Writes a slot directly (slot 0..9), holes included.
    void SetLayer(uint32_t slot, uint16_t layerAsset, int32_t horizontal = kOne, int32_t vertical = kOne);
    // Writes only the first size bytes (a cut file for tests).
    void Truncate(uint32_t size) { m_truncate = size; }

    std::vector<uint8_t> Write() const;

private:
    struct Slot {
        uint16_t asset = 0;
        int32_t horizontal = 0;
        int32_t vertical = 0;
    };
    std::vector<uint8_t> m_palettes;
    Slot m_slots[kLayerSlots];
    uint32_t m_used = 0;
    uint32_t m_truncate = UINT32_MAX;
};
