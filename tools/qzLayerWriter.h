// Writes layer files (".lyr"): a 20-byte header (u16 flags, map width and height in blocks, block count,
// object-record count, 8-byte and 16-byte rectangle counts, tile-type set asset, an unread word, tile-set
// asset), three map planes of width x height u16 (plane 0 the block numbers; planes 1 and 2 written as
// zeros), 20-byte object records, 8-byte rectangles {left, top, right, bottom}, 16-byte rectangles
// {left, top, right, bottom, kind, target, value, flags}, 512-byte blocks of 16 x 16 tile words and,
// with flag 0x40, 256 attribute bytes per block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class qzLayerWriter {
public:
    static constexpr uint16_t kFlag_Attribute5Bits = 0x10;
    static constexpr uint16_t kFlag_DrawIndex10Bits = 0x20;
    static constexpr uint16_t kFlag_SeparateAttributes = 0x40;

    struct Rect8 {
        uint16_t left, top, right, bottom;
    };
    struct Rect16 {
        uint16_t left, top, right, bottom, kind, target, value, flags;
    };
    using Block = std::array<uint16_t, 256>;
    using Attributes = std::array<uint8_t, 256>;

    // A map of width x height blocks, every cell block 0.
    qzLayerWriter(uint16_t width, uint16_t height, uint16_t flags = 0);

    // A tile word from a draw index and a collision attribute, by the writer's flags (with flag 0x40
    // the attribute goes to the attribute bytes instead).
    uint16_t Word(uint16_t drawIndex, uint8_t attribute) const;

    void SetCell(uint16_t x, uint16_t y, uint16_t block);
    // Returns the block's number.
    uint16_t AddBlock(const Block& words, const Attributes& attributes = {});
    void AddObjectRecord(const std::array<uint8_t, 20>& record) { m_objects.push_back(record); }
    void AddRect8(const Rect8& rect) { m_rects8.push_back(rect); }
    void AddRect16(const Rect16& rect) { m_rects16.push_back(rect); }
    size_t Rect16Count() const { return m_rects16.size(); }
    // A script action record: key frame (byte 0), parameters p1-p3 (bytes 1-3), p4 (u16 at byte 4), flags
    // (byte 6, bit 4 the flip X), type (u16 at byte 14) and position (s16 at bytes 16 and 18).
    void AddActionRecord(uint16_t type, uint8_t keyFrame, uint8_t p1 = 0, uint8_t p2 = 0, uint8_t p3 = 0,
                         uint16_t p4 = 0, uint8_t flags = 0, int16_t x = 0, int16_t y = 0);
    // A rect of the script rect table (the 16-byte rects), inclusive pixels; the other fields zero.
    void AddScriptRect(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom) {
        m_rects16.push_back(Rect16{left, top, right, bottom, 0, 0, 0, 0});
    }
    void SetTileTypeAsset(uint16_t index) { m_typeAsset = index; }
    void SetTileSetAsset(uint16_t index) { m_tileSetAsset = index; }
    // Overrides the block count written in the header (a broken file for tests).
    void SetHeaderBlockCount(uint16_t count) {
        m_blockCountOverride = count;
        m_overrideBlocks = true;
    }

    std::vector<uint8_t> Write() const;

private:
    uint16_t m_width, m_height, m_flags;
    uint16_t m_typeAsset = 0, m_tileSetAsset = 0;
    uint16_t m_blockCountOverride = 0;
    bool m_overrideBlocks = false;
    std::vector<uint16_t> m_cells;
    std::vector<Block> m_blocks;
    std::vector<Attributes> m_attributes;
    std::vector<std::array<uint8_t, 20>> m_objects;
    std::vector<Rect8> m_rects8;
    std::vector<Rect16> m_rects16;
};
