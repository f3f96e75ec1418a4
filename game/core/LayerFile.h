// A checked view of a layer file (".lyr"): the map of 256 x 256-pixel blocks, the blocks' 16 x 16 tile
// words, the collision attributes, the object records and both kinds of rectangles. Every section is
// checked against the file when it is opened; a file whose sections do not fit is refused and reads
// as an empty layer.
//
// Header (little-endian): +0 u16 flags (0x10 the attribute is the top 5 bits of a tile word, else the
// top 6; 0x20 the draw index is 10 bits, else 11; 0x40 words are whole draw indices and attributes are
// separate bytes), +2 map width and +4 height in blocks, +6 block count, +8 object records, +10 8-byte
// rectangles, +12 16-byte rectangles, +14 tile-type set asset, +16 unread, +18 tile-set asset; then three
// map planes of width x height u16 (plane 0 the block numbers), 20-byte object records, the rectangles,
// 512-byte blocks and (flag 0x40) 256 attribute bytes per block.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/qzByteRead.h"
#include "game/core/Fixed.h"

// A rectangle read as Fixed values, right and bottom one pixel past the last (x1 + 1) * 4096.
struct LayerRect {
    Fixed left, top, right, bottom;
    uint16_t kind = 0, target = 0, value = 0, flags = 0; // the 16-byte kind's fields

    // Inclusive on all four sides.
    bool Contains(Fixed x, Fixed y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

class LayerFile {
public:
    static constexpr uint32_t kHeaderSize = 20;
    static constexpr uint32_t kObjectRecordSize = 20;
    static constexpr uint32_t kBlockSide = 16; // tiles
    static constexpr uint32_t kBlockBytes = 512;
    static constexpr uint32_t kTilePixels = 16;
    static constexpr uint16_t kFlag_Attribute5Bits = 0x10;
    static constexpr uint16_t kFlag_DrawIndex10Bits = 0x20;
    static constexpr uint16_t kFlag_SeparateAttributes = 0x40;

    // Binds the bytes (they must outlive the view). False, with a log line naming name, when a section
    // does not fit; the view is then empty. With fault given, what is wrong goes there instead of the
    // log, for a caller that names the file in a line of its own.
    bool Open(const uint8_t* data, uint32_t size, const char* name, std::string* fault = nullptr);
    void Close() { *this = LayerFile(); }

    bool IsOpen() const { return m_data != nullptr; }
    uint16_t Flags() const { return m_flags; }
    uint16_t Width() const { return m_width; }   // blocks
    uint16_t Height() const { return m_height; } // blocks
    uint16_t BlockCount() const { return m_blockCount; }
    uint16_t ObjectCount() const { return m_objectCount; }
    uint16_t Rect8Count() const { return m_rect8Count; }
    uint16_t Rect16Count() const { return m_rect16Count; }
    uint16_t TileTypeAsset() const { return m_typeAsset; }
    uint16_t TileSetAsset() const { return m_tileSetAsset; }

    // 0xFFFF with flag 0x40, else 0x3FF with flag 0x20, else 0x7FF.
    uint16_t DrawIndexMask() const;
    // The block number of a map cell; 0xFFFF outside the map.
    // Inline: tile collision reads a block and an attribute for every probe point.
    uint32_t BlockAt(int32_t blockX, int32_t blockY) const {
        if (!m_data || blockX < 0 || blockY < 0 || blockX >= m_width || blockY >= m_height) return 0xFFFF;
        return LoadU16(m_data + kHeaderSize + 2 * (uint32_t(blockY) * m_width + uint32_t(blockX)));
    }
    // The tile word at (row, column) of a block; 0 (empty) for a block past the count.
    uint16_t TileWord(uint32_t block, uint32_t row, uint32_t column) const {
        if (!m_data || block >= m_blockCount || row >= kBlockSide || column >= kBlockSide) return 0;
        return LoadU16(m_data + m_blocksOffset + block * kBlockBytes + 2 * (row * kBlockSide + column));
    }
    // The collision attribute of a tile; 0 (open) for a block past the count.
    uint8_t Attribute(uint32_t block, uint32_t row, uint32_t column) const {
        if (!m_data || block >= m_blockCount || row >= kBlockSide || column >= kBlockSide) return 0;
        if (m_flags & kFlag_SeparateAttributes)
            return m_data[m_attributesOffset + block * 256 + row * kBlockSide + column];
        const uint16_t word = TileWord(block, row, column);
        return uint8_t((m_flags & kFlag_Attribute5Bits) ? word >> 11 : word >> 10);
    }
    // The 20-byte object record index; none past the count.
    const uint8_t* ObjectRecord(uint32_t index) const;
    // The rectangle index of either kind; false past the count.
    bool Rect8(uint32_t index, LayerRect* out) const;
    bool Rect16(uint32_t index, LayerRect* out) const;

private:
    const uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    uint16_t m_flags = 0, m_width = 0, m_height = 0, m_blockCount = 0;
    uint16_t m_objectCount = 0, m_rect8Count = 0, m_rect16Count = 0, m_typeAsset = 0, m_tileSetAsset = 0;
    uint32_t m_objectsOffset = 0, m_rects8Offset = 0, m_rects16Offset = 0, m_blocksOffset = 0,
             m_attributesOffset = 0;
};
