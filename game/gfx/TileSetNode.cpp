/*
 * Keeps one shared node per loaded tile set and turns its metatiles into a texture atlas with
 * matching texture corners. Lookup finds a node by the address of the resource's data or creates
 * one, still without an atlas; BuildAtlas then fills it for a palette and can run again for
 * another. Callers balance a Lookup or AddRef with ReleaseTileSetNode, whose last call unlinks and
 * deletes the node. Atlases go to the GPU release list both on rebuild and on deletion.
 */
#include "game/gfx/TileSetNode.h"

#include <algorithm>
#include <bit>

#include "engine/core/qzLog.h"
#include "engine/core/qzReportOnce.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzTexture.h"
#include "engine/resource/qzResourceHandle.h"
#include "game/core/HashNodeCache.h"
#include "game/core/TileDecoderTable.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/gfx/TextureSet.h"

namespace {

HashNodeCache<TileSetNode, TileSetNode::kBucketCount>& TileSetCache() {
    static HashNodeCache<TileSetNode, TileSetNode::kBucketCount> cache;
    return cache;
}

const uint8_t* TileDataOf(const TileSetNode* node) {
    const qzResourceHandle* handle = node->resource.Handle();
    return handle ? handle->data : nullptr;
}

constexpr uint32_t kAddressClamp = 3;
constexpr uint32_t kFilterPoint = 1;

// Clearing the pointer makes a second call do nothing, so one atlas is not queued twice.
void QueueAtlasRelease(TileSetNode* node) {
    if (!node->atlas) return;
    qzGpuReleaseList::Current().Queue(qzGpuReleaseList::kKind_Texture, node->atlas);
    node->atlas = nullptr;
}

} // namespace

// The first row whose limit is above n wins, and limits are exclusive: 31 metatiles get 128 x 64
// (8 x 4 cells), while 32 already get 128 x 128. From 4096 up the fallback is 1024 x 1024, which
// holds 64 x 64 = 4096 cells.
void TileSetNode::AtlasSize(uint32_t n, uint32_t* width, uint32_t* height) {
    struct Row {
        uint32_t limit, width, height;
    };
    static constexpr Row kRows[] = {
        {32, 128, 64},   {64, 128, 128},   {128, 256, 128},   {256, 256, 256},
        {512, 512, 256}, {1024, 512, 512}, {2048, 1024, 512}, {4096, 1024, 1024},
    };
    for (const Row& row : kRows) {
        if (n < row.limit) {
            *width = row.width;
            *height = row.height;
            return;
        }
    }
    *width = *height = 1024;
}

TileSetNode* TileSetNode::Lookup(qzResourceHandle* tileSet) {
    uint32_t size = 0;
    const uint8_t* data = LoadedData(tileSet, &size);
    const char* name = tileSet && tileSet->name ? tileSet->name : "(none)";
    if (!data) {
        if (qzReportOnce::FirstForFile(name, nullptr, 0))
            qzPrintf("TileSetNode(ERROR) : tile set %s has no data\n", name);
        return nullptr;
    }
    const uint32_t key = PointerKey(data);
    // The 32-bit key only narrows the search, since two addresses can share one; the predicate
    // compares the data address itself.
    if (TileSetNode* found =
            TileSetCache().Find(key, [data](const TileSetNode* node) { return TileDataOf(node) == data; })) {
        found->AddRef();
        return found;
    }
    TileSetFile file;
    if (!file.Open(data, size, name)) return nullptr;
    TileSetNode* node = new TileSetNode;
    // The node joins the cache only once it holds the resource, so a failure here can delete it
    // without unlinking.
    if (!HoldResource(node->resource, tileSet)) {
        delete node;
        return nullptr;
    }
    node->key = key;
    node->refCount = 1;
    node->file = file;
    node->eightBit = file.IsEightBit() ? 1 : 0;
    TileSetCache().Append(node);
    return node;
}

uint32_t TileSetNode::CacheCount() {
    return TileSetCache().Count();
}

void TileSetNode::BuildAtlas(const uint16_t* newPalette) {
    // Palettes are compared by address, so new colours written at the same address build nothing.
    if (!newPalette || newPalette == palette) return;
    palette = newPalette;
    uvA.clear();
    uvB.clear();
    meshUvA.clear();
    meshUvB.clear();
    meshQuadA.clear();
    meshQuadB.clear();
    transparency.clear();
    QueueAtlasRelease(this);

    const uint32_t n = file.MetatileCount();
    AtlasSize(n, &atlasWidth, &atlasHeight);
    const uint32_t columns = atlasWidth / 16;
    // Metatiles beyond the cells of the largest atlas get no cell, and CellCount then stays below
    // the file's count.
    const uint32_t cells = std::min(n, columns * (atlasHeight / 16));
    uvA.resize(cells);
    uvB.resize(cells);
    transparency.assign((cells + 31) / 32, 0);
    for (uint32_t c = 0; c < cells; ++c) {
        // One cell is 16 texels, or 64 quarter texels. With 8 columns, cell 10 is column 2, row 1:
        // left 128, top 64, right 192, bottom 128; the inset table gives 130, 66, 190 and 126.
        const uint16_t x = uint16_t(64 * (c % columns)), y = uint16_t(64 * (c / columns));
        uvA[c] = {x, y, uint16_t(x + 64), uint16_t(y + 64)};
        uvB[c] = {uint16_t(x + 2), uint16_t(y + 2), uint16_t(x + 62), uint16_t(y + 62)};
    }
    meshUvA.resize(4 * size_t(cells));
    meshUvB.resize(4 * size_t(cells));
    for (uint32_t c = 0; c < cells; ++c) {
        for (int t = 0; t < 2; ++t) {
            const TileUv& uv = t ? uvB[c] : uvA[c];
            float* out = (t ? meshUvB : meshUvA).data() + 4 * c;
            out[0] = float(uv.left) + 0.1f;
            out[1] = float(uv.right) - 0.1f;
            out[2] = float(uv.top) + 0.1f;
            out[3] = float(uv.bottom) - 0.1f;
        }
    }
    // Four 0xFF colour bytes carried in a float slot. Read as a number the pattern is a NaN, so it
    // may be copied but not computed with.
    const float white = std::bit_cast<float>(0xFFFFFFFFu);
    meshQuadA.assign(24 * size_t(cells), 0.0f);
    meshQuadB.assign(24 * size_t(cells), 0.0f);
    for (uint32_t c = 0; c < cells; ++c) {
        for (int t = 0; t < 2; ++t) {
            const float* uv = (t ? meshUvB : meshUvA).data() + 4 * c;
            float* quad = (t ? meshQuadB : meshQuadA).data() + 24 * c;
            // Bottom left, bottom right, top left, top right; each x, y, z, u, v, colour.
            const float corners[4][2] = {{uv[0], uv[3]}, {uv[1], uv[3]}, {uv[0], uv[2]}, {uv[1], uv[2]}};
            for (int k = 0; k < 4; ++k) {
                quad[6 * k + 3] = corners[k][0];
                quad[6 * k + 4] = corners[k][1];
                quad[6 * k + 5] = white;
            }
        }
    }
    // Scales quarter texels to texture coordinates from 0 to 1: in an atlas 256 wide, 64 * 0.25 /
    // 256 = 0.0625, one column of sixteen.
    texelScaleX = 0.25f / float(atlasWidth);
    texelScaleY = 0.25f / float(atlasHeight);

    ConvertPaletteToR5G5B5A1(palette, 256, converted);
    std::vector<uint16_t> texels(size_t(atlasWidth) * atlasHeight, 0);
    for (uint32_t c = 0; c < cells; ++c) {
        // Skips the full rows of cells above, then the cells to the left: at width 128, cell 10
        // starts at 1 * 16 * 128 + 2 * 16 = 2080.
        uint16_t* cell = texels.data() + size_t(c / columns) * 16 * atlasWidth + (c % columns) * 16;
        // One bit per cell, 32 to a word: cell 37 is bit 5 of word 1.
        if (file.DecodeMetatile(c, converted, cell, atlasWidth)) transparency[c >> 5] |= 1u << (c & 31);
    }
    RotateTexelsRight(texels.data(), texels.size());
    atlas = new qzTexture;
    atlas->samplerWords[0] = kAddressClamp;
    atlas->samplerWords[1] = kFilterPoint;
    SpriteUploadStats& stats = SpriteUploadStatistics();
    ++stats.textures;
    stats.bytes += uint64_t(atlasWidth) * atlasHeight * 2;
    atlas->Create(texels.data(), atlasWidth, atlasHeight, QZ_U16, 1);
    SpriteBatchRenderer::RequestDrawWarmup(*atlas);
}

void ReleaseTileSetNode(TileSetNode* node) {
    if (!node) return;
    if (node->refCount > 1) {
        --node->refCount;
        return;
    }
    node->refCount = 0;
    // The node leaves the cache before its resource goes, because a search reads the handle of the
    // nodes it passes and must not meet a freed one.
    TileSetCache().Unlink(node);
    QueueAtlasRelease(node);
    node->resource.Release();
    delete node;
}
