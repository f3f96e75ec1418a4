// Writes tile sets (".ts4" 4-bit, ".ts8" 8-bit): +0 u8 flags (bit 0: 8 bits per pixel), +1 u8 0,
// +2 u16 metatile count, +4 u32 0, then four u32 tile references per metatile (top-left, top-right,
// bottom-left, bottom-right), then the 8 x 8 tiles (32 bytes each at 4 bits, low nibble left; 64 at 8).
// A reference: bits 0-25 tile index, 26-27 flip (1 horizontal, 2 vertical), 28-31 palette row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class qzTileSetWriter {
public:
    static constexpr uint32_t Reference(uint32_t tile, uint32_t flip = 0, uint32_t paletteRow = 0) {
        return (tile & 0x3FFFFFF) | (flip & 3) << 26 | (paletteRow & 15) << 28;
    }

    explicit qzTileSetWriter(bool eightBit = false) : m_eightBit(eightBit) {}
    // A tile of 64 palette indices, rows top first; returns its index.
    uint32_t AddTile(const std::vector<uint8_t>& pixels);
    // A metatile of four references; returns its index.
    uint32_t AddMetatile(uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft, uint32_t bottomRight);

    // The file's bytes; empty when a tile does not hold 64 pixels or there are more than 65535 metatiles.
    std::vector<uint8_t> Write() const;

    uint32_t TileCount() const { return static_cast<uint32_t>(m_tiles.size()); }
    uint32_t MetatileCount() const { return static_cast<uint32_t>(m_metatiles.size() / 4); }

private:
    bool m_eightBit;
    std::vector<std::vector<uint8_t>> m_tiles;
    std::vector<uint32_t> m_metatiles;
};
