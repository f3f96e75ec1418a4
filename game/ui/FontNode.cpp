/*
 * Turns a loaded font into what drawing it needs, mainly a texture atlas and an index buffer for
 * quads, and shares the result between users. Acquire looks in a cache and either raises the use
 * count of the node it finds or builds a new one. Release lowers the count and, at zero, unlinks
 * the node and frees what it holds, so each successful Acquire needs one Release. GPU objects go
 * through a delayed release instead of being deleted directly.
 */
#include "game/ui/FontNode.h"

#include <vector>

#include "engine/core/qzLog.h"
#include "engine/render/TextureMemoryCounters.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzTexture.h"
#include "engine/resource/qzResourceHandle.h"
#include "game/core/HashNodeCache.h"

namespace {

HashNodeCache<FontNode, FontNode::kBucketCount>& Cache() {
    static HashNodeCache<FontNode, FontNode::kBucketCount> cache;
    return cache;
}

} // namespace

// Glyphs of height 0 write nothing.
std::vector<uint16_t> FontNode::BuildAtlasTexels(const DsFont& font) {
    const uint32_t w = font.AtlasWidth(), h = font.AtlasHeight();
    std::vector<uint16_t> texels(size_t{w} * h, 0);
    for (uint32_t g = 0; g < font.GlyphCount(); ++g) {
        const DsGlyph glyph = font.GlyphAt(g);
        if (glyph.height == 0) continue;
        // Two pixels share a byte and each row starts on a new one, so a glyph 5 pixels wide takes
        // 3 bytes a row.
        const uint32_t rowBytes = (glyph.width + 1u) / 2;
        for (uint32_t r = 0; r < glyph.height; ++r) {
            const uint8_t* row = glyph.bitmap + size_t{r} * rowBytes;
            uint16_t* out = texels.data() + size_t(glyph.atlasTop + r) * w + size_t(glyph.atlasLeft);
            // The even pixel sits in the low four bits and the odd one in the high four.
            for (uint32_t j = 0; j < glyph.width; ++j)
                out[j] = FontNode::CoverageTexel((row[j / 2] >> ((j & 1) * 4)) & 0xF);
        }
    }
    return texels;
}

namespace {

qzIndexBuffer* MakeQuadIndices() {
    std::vector<uint16_t> indices(FontNode::kIndexCount);
    for (uint32_t k = 0; k < FontNode::kQuadCount; ++k) {
        // Each quad has four vertices of its own, drawn as two triangles that share an edge: quad
        // 1 gives 4, 5, 6 and 5, 7, 6.
        const uint16_t b = static_cast<uint16_t>(4 * k);
        const uint16_t quad[6] = {
            b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3), uint16_t(b + 2)};
        for (uint32_t i = 0; i < 6; ++i) indices[6 * k + i] = quad[i];
    }
    return qzIndexBuffer::Make(false, FontNode::kIndexCount, 0, indices.data());
}

} // namespace

FontNode* FontNode::Acquire(qzResourceHandle* handle) {
    uint32_t size = 0;
    const uint8_t* data = LoadedData(handle, &size);
    if (!data) {
        qzPrintf("FontNode::Acquire(ERROR) : font %s is not loaded\n",
                 handle && handle->name ? handle->name : "");
        return nullptr;
    }
    const uint32_t key = PointerKey(data);
    // The key only narrows the search; the handle comparison decides whether it is the same font.
    if (FontNode* node =
            Cache().Find(key, [&](const FontNode* n) { return n->resource.Handle() == handle; })) {
        ++node->useCount;
        return node;
    }

    auto* node = new FontNode();
    // A node that fails here is not in the cache yet, so deleting it is enough.
    if (!node->font.Open(handle) || !HoldResource(node->resource, handle)) {
        delete node;
        return nullptr;
    }
    node->key = key;
    node->useCount = 1;
    Cache().Append(node);

    const uint32_t w = node->font.AtlasWidth(), h = node->font.AtlasHeight();
    const std::vector<uint16_t> texels = BuildAtlasTexels(node->font);
    node->atlas = new qzTexture();
    node->atlas->Create(texels.data(), w, h, QZ_U16, 1);
    TextureMemoryCounters::Raise(w * h * 2);

    node->scratch = new uint8_t[kScratchBytes];
    node->indexBuffer = MakeQuadIndices();
    node->invWidth = 1.0f / float(w);
    node->invHeight = 1.0f / float(h);
    node->width = static_cast<uint16_t>(w);
    node->height = static_cast<uint16_t>(h);
    return node;
}

void FontNode::Release(FontNode* node) {
    if (!node || node->useCount == 0) return;
    if (--node->useCount != 0) return;
    node->Destroy();
    delete node;
}

uint32_t FontNode::CacheCount() {
    return Cache().Count();
}

void FontNode::Destroy() {
    // Unlinked before anything is freed, so a later Acquire cannot find a node that is being taken
    // apart.
    Cache().Unlink(this);
    // The GPU may still read both during the frames in flight: they go after those frames. When the
    // release list is full they are left alone (logged) rather than freed under the GPU.
    if (indexBuffer) indexBuffer->ReleaseLater();
    indexBuffer = nullptr;
    if (atlas) {
        // Takes back what Acquire added, at two bytes a texel: an atlas of 256 by 128 counts 65536
        // both ways.
        TextureMemoryCounters::Lower(uint32_t(width) * height * 2);
        if (!qzGpuReleaseList::Current().Queue(qzGpuReleaseList::kKind_Texture, atlas))
            qzPrintf("FontNode::Destroy(ERROR) : release list full, a font atlas is kept\n");
        atlas = nullptr;
    }
    delete[] scratch;
    scratch = nullptr;
    resource.Release();
}
