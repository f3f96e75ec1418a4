/*
 * Keeps one reference-counted copy of the colours per palette resource and finds it again through
 * a hash cache. Lookup hands each caller a reference; the cache holds none of its own, so the last
 * release also takes the node out of it.
 */
#include "game/gfx/PaletteNode.h"

#include <cstring>

#include "engine/core/qzLog.h"
#include "engine/resource/qzResourceHandle.h"
#include "game/core/HashNodeCache.h"
#include "game/core/PanicLog.h"

namespace {

HashNodeCache<PaletteNode, PaletteNode::kBucketCount>& Cache() {
    static HashNodeCache<PaletteNode, PaletteNode::kBucketCount> cache;
    return cache;
}

const uint8_t* DataOf(const PaletteNode* node) {
    const qzResourceHandle* handle = node->Resource();
    return handle ? handle->data : nullptr;
}

} // namespace

PaletteNode* PaletteNode::Lookup(qzResourceHandle* palette) {
    uint32_t size = 0;
    const uint8_t* data = LoadedData(palette, &size);
    if (!data || size < kPaletteBytes) {
        qzPrintf("PaletteNode(ERROR) : palette %s has %u bytes, needs %u\n",
                 palette && palette->name ? palette->name : "(none)", size, kPaletteBytes);
        return nullptr;
    }
    const uint32_t key = PointerKey(data);
    // The key only narrows the search; the data pointer decides, since two pointers may share a
    // key.
    if (PaletteNode* found =
            Cache().Find(key, [data](const PaletteNode* node) { return DataOf(node) == data; })) {
        found->AddRef();
        return found;
    }
    PaletteNode* node = new PaletteNode;
    // The node is not in the cache yet, so a plain delete is enough on failure.
    if (!HoldResource(node->resource, palette)) {
        delete node;
        return nullptr;
    }
    node->key = key;
    node->refCount = 1;
    std::memcpy(node->colors, data, kPaletteBytes);
    Cache().Append(node);
    return node;
}

uint32_t PaletteNode::CacheCount() {
    return Cache().Count();
}

const uint16_t* PaletteNode::Row(uint32_t row) const {
    if (row >= kRowCount) {
        if (rowFault.First()) Panicf("palette row %u outside the palette", row);
        return nullptr;
    }
    // Row 15 starts at colour 240, so a 256-colour read from it ends at 495, the last element of
    // the array with its zero tail.
    return colors + row * kRowColors;
}

void ReleasePaletteNode(PaletteNode* node) {
    if (!node) return;
    if (node->refCount > 1) {
        --node->refCount;
        return;
    }
    node->refCount = 0;
    Cache().Unlink(node);
    node->resource.Release();
    delete node;
}
