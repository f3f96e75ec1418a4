// The read-only collision view of a layer file with its tile-type set: every 16 x 16-pixel tile has a
// type index, and the typeset's 72-byte record of that index gives its class, its solid faces, its
// categories and four depth profiles, the solid shape seen from each side. Whole pixels throughout.
#pragma once

#include <cstdint>

#include "engine/resource/qzResourceHandleSlot.h"
#include "game/core/LayerFile.h"

struct qzResourceHandle;

struct TileType {
    static constexpr uint32_t kRecordSize = 72;
    static constexpr uint32_t kFullTile = 1u << 5;

    uint32_t id;
    uint32_t flags;
    uint8_t profiles[4][16];

    uint32_t Class() const { return flags & 31; }
    uint32_t Categories() const { return flags >> 10; }
    bool HasSolidFace(uint32_t side) const { return (flags >> (6 + side) & 1) != 0; }
    // Pixels of solid behind tile side's face at (px, py) inside the tile, 0 where it is open.
    uint32_t GetSideDepth(uint32_t px, uint32_t py, uint32_t side) const;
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

    bool AcceptsType(const TileType& type) const;
    bool AcceptsCategories(const TileType& type) const;
    // The filter without categories in mask: they leave every mask and join noneOf.
    TileFilter Excluding(uint32_t mask) const;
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
bool TileMatches(const TileType& type, uint32_t px, uint32_t py, uint32_t tileSide, const TileFilter& filter,
                 bool checkSolidFace, bool checkDepth);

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

    // The type index at pixel (x, y), 16-bit arithmetic as the layer addresses blocks 0..255.
    uint8_t GetTileType(uint16_t x, uint16_t y) const;
    // 0 at x <= 0, y <= 0 or beyond the layer.
    uint8_t GetTileTypeAt(int32_t x, int32_t y) const;
    // The record of the type at a point; none when the typeset has none.
    const TileType* GetTileTypeInfoAt(int32_t x, int32_t y) const;
    const TileType* TypeRecord(uint32_t index) const;

    bool TestTile(int32_t x, int32_t y, uint32_t bodySide, const TileFilter& filter, bool checkSolidFace,
                  bool checkDepth) const;
    uint32_t GetPenetration(int32_t x, int32_t y, uint32_t bodySide, const TileFilter& filter,
                            bool checkSolidFace) const;

private:
    qzResourceHandleSlot m_layerResource;
    qzResourceHandleSlot m_typesetResource;
    LayerFile m_file;
    const uint8_t* m_types = nullptr;
    uint32_t m_typeCount = 0;
};

} // namespace Zd
