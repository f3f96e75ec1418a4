// The read-only collision view of a layer file with its tile-type set: every 16 x 16-pixel tile has a
// type index, and the typeset's 72-byte record of that index gives its class, its solid faces, its
// categories and four depth profiles, the solid shape seen from each side. Whole pixels throughout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/qzByteRead.h"
#include "engine/resource/qzResourceHandleSlot.h"
#include "game/core/LayerFile.h"

struct qzResourceHandle;

struct TileType {
    static constexpr uint32_t kRecordSize = 72;
    static constexpr uint32_t kFullTile = 1u << 5;

    uint32_t id;
    uint32_t flags;
    uint8_t profiles[4][16];

    uint32_t Class() const { return ClassOf(flags); }
    uint32_t Categories() const { return CategoriesOf(flags); }
    bool HasSolidFace(uint32_t side) const { return HasSolidFaceIn(flags, side); }
    static uint32_t ClassOf(uint32_t flags) { return flags & 31; }
    static uint32_t CategoriesOf(uint32_t flags) { return flags >> 10; }
    static bool HasSolidFaceIn(uint32_t flags, uint32_t side) { return (flags >> (6 + side) & 1) != 0; }
    // Pixels of solid behind tile side's face at (px, py) inside the tile, 0 where it is open.
    uint32_t GetSideDepth(uint32_t px, uint32_t py, uint32_t side) const {
        return SideDepthIn(profiles[0], px, py, side);
    }
    // The same over a record's 64 profile bytes where they lie.
    static uint32_t SideDepthIn(const uint8_t* profileBytes, uint32_t px, uint32_t py, uint32_t side) {
        uint32_t c, i;
        switch (side & 3) {
        case 0:
            c = px, i = py;
            break;
        case 1:
            c = 15 - px, i = py;
            break;
        case 2:
            c = py, i = px;
            break;
        default:
            c = 15 - py, i = px;
            break;
        }
        const uint32_t d = profileBytes[(side & 3) * 16 + (i & 15)];
        return c < d ? 0 : c - d + 1;
    }
};
static_assert(sizeof(TileType) == TileType::kRecordSize);

struct TileFilter {
    enum Mode : uint32_t { kClassMask = 1, kClassEquals = 2, kIdMask = 3, kIdEquals = 4 };

    uint32_t mode = 0;
    uint32_t value = 0;
    uint32_t anyOf = 0;
    uint32_t allOf = 0;
    uint32_t noneOf = 0;
    uint32_t notAllOf = 0;

    // Inline, as the rest of the tile tests: they run for every probe point of every moving body.
    bool AcceptsType(const TileType& type) const { return AcceptsType(type.id, type.flags); }
    bool AcceptsCategories(const TileType& type) const { return AcceptsCategories(type.flags); }
    // The same over a record's id and flags words.
    bool AcceptsType(uint32_t id, uint32_t flags) const {
        switch (mode) {
        case kClassMask:
            return (value >> TileType::ClassOf(flags) & 1) != 0;
        case kClassEquals:
            return TileType::ClassOf(flags) == value;
        case kIdMask:
            return (value >> (id & 31) & 1) != 0;
        case kIdEquals:
            return id == value;
        default:
            return true;
        }
    }
    bool AcceptsCategories(uint32_t flags) const {
        const uint32_t cat = TileType::CategoriesOf(flags);
        if (anyOf && !(cat & anyOf)) return false;
        if (allOf && (cat & allOf) != allOf) return false;
        if (noneOf && (cat & noneOf)) return false;
        if (notAllOf && (cat & notAllOf) == notAllOf) return false;
        return true;
    }
    // The filter without categories in mask: they leave every mask and join noneOf.
    TileFilter Excluding(uint32_t mask) const {
        TileFilter f = *this;
        f.noneOf |= mask;
        f.anyOf &= ~mask;
        f.allOf &= ~mask;
        f.notAllOf &= ~mask;
        return f;
    }
    // The filter requiring any of the categories in mask: they join anyOf and leave the others.
    TileFilter RequiringAny(uint32_t mask) const;
};

namespace Zd {
class CollisionLayer;
}

struct TileProbe {
    const Zd::CollisionLayer* layer = nullptr;
    TileFilter filter;
    uint32_t sampleSpacing = 16;
    uint32_t checkSolidFace = 1;
};

// The face of a tile a body side meets: 0 <-> 1, 2 <-> 3.
inline uint32_t OppositeSide(uint32_t side) {
    return side ^ 1;
}
// Contact bits: 1 <-> 2, 4 <-> 8, anything else 0.
uint32_t OppositeDirectionBit(uint32_t bit);
// The tile test over a record's id and flags words and its profile bytes.
inline bool TileMatchesWords(uint32_t id, uint32_t flags, const uint8_t* profileBytes, uint32_t px,
                             uint32_t py, uint32_t tileSide, const TileFilter& filter, bool checkSolidFace,
                             bool checkDepth) {
    if (!filter.AcceptsType(id, flags) || !filter.AcceptsCategories(flags)) return false;
    if (checkSolidFace && !TileType::HasSolidFaceIn(flags, tileSide)) return false;
    if (checkDepth && !(flags & TileType::kFullTile) &&
        TileType::SideDepthIn(profileBytes, px, py, tileSide) == 0)
        return false;
    return true;
}
inline bool TileMatches(const TileType& type, uint32_t px, uint32_t py, uint32_t tileSide,
                        const TileFilter& filter, bool checkSolidFace, bool checkDepth) {
    return TileMatchesWords(type.id, type.flags, type.profiles[0], px, py, tileSide, filter, checkSolidFace,
                            checkDepth);
}

namespace Zd {

class CollisionLayer {
public:
    CollisionLayer() = default;
    // Acquires the layer resource by name and builds from it.
    explicit CollisionLayer(const char* layerName);
    ~CollisionLayer() { Release(); }
    CollisionLayer(const CollisionLayer&) = delete;
    CollisionLayer& operator=(const CollisionLayer&) = delete;

    // Holds the layer resource and the typeset its header names (through the asset-name table). A
    // layer whose sections do not fit, or a missing typeset, answers open everywhere.
    bool Build(qzResourceHandle* layer);
    // The same over bytes the caller keeps alive. A typeset whose count disagrees with its size is read
    // as far as it holds records, with a log line naming it; one without a solid face is refused.
    bool Bind(const uint8_t* layer, uint32_t layerSize, const uint8_t* typeset, uint32_t typesetSize,
              const char* name, const char* typesetName = nullptr);
    void Release();

    // Width and height in pixels.
    int32_t PixelWidth() const { return int32_t(m_file.Width()) * 256; }
    int32_t PixelHeight() const { return int32_t(m_file.Height()) * 256; }
    uint32_t TypeCount() const { return m_typeCount; }
    // A number no other binding shares, 0 while nothing is bound: a bound layer's tiles never change,
    // so what was found under one binding holds while it lasts.
    uint64_t Binding() const { return m_binding; }

    // The type index at pixel (x, y), 16-bit arithmetic as the layer addresses blocks 0..255.
    // Inline: every probe point of every moving body asks it.
    uint8_t GetTileType(uint16_t x, uint16_t y) const {
        const uint32_t block = m_file.BlockAt(x >> 8, y >> 8);
        if (block == 0xFFFF && (int32_t(x >> 8) >= m_file.Width() || int32_t(y >> 8) >= m_file.Height()))
            return 0;
        // The tile index is 16 bits: blocks past 255 wrap onto the low ones.
        const uint16_t tile = uint16_t(block * 256 + ((y >> 4) & 15) * 16 + ((x >> 4) & 15));
        return m_file.Attribute(tile >> 8, (tile >> 4) & 15, tile & 15);
    }
    // 0 at x <= 0, y <= 0 or beyond the layer.
    uint8_t GetTileTypeAt(int32_t x, int32_t y) const;
    // The record of the type at a point; none when the typeset has none.
    const TileType* GetTileTypeInfoAt(int32_t x, int32_t y) const;
    const TileType* TypeRecord(uint32_t index) const {
        if (!m_types || index >= m_typeCount) return nullptr;
        return reinterpret_cast<const TileType*>(m_types + size_t(index) * TileType::kRecordSize);
    }

    // The tile tests read the record where it lies (it may be unaligned): its two words and the one
    // profile byte a depth needs, not a copy of all 72 bytes. Inline, as the lookups above.
    bool TestTile(int32_t x, int32_t y, uint32_t bodySide, const TileFilter& filter, bool checkSolidFace,
                  bool checkDepth) const {
        const int16_t sx = int16_t(x), sy = int16_t(y);
        const uint8_t* record = RecordUnder(sx, sy);
        if (!record) return false;
        return TileMatchesWords(LoadU32(record), LoadU32(record + 4), record + kProfilesOffset,
                                uint32_t(sx & 15), uint32_t(sy & 15), OppositeSide(bodySide), filter,
                                checkSolidFace, checkDepth);
    }
    uint32_t GetPenetration(int32_t x, int32_t y, uint32_t bodySide, const TileFilter& filter,
                            bool checkSolidFace) const {
        // The tile is looked up once for both the test and the depth.
        const int16_t sx = int16_t(x), sy = int16_t(y);
        const uint8_t* record = RecordUnder(sx, sy);
        if (!record) return 0;
        const uint32_t px = uint32_t(sx & 15), py = uint32_t(sy & 15), side = OppositeSide(bodySide);
        const uint8_t* profileBytes = record + kProfilesOffset;
        if (!TileMatchesWords(LoadU32(record), LoadU32(record + 4), profileBytes, px, py, side, filter,
                              checkSolidFace, false))
            return 0;
        return TileType::SideDepthIn(profileBytes, px, py, side);
    }

    // True when no tile that box [left, right] x [top, bottom] touches has a record whose type the
    // filter's mode takes (its categories not asked): every probe inside the box answers nothing. False,
    // as unknown, for a box reaching outside 1..32767 on either axis, where the probes' 16-bit cut and
    // edge rules apply.
    bool OpenIn(int32_t left, int32_t top, int32_t right, int32_t bottom, const TileFilter& filter) const;

private:
    static constexpr size_t kProfilesOffset = offsetof(TileType, profiles);

    // The bytes of the type record under (x, y) as the tile tests read it (the coordinates cut to 16
    // bits): none past the right or bottom edge or where the type has no record.
    const uint8_t* RecordUnder(int16_t sx, int16_t sy) const {
        if (sx >= PixelWidth() || sy >= PixelHeight()) return nullptr;
        const uint8_t index = (sx < 1 || sy < 1) ? 0 : GetTileType(uint16_t(sx), uint16_t(sy));
        if (!m_types || index >= m_typeCount) return nullptr;
        return m_types + size_t(index) * TileType::kRecordSize;
    }

    qzResourceHandleSlot m_layerResource;
    qzResourceHandleSlot m_typesetResource;
    LayerFile m_file;
    const uint8_t* m_types = nullptr;
    uint32_t m_typeCount = 0;
    uint64_t m_binding = 0;
};

} // namespace Zd
