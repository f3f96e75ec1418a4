/*
 * Copies the two palettes at the start of a scene resource into cached nodes and counts the
 * references to them. Lookup finds or makes a node, and the functions after it hand that reference
 * on or swap it for another. Dropping references never frees a node; only ClearCache does, so
 * colour pointers stay valid until then.
 */
#include "game/gfx/ScenePaletteNode.h"

#include <cstring>

#include "engine/core/qzLog.h"
#include "engine/core/qzReportOnce.h"
#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceHandle.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/HashNodeCache.h"
#include "game/core/PanicLog.h"
#include "game/gfx/SpriteGraphic.h"

namespace {

HashNodeCache<ScenePaletteNode, ScenePaletteNode::kBucketCount>& ScenePaletteCache() {
    static HashNodeCache<ScenePaletteNode, ScenePaletteNode::kBucketCount> cache;
    return cache;
}

} // namespace

ScenePaletteNode* ScenePaletteNode::Lookup(qzResourceHandle* scene) {
    uint32_t size = 0;
    const uint8_t* data = LoadedData(scene, &size);
    if (!data || size < kSceneHeaderBytes) {
        const char* name = scene && scene->name ? scene->name : "(none)";
        // Each entity that draws with it asks again: said once.
        if (qzReportOnce::FirstForFile(name, data, size))
            qzPrintf("ScenePaletteNode(ERROR) : scene %s has %u bytes, its palettes need %u\n", name, size,
                     kSceneHeaderBytes);
        return nullptr;
    }
    const uint32_t key = PointerKey(data);
    // The data address only gives the key; the match is made on the handle itself.
    if (ScenePaletteNode* found =
            ScenePaletteCache().Find(key, [scene](const ScenePaletteNode* node) { return node->Resource() == scene; })) {
        found->AddRef();
        return found;
    }
    ScenePaletteNode* node = new ScenePaletteNode;
    if (!HoldResource(node->resource, scene)) {
        delete node;
        return nullptr;
    }
    node->key = key;
    node->refCount = 1;
    // The halves change places: bytes 512-1023 go to colour 0 and bytes 0-511 to colour 256. A
    // 256-colour read from sprite row 15 covers colours 240 to 495, running on into the layer
    // palette but staying inside the 512.
    std::memcpy(node->colors, data + 2 * kColorCount, 2 * kColorCount);
    std::memcpy(node->colors + kColorCount, data, 2 * kColorCount);
    ScenePaletteCache().Append(node);
    return node;
}

uint32_t ScenePaletteNode::CacheCount() {
    return ScenePaletteCache().Count();
}

// Node and colour pointers still held elsewhere dangle after this.
void ScenePaletteNode::ClearCache() {
    ScenePaletteCache().ForEach([](ScenePaletteNode* node) {
        ScenePaletteCache().Unlink(node);
        node->resource.Release();
        delete node;
    });
}

const uint16_t* ScenePaletteNode::SpriteRow(uint32_t row) const {
    if (row >= kRowCount) {
        if (rowFault.First()) Panicf("sprite palette row %u outside the palette", row);
        return nullptr;
    }
    return colors + row * kRowColors;
}

bool AcquirePaletteByName(ScenePaletteNode*& out, const char* name) {
    out = nullptr;
    qzResourceManager* manager = qzServices::ResourceManager();
    if (!manager || !name) return false;
    qzResourceHandle* scene = manager->Acquire(name);
    if (!scene) return false;
    out = ScenePaletteNode::Lookup(scene);
    manager->Release(scene);
    return out != nullptr;
}

void AssignScenePaletteRef(ScenePaletteNode*& dst, ScenePaletteNode* src) {
    // AddRef has to come before Drop for the case src == dst: a count of 1 goes to 2 and back to
    // 1. The other way round, Drop would leave it at 1 and AddRef would end at 2.
    if (src) src->AddRef();
    if (dst) dst->Drop();
    dst = src;
}

void SetSpritePalette(SpriteGraphic& sprite, ScenePaletteNode* node) {
    sprite.SetScenePalette(node);
}
