#include "game/world/CollisionLayer.h"

#include <atomic>
#include <cstring>

#include "engine/core/qzByteRead.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzReportOnce.h"
#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceHandle.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/AssetNameTable.h"
#include "game/core/HashNodeCache.h"

TileFilter TileFilter::RequiringAny(uint32_t mask) const {
    TileFilter f = *this;
    f.anyOf |= mask;
    f.allOf &= ~mask;
    f.noneOf &= ~mask;
    f.notAllOf &= ~mask;
    return f;
}

uint32_t OppositeDirectionBit(uint32_t bit) {
    switch (bit) {
    case 1:
        return 2;
    case 2:
        return 1;
    case 4:
        return 8;
    case 8:
        return 4;
    default:
        return 0;
    }
}

namespace {

// A type set is bound by each layer view that names it (the playfield's and the level's own): its fault
// is said the first time.
bool FirstTimeSaid(const char* typesetName, const uint8_t* typeset, uint32_t size) {
    return qzReportOnce::FirstForFile(typesetName, typeset, size);
}

} // namespace

namespace Zd {

CollisionLayer::CollisionLayer(const char* layerName) {
    qzResourceManager* manager = qzServices::ResourceManager();
    if (!manager || !layerName) return;
    qzResourceHandle* handle = manager->Acquire(layerName);
    Build(handle);
    if (handle) manager->Release(handle);
}

void CollisionLayer::Release() {
    m_file.Close();
    m_types = nullptr;
    m_typeCount = 0;
    m_binding = 0;
    m_layerResource.Release();
    m_typesetResource.Release();
}

bool CollisionLayer::Bind(const uint8_t* layer, uint32_t layerSize, const uint8_t* typeset,
                          uint32_t typesetSize, const char* name, const char* typesetName) {
    m_file.Close();
    m_types = nullptr;
    m_typeCount = 0;
    m_binding = 0;
    if (!m_file.Open(layer, layerSize, name)) return false;
    if (!typeset) return false;
    if (!typesetName) typesetName = "(unnamed)";
    if (typesetSize < 4) {
        if (FirstTimeSaid(typesetName, typeset, typesetSize))
            qzPrintf(
                "Zd::CollisionLayer(ERROR) : typeset %s of layer %s has %u bytes, no room for its count: "
                "the layer is open everywhere\n",
                typesetName, name, typesetSize);
        return false;
    }
    // Records are read only inside the file, whatever its count says; a count that disagrees with the
    // size (a cut or zeroed file) leaves floors or ladders missing, so it is said.
    const uint64_t claimed = uint64_t(LoadU32(typeset)) + 1;
    const uint64_t fit = (typesetSize - 4) / TileType::kRecordSize;
    const uint32_t read = uint32_t(claimed < fit ? claimed : fit);
    // A set without a single solid face (a zeroed file) would let everything fall through every floor.
    bool solid = false;
    for (uint32_t i = 0; i < read && !solid; ++i) {
        TileType type;
        std::memcpy(&type, typeset + 4 + size_t(i) * TileType::kRecordSize, sizeof type);
        for (uint32_t side = 0; side < 4; ++side) solid = solid || type.HasSolidFace(side);
    }
    if (!solid) {
        if (FirstTimeSaid(typesetName, typeset, typesetSize))
            qzPrintf("Zd::CollisionLayer(ERROR) : typeset %s of layer %s: none of its %u types read has a "
                     "solid face: refused, the layer is open everywhere\n",
                     typesetName, name, read);
        return false;
    }
    m_typeCount = read;
    m_types = typeset + 4;
    static std::atomic<uint64_t> bindings{0};
    m_binding = ++bindings;
    if (4 + claimed * TileType::kRecordSize != typesetSize &&
        FirstTimeSaid(typesetName, typeset, typesetSize))
        qzPrintf(
            "Zd::CollisionLayer(ERROR) : typeset %s of layer %s: its count says %llu records of %u bytes, "
            "its %u bytes hold %llu; %u types read\n",
            typesetName, name, static_cast<unsigned long long>(claimed), TileType::kRecordSize, typesetSize,
            static_cast<unsigned long long>(fit), m_typeCount);
    return m_typeCount > 0;
}

bool CollisionLayer::Build(qzResourceHandle* layer) {
    Release();
    qzResourceManager* manager = qzServices::ResourceManager();
    if (!layer || !manager || !HoldResource(m_layerResource, layer)) return false;
    const char* name = layer->name ? layer->name : "";
    uint32_t size = 0;
    const uint8_t* data = LoadedData(layer, &size);
    LayerFile header;
    if (!header.Open(data, size, name)) return false;
    const uint16_t asset = header.TileTypeAsset();
    if (asset == 0)
        qzPrintf("attempting to build Zd::CollisionLayer from \"%s\" without a defined typeset\n", name);
    const uint8_t* types = nullptr;
    uint32_t typesSize = 0;
    const char* typesetName = AssetNameTable::Name(asset);
    if (typesetName && !AssetNameTable::IsNoFile(asset)) {
        qzResourceHandle* typeset = manager->Acquire(typesetName);
        if (typeset && HoldResource(m_typesetResource, typeset)) types = LoadedData(typeset, &typesSize);
        if (typeset) manager->Release(typeset);
    }
    if (!types) qzPrintf("Zd::CollisionLayer: layer %s has no typeset: it is open everywhere\n", name);
    return Bind(data, size, types, typesSize, name, typesetName);
}

uint8_t CollisionLayer::GetTileTypeAt(int32_t x, int32_t y) const {
    if (x <= 0 || y <= 0 || x >= PixelWidth() || y >= PixelHeight()) return 0;
    return GetTileType(uint16_t(x), uint16_t(y));
}

const TileType* CollisionLayer::GetTileTypeInfoAt(int32_t x, int32_t y) const {
    return TypeRecord(GetTileTypeAt(x, y));
}

bool CollisionLayer::OpenIn(int32_t left, int32_t top, int32_t right, int32_t bottom,
                            const TileFilter& filter) const {
    if (left < 1 || top < 1 || right > 0x7FFF || bottom > 0x7FFF || right < left || bottom < top)
        return false;
    if (!m_types) return true;
    // Inside the layer every pixel of a tile has the tile's type, and a tile lies wholly inside or
    // wholly past the layer's right and bottom edges (they fall on block boundaries): one pixel of
    // each tile answers for all of it.
    for (int32_t y = top; y <= bottom && y < PixelHeight(); y = (y | 15) + 1)
        for (int32_t x = left; x <= right && x < PixelWidth(); x = (x | 15) + 1) {
            const uint8_t index = GetTileType(uint16_t(x), uint16_t(y));
            if (index >= m_typeCount) continue;
            const uint8_t* record = m_types + size_t(index) * TileType::kRecordSize;
            if (filter.AcceptsType(LoadU32(record), LoadU32(record + 4))) return false;
        }
    return true;
}

} // namespace Zd
