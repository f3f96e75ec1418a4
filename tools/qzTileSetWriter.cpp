/*
 * Collects tiles and metatiles in memory and lays them out as a tile set's bytes; the Add calls
 * return indices, and sizes are checked only in Write.
 */
#include "tools/qzTileSetWriter.h"

uint32_t qzTileSetWriter::AddTile(const std::vector<uint8_t>& pixels) {
    m_tiles.push_back(pixels);
    return TileCount() - 1;
}

uint32_t qzTileSetWriter::AddMetatile(uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft,
                                      uint32_t bottomRight) {
    m_metatiles.insert(m_metatiles.end(), {topLeft, topRight, bottomLeft, bottomRight});
    return MetatileCount() - 1;
}

std::vector<uint8_t> qzTileSetWriter::Write() const {
    const uint32_t count = MetatileCount();
    // The header stores the count in 16 bits.
    if (count > 0xFFFF) return {};
    std::vector<uint8_t> out(8, 0);
    out[0] = m_eightBit ? 1 : 0;
    out[2] = static_cast<uint8_t>(count);
    out[3] = static_cast<uint8_t>(count >> 8);
    for (uint32_t reference : m_metatiles)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(reference >> (8 * i)));
    for (const std::vector<uint8_t>& tile : m_tiles) {
        if (tile.size() != 64) return {};
        if (m_eightBit) {
            out.insert(out.end(), tile.begin(), tile.end());
        } else {
            // Two pixels share a byte, the left one in the low nibble: 3 and 10 give 0xA3. Only
            // the low four bits of an index are kept.
            for (size_t i = 0; i < 64; i += 2)
                out.push_back(static_cast<uint8_t>((tile[i] & 15) | (tile[i + 1] & 15) << 4));
        }
    }
    return out;
}
