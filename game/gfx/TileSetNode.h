// The GPU side of a tile set (".ts4"/".ts8"): every metatile decoded into a 16 x 16 cell of one atlas
// texture for a palette, with two tables of cell corners in quarter texels (the whole cell, and the cell
// inset by half a texel for scaled layers) and a mask of the metatiles that have transparent pixels.
// Nodes are cached by resource data and shared by reference count, like the other 2D caches.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/resource/qzResourceHandleSlot.h"
#include "game/gfx/TileSetFile.h"

class qzTexture;
struct qzResourceHandle;

struct TileUv {
    uint16_t left, top, right, bottom; // quarter texels
};

struct TileSetNode {
    static constexpr uint32_t kBucketCount = 16;
    static constexpr uint32_t kMaxCells = 4096;

    // One more reference on the node of the tile-set resource, created with count 1 on a miss. None,
    // with a log line, for a resource without data or a file whose header or records do not fit.
    static TileSetNode* Lookup(qzResourceHandle* tileSet);
    static uint32_t CacheCount();

    // The atlas size for n metatiles.
    static void AtlasSize(uint32_t n, uint32_t* width, uint32_t* height);

    // Builds the atlas for palette (256 15-bit colours); nothing for none or the palette of the
    // current atlas.
    void BuildAtlas(const uint16_t* palette);

    void AddRef() { ++refCount; }
    uint32_t CellCount() const { return uint32_t(uvA.size()); }
    bool IsTransparent(uint32_t metatile) const {
        return metatile < transparency.size() * 32 && (transparency[metatile >> 5] >> (metatile & 31) & 1);
    }

    qzResourceHandleSlot resource; // one reference
    uint32_t key = 0;
    TileSetNode* prev = nullptr;
    TileSetNode* next = nullptr;
    uint32_t refCount = 0;

    TileSetFile file;
    uint8_t eightBit = 0;
    const uint16_t* palette = nullptr; // the palette of the current atlas
    std::vector<TileUv> uvA;
    std::vector<TileUv> uvB;
    // The corners the meshes use, per cell: left + 0.1, right - 0.1, top + 0.1, bottom - 0.1 of table A
    // and of table B.
    std::vector<float> meshUvA;
    std::vector<float> meshUvB;
    // Per cell, the four mesh vertices of tables A and B with their texture corners and white colour
    // filled and x, y and z zero, for the mesh build to copy and place.
    std::vector<float> meshQuadA;
    std::vector<float> meshQuadB;
    std::vector<uint32_t> transparency;
    uint16_t converted[256] = {};
    qzTexture* atlas = nullptr;
    uint32_t atlasWidth = 0;
    uint32_t atlasHeight = 0;
    float texelScaleX = 0.0f;
    float texelScaleY = 0.0f;
};

// Drops one reference; at zero the node leaves the cache, queues its atlas's release and is freed.
void ReleaseTileSetNode(TileSetNode* node);
