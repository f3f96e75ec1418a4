/*
 * Reads a layer file in place: Open checks the header, adds up the section sizes in file order and
 * keeps only the header values and the section offsets. The records stay in the caller's buffer,
 * which must outlive their use. The members are filled in after the total has been checked against
 * the file size, so the record readers need only test their index against a count.
 */
#include "game/core/LayerFile.h"

#include "engine/core/qzByteRead.h"
#include "engine/core/qzLog.h"

namespace {
// The fault to the caller, or to the log naming the layer.
void Refuse(std::string* fault, const char* name, const std::string& what) {
    if (fault)
        *fault = what;
    else
        qzPrintf("LayerFile(ERROR) : layer %s: %s\n", name, what.c_str());
}
} // namespace

bool LayerFile::Open(const uint8_t* data, uint32_t size, const char* name, std::string* fault) {
    Close();
    if (!name) name = "";
    if (!data || size < kHeaderSize) {
        Refuse(fault, name, "has " + std::to_string(size) + " bytes, shorter than its header");
        return false;
    }
    const uint16_t width = LoadU16(data + 2), height = LoadU16(data + 4), blocks = LoadU16(data + 6);
    const uint16_t flags = LoadU16(data);
    // Summed in 64 bits, because the largest map, 65535 x 65535 cells of 6 bytes, would overflow
    // 32 bits and could pass the size check. A 100 x 50 map takes 30000 bytes.
    uint64_t at = kHeaderSize + 6ull * width * height;
    const uint64_t objects = at;
    at += uint64_t(LoadU16(data + 8)) * kObjectRecordSize;
    const uint64_t rects8 = at;
    at += uint64_t(LoadU16(data + 10)) * 8;
    const uint64_t rects16 = at;
    at += uint64_t(LoadU16(data + 12)) * 16;
    const uint64_t blockData = at;
    at += uint64_t(blocks) * kBlockBytes;
    const uint64_t attributes = at;
    if (flags & kFlag_SeparateAttributes) at += uint64_t(blocks) * 256;
    if (at > size) {
        Refuse(fault, name,
               std::to_string(width) + " x " + std::to_string(height) + " map, " + std::to_string(blocks) +
                   " blocks and its records need " + std::to_string(at) + " bytes, it has " +
                   std::to_string(size));
        return false;
    }
    m_data = data;
    m_size = size;
    m_flags = flags;
    m_width = width;
    m_height = height;
    m_blockCount = blocks;
    m_objectCount = LoadU16(data + 8);
    m_rect8Count = LoadU16(data + 10);
    m_rect16Count = LoadU16(data + 12);
    m_typeAsset = LoadU16(data + 14);
    m_tileSetAsset = LoadU16(data + 18);
    // The casts lose nothing: each offset is at most the checked total, which is no larger than
    // the 32-bit size.
    m_objectsOffset = uint32_t(objects);
    m_rects8Offset = uint32_t(rects8);
    m_rects16Offset = uint32_t(rects16);
    m_blocksOffset = uint32_t(blockData);
    // Without the separate-attributes flag this is just the end of the blocks, so test the flag
    // before reading there.
    m_attributesOffset = uint32_t(attributes);
    return true;
}

// With separate attributes the whole 16-bit value is the index; otherwise the upper bits are cut
// off. 0x2C05 gives 0x005 with the 10-bit mask and 0x405 with the 11-bit one.
uint16_t LayerFile::DrawIndexMask() const {
    if (m_flags & kFlag_SeparateAttributes) return 0xFFFF;
    return (m_flags & kFlag_DrawIndex10Bits) ? 0x3FF : 0x7FF;
}

const uint8_t* LayerFile::ObjectRecord(uint32_t index) const {
    if (!m_data || index >= m_objectCount) return nullptr;
    return m_data + m_objectsOffset + index * kObjectRecordSize;
}

namespace {
void ReadRect(const uint8_t* at, LayerRect* out) {
    out->left = FixedFromInt(LoadU16(at));
    out->top = FixedFromInt(LoadU16(at + 2));
    // The file stores the last pixel inside the rectangle, and adding 1 makes the edge exclusive:
    // 16 to 31 becomes 16.0 to 32.0, 16 pixels wide.
    out->right = FixedFromInt(LoadU16(at + 4) + 1);
    out->bottom = FixedFromInt(LoadU16(at + 6) + 1);
}
} // namespace

bool LayerFile::Rect8(uint32_t index, LayerRect* out) const {
    if (!m_data || index >= m_rect8Count) return false;
    *out = LayerRect{};
    ReadRect(m_data + m_rects8Offset + 8 * index, out);
    return true;
}

bool LayerFile::Rect16(uint32_t index, LayerRect* out) const {
    if (!m_data || index >= m_rect16Count) return false;
    const uint8_t* at = m_data + m_rects16Offset + 16 * index;
    *out = LayerRect{};
    // The first 8 bytes have the layout of a short rectangle, so both kinds share this reader.
    ReadRect(at, out);
    out->kind = LoadU16(at + 8);
    out->target = LoadU16(at + 10);
    out->value = LoadU16(at + 12);
    out->flags = LoadU16(at + 14);
    return true;
}
