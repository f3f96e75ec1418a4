/*
 * Assembles a scene of fixed size from a palette pair and ten layer slots. Write stores the slots
 * as three parallel arrays, low byte first, and applies the cut last.
 */
#include "tools/qzSceneWriter.h"

#include <algorithm>

namespace {
void PutScene16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}
void PutScene32(std::vector<uint8_t>& out, size_t at, int32_t v) {
    const uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(u >> (8 * i));
}
} // namespace

qzSceneWriter::qzSceneWriter(std::vector<uint8_t> palettes) : m_palettes(std::move(palettes)) {
    m_palettes.resize(kPaletteBytes, 0);
}

bool qzSceneWriter::AddLayer(uint16_t layerAsset, int32_t horizontal, int32_t vertical) {
    if (m_used >= kLayerSlots) return false;
    SetLayer(m_used, layerAsset, horizontal, vertical);
    return true;
}

void qzSceneWriter::SetLayer(uint32_t slot, uint16_t layerAsset, int32_t horizontal, int32_t vertical) {
    if (slot >= kLayerSlots) return;
    m_slots[slot] = Slot{layerAsset, horizontal, vertical};
    // One past the highest slot written: after slot 4 is set, AddLayer continues at 5 and leaves
    // holes below alone.
    m_used = std::max(m_used, slot + 1);
}

std::vector<uint8_t> qzSceneWriter::Write() const {
    std::vector<uint8_t> out(kSize, 0);
    std::copy(m_palettes.begin(), m_palettes.end(), out.begin());
    for (uint32_t i = 0; i < kLayerSlots; ++i) {
        PutScene16(out, kLayersOffset + 2 * i, m_slots[i].asset);
        // Ten 2-byte assets take 20 bytes and ten 4-byte factors 40, so the factors start at 1064
        // and 1104 and end at 1144.
        PutScene32(out, kLayersOffset + 20 + 4 * i, m_slots[i].horizontal);
        PutScene32(out, kLayersOffset + 60 + 4 * i, m_slots[i].vertical);
    }
    if (m_truncate < out.size()) out.resize(m_truncate);
    return out;
}
