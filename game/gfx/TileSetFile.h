// A checked view of a tile-set file (".ts4" 4-bit, ".ts8" 8-bit): +0 u8 flags (bit 0: 8 bits per
// pixel); +2 u16 metatile count n; +8 n metatile records of four u32 tile references (top-left,
// top-right, bottom-left, bottom-right); then the 8 x 8 tiles (32 or 64 bytes each) to the end.
// A tile reference: bits 0-25 tile index, 26-27 flip (0 none, 1 horizontal, 2 vertical, 3 both),
// 28-31 palette row (4-bit tiles only).
#pragma once

#include <cstdint>

#include "engine/core/qzReportOnce.h"

class TileSetFile {
public:
    static constexpr uint32_t kHeaderSize = 8;
    static constexpr uint32_t kMetatileRecordSize = 16;
    static constexpr uint32_t kMetatileSide = 16;

    static uint32_t TileIndexOf(uint32_t reference) { return reference & 0x3FFFFFF; }
    static uint32_t FlipOf(uint32_t reference) { return reference >> 26 & 3; }
    static uint32_t PaletteRowOf(uint32_t reference) { return reference >> 28; }

    // Binds the bytes (they must outlive the view). False, with a log line naming name (once for the
    // file), when the header or the metatile records do not fit, or there are none.
    bool Open(const uint8_t* data, uint32_t size, const char* name);

    bool IsOpen() const { return m_data != nullptr; }
    bool IsEightBit() const { return m_eightBit; }
    uint32_t MetatileCount() const { return m_metatileCount; }
    uint32_t TileCount() const { return m_tileCount; }
    // Quarter 0..3 of metatile index (0 for an index outside the set).
    uint32_t Reference(uint32_t metatile, uint32_t quarter) const;

    // Decodes metatile index into a 16 x 16 cell (row pitch in texels) through 256 converted
    // (R5G5B5A1) colours: each quarter through the decoder of its flip, a 4-bit one with its palette
    // row. True when any quarter has a pixel of index 0. A metatile index or tile index outside the set
    // leaves its texels 0 (nothing drawn there); the first one logs a panic line, once for the file
    // (however many views of it meet one).
    bool DecodeMetatile(uint32_t index, const uint16_t* converted, uint16_t* destination,
                        uint32_t pitch) const;

private:
    const uint8_t* m_data = nullptr;
    const char* m_name = "";
    uint32_t m_metatileCount = 0;
    uint32_t m_tileCount = 0;
    uint32_t m_tilesOffset = 0;
    bool m_eightBit = false;
    uint32_t m_size = 0;
    // A cut set is met again at every cell that reaches past it, and by every node made of it: it is
    // said once.
    mutable qzReportOnce m_outside;
};
