/*
 * Reads little-endian layer fields through a borrowed pointer, which Open accepts only when every
 * slot fits, so the getters check just the slot.
 */
#include "game/gfx/SceneFile.h"

#include "engine/core/qzLog.h"

bool SceneFile::Open(const uint8_t* data, uint32_t size, const char* name) {
    // Cleared first, so after a failed Open the getters return 0 instead of reading an earlier
    // file.
    m_data = nullptr;
    if (!data || size < kSize) {
        qzPrintf("SceneFile(ERROR) : scene %s has %u bytes, its layer slots need %u\n",
                 name ? name : "(none)", data ? size : 0u, kSize);
        return false;
    }
    m_data = data;
    return true;
}

uint32_t SceneFile::Word(uint32_t offset) const {
    return uint32_t(m_data[offset]) | uint32_t(m_data[offset + 1]) << 8 | uint32_t(m_data[offset + 2]) << 16 |
           uint32_t(m_data[offset + 3]) << 24;
}

uint16_t SceneFile::LayerAsset(uint32_t slot) const {
    if (!m_data || slot >= kLayerSlots) return 0;
    const uint32_t at = kLayersOffset + 2 * slot;
    // Slot 9 reads bytes 1062 and 1063, just before kHorizontalOffset; bytes 0x34, 0x12 give
    // 0x1234.
    return uint16_t(m_data[at] | m_data[at + 1] << 8);
}

int32_t SceneFile::Horizontal(uint32_t slot) const {
    return m_data && slot < kLayerSlots ? int32_t(Word(kHorizontalOffset + 4 * slot)) : 0;
}

int32_t SceneFile::Vertical(uint32_t slot) const {
    return m_data && slot < kLayerSlots ? int32_t(Word(kVerticalOffset + 4 * slot)) : 0;
}
