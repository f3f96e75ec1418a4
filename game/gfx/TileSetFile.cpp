/*
 * Checks a tile-set file held in memory and decodes its metatiles into 16 x 16 texel cells. Open
 * validates the sizes and records where the tiles start; Reference and DecodeMetatile then read
 * straight from the caller's bytes. Both test the data pointer first, so a view that was refused
 * yields 0 or false.
 */
#include "game/gfx/TileSetFile.h"

#include <cstring>

#include "engine/core/qzByteRead.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzReportOnce.h"
#include "game/core/PanicLog.h"
#include "game/core/TileDecoderTable.h"

namespace {

// Clears row by row at the destination's pitch, leaving the texels beside the tile untouched.
void ClearTile(uint16_t* destination, uint32_t pitch) {
    for (uint32_t row = 0; row < kTileSide; ++row) std::memset(destination + row * pitch, 0, kTileSide * 2);
}

} // namespace

bool TileSetFile::Open(const uint8_t* data, uint32_t size, const char* name) {
    // Cleared first and set again only after the last check, so a refused file leaves the view
    // closed even if it was open before. The counts may still be those of the earlier file.
    m_data = nullptr;
    m_name = name ? name : "";
    // Every lookup of a refused set opens it again: the file is said once.
    const auto firstFault = [&] { return qzReportOnce::FirstForFile(m_name, data, size); };
    if (!data || size < kHeaderSize) {
        if (firstFault())
            qzPrintf("TileSetFile(ERROR) : tile set %s has %u bytes, shorter than its header\n", m_name,
                     size);
        return false;
    }
    const uint32_t count = uint32_t(data[2]) | uint32_t(data[3]) << 8;
    if (count == 0) {
        // A zeroed file reads so: every cell of its layers would be drawn empty without a word.
        if (firstFault()) qzPrintf("TileSetFile(ERROR) : tile set %s holds no metatiles\n", m_name);
        return false;
    }
    const uint64_t tiles = kHeaderSize + uint64_t(count) * kMetatileRecordSize;
    if (tiles > size) {
        if (firstFault())
            qzPrintf("TileSetFile(ERROR) : tile set %s: %u metatiles do not fit in %u bytes\n", m_name, count,
                     size);
        return false;
    }
    m_outside = {};
    m_size = size;
    m_eightBit = (data[0] & 1) != 0;
    m_metatileCount = count;
    // Tiles follow the last record: with 2 metatiles they start at 8 + 2 * 16 = 40.
    m_tilesOffset = uint32_t(tiles);
    // The division drops a partial tile at the end: 70 bytes of 4-bit tiles count as 2, and the
    // last 6 bytes are never decoded.
    m_tileCount = (size - m_tilesOffset) / (m_eightBit ? kTileBytes8bpp : kTileBytes4bpp);
    m_data = data;
    return true;
}

uint32_t TileSetFile::Reference(uint32_t metatile, uint32_t quarter) const {
    if (!m_data || metatile >= m_metatileCount || quarter > 3) return 0;
    return LoadU32(m_data + kHeaderSize + metatile * kMetatileRecordSize + quarter * 4);
}

bool TileSetFile::DecodeMetatile(uint32_t index, const uint16_t* converted, uint16_t* destination,
                                 uint32_t pitch) const {
    if (!m_data) return false;
    if (index >= m_metatileCount) {
        if (m_outside.First(m_name, m_data, m_size))
            Panicf("metatile %u outside tile set %s (%u metatiles); no more such lines for it", index, m_name,
                   m_metatileCount);
        // Bit 1 of q picks the lower half and bit 0 the right half, so at pitch 16 quarter 3
        // starts at texel 8 * 16 + 8 = 136.
        for (uint32_t q = 0; q < 4; ++q)
            ClearTile(destination + (q >> 1) * kTileSide * pitch + (q & 1) * kTileSide, pitch);
        return true;
    }
    const uint32_t tileBytes = m_eightBit ? kTileBytes8bpp : kTileBytes4bpp;
    bool transparent = false;
    for (uint32_t q = 0; q < 4; ++q) {
        const uint32_t reference = Reference(index, q);
        uint16_t* at = destination + (q >> 1) * kTileSide * pitch + (q & 1) * kTileSide;
        const uint32_t tile = TileIndexOf(reference);
        // Only this quarter is blanked; the others still decode. Blank texels count as
        // transparent.
        if (tile >= m_tileCount) {
            if (m_outside.First(m_name, m_data, m_size))
                Panicf("tile %u outside tile set %s (%u tiles); no more such lines for it", tile, m_name,
                       m_tileCount);
            ClearTile(at, pitch);
            transparent = true;
            continue;
        }
        // Palette row 3 starts at colour 48. Tiles of 8 bits index all 256 colours, so their row
        // bits are ignored.
        const uint16_t* palette = m_eightBit ? converted : converted + PaletteRowOf(reference) * 16;
        // The compound assignment calls the decoder even when transparent is already true; a
        // short-circuiting test would leave later quarters unwritten.
        transparent |= SelectTileDecoder(m_eightBit, FlipOf(reference))(
            at, pitch, m_data + m_tilesOffset + size_t(tile) * tileBytes, palette);
    }
    return transparent;
}
