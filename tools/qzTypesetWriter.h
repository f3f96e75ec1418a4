// Writes tile-type sets (".typ"): u32 n, then n + 1 records of 72 bytes for type indices 0..n: u32 id,
// u32 flags (bits 0-4 class, bit 5 full tile, bits 6-9 solid faces of sides 0-3, bits 10 and up
// categories), then four 16-byte depth profiles for tile sides 0-3.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

class qzTypesetWriter {
public:
    static constexpr uint32_t kFullTile = 1u << 5;
    static constexpr uint32_t kAllFaces = 0xFu << 6;
    static constexpr uint32_t Face(uint32_t side) { return 1u << (6 + side); }
    static constexpr uint32_t Category(uint32_t category) { return category << 10; }

    struct Type {
        uint32_t id = 0;
        uint32_t flags = 0;
        std::array<std::array<uint8_t, 16>, 4> profiles{};
    };

    // Type index 0, open, comes first.
    qzTypesetWriter() { m_types.push_back(Type{}); }
    // Returns the new type's index.
    uint32_t Add(const Type& type) {
        m_types.push_back(type);
        return uint32_t(m_types.size() - 1);
    }
    // A solid block of class cls with every face solid.
    static Type Solid(uint32_t id, uint32_t cls) { return Type{id, cls | kFullTile | kAllFaces, {}}; }
    // A slope rising to the right: the floor at column c is 15 - c pixels down from the tile's top.
    static Type SlopeUpRight(uint32_t id, uint32_t cls);
    // A slope of class cls under a surface line: column c is solid from surface[c] px below the tile's
    // top down to its bottom. Category 1, so a body meets it at its centre from above or below only and
    // walks up and down it instead of stopping at its side.
    static Type Slope(uint32_t id, uint32_t cls, const std::array<uint8_t, 16>& surface);

    std::vector<uint8_t> Write() const;

private:
    std::vector<Type> m_types;
};
