// Loads arbitrary bytes as a palette (".pal" and ".scn"), a sprite sheet, a tile set or a preload table
// (the first byte picks which) onto the recording fake device: nothing may be read outside the bytes,
// a sheet that is taken must give a texture set for every frame set, and everything made must be
// destroyed again once the caches and the release lists are done with it.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/qzServices.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/Fixed.h"
#include "game/core/PreloadTable.h"
#include "game/gfx/PaletteNode.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/gfx/TextureSet.h"
#include "game/gfx/TextureSetKeepAlive.h"
#include "game/gfx/TileSetFile.h"
#include "sys/gpu/FakeDevice.h"

namespace {

struct FakeRenderer {
    FakeRenderer() {
        sys::gpu::InstallFakeDrivers(&control);
        qzRenderConfig config;
        config.word480p = true;
        if (!device.Create(config)) std::abort();
        device.Publish();
        fake = control.lastDevice;
        // Made once and kept, as in the game.
        if (!SpriteSheetNode::SpriteIndexBuffer()) std::abort();
        for (uint32_t i = 0; i < 256; ++i) palette[i] = static_cast<uint16_t>(i * 0x111);
    }
    sys::gpu::FakeControl control;
    qzRenderDevice device;
    sys::gpu::FakeDevice* fake = nullptr;
    SpriteBatchRenderer batch;
    uint16_t palette[256 + 240] = {}; // an 8-bit draw may read 256 colours from row 15
};

void RunReleases() {
    for (uint32_t i = 0; i < 2; ++i) {
        qzGpuReleaseList::Get(i).Run();
        qzGpuReleaseList::Get(i).Rewind();
    }
}

void FuzzPalettes(qzResourceManager& manager, uint8_t* data, uint32_t size, uint8_t row) {
    qzResourceHandle* pal = manager.Acquire("fuzz:a.pal", data, size);
    qzResourceHandle* scn = manager.Acquire("fuzz:a.scn", data, size);
    if (PaletteNode* node = PaletteNode::Lookup(pal)) {
        if (const uint16_t* colors = node->Row(row & 31)) (void)colors[255];
        if (PaletteNode::Lookup(pal) != node) std::abort();
        ReleasePaletteNode(node);
        ReleasePaletteNode(node);
    }
    if (ScenePaletteNode* node = ScenePaletteNode::Lookup(scn)) {
        if (const uint16_t* colors = node->SpriteRow(row & 31)) (void)colors[255];
        node->Drop();
    }
    ScenePaletteNode::ClearCache();
    if (PaletteNode::CacheCount() != 0 || ScenePaletteNode::CacheCount() != 0) std::abort();
    manager.Release(pal);
    manager.Release(scn);
}

void FuzzSheet(FakeRenderer& renderer, qzResourceManager& manager, uint8_t* data, uint32_t size,
               uint8_t extra) {
    qzResourceHandle* handle = manager.Acquire("fuzz:a.an4", data, size);
    if (SpriteSheetNode* sheet = SpriteSheetNode::Lookup(handle)) {
        const uint32_t count = sheet->FrameSetCount();
        for (uint32_t i = 0; i < count && i < 16; ++i) {
            TextureSet* set = TextureSet::Lookup(sheet, i);
            if (!set) std::abort();
            set->UploadVariant(renderer.palette);
            set->Draw(FixedMat22::kIdentity, FixedVec2{}, renderer.palette + 16 * (extra & 15), extra >> 4, 0,
                      0xFFFFFF, 31, false);
            ReleaseTextureSet(set);
        }
        TextureSet::Lookup(sheet, count); // outside the sheet: none
        TextureSetKeepAlive::ReleaseOne();
        TextureSetKeepAlive::ReleaseAll();
        renderer.batch.EndFrame();
        ReleaseSpriteSheetNode(sheet);
    }
    if (TextureSet::CacheCount() != 0 || SpriteSheetNode::CacheCount() != 0) std::abort();
    manager.Release(handle);
}

void FuzzTileSet(FakeRenderer& renderer, const uint8_t* data, uint32_t size) {
    TileSetFile file;
    if (!file.Open(data, size, "fuzz.ts4")) return;
    static uint16_t cell[16 * 16];
    for (uint32_t i = 0; i < file.MetatileCount() && i < 256; ++i)
        file.DecodeMetatile(i, renderer.palette, cell, 16);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FakeRenderer renderer;
    if (size < 2 || size > (1u << 20)) return 0;
    const uint8_t pick = data[0], extra = data[1];
    // An exact-size copy, so the address sanitizer sees any read past the end.
    std::vector<uint8_t> bytes(data + 2, data + size);
    uint8_t empty = 0;
    uint8_t* body = bytes.empty() ? &empty : bytes.data();
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    const size_t live = renderer.fake->LiveObjects();

    qzResourceManager manager;
    qzServices::Set(qzServices::kSlot_ResourceManager, &manager);
    switch (pick & 3) {
    case 0:
        FuzzPalettes(manager, body, length, extra);
        break;
    case 1:
        FuzzSheet(renderer, manager, body, length, extra);
        break;
    case 2:
        FuzzTileSet(renderer, bytes.data(), length);
        break;
    default: {
        PreloadTable table;
        table.Parse(bytes.data(), bytes.size());
        break;
    }
    }
    RunReleases();
    qzServices::ClearIf(qzServices::kSlot_ResourceManager, &manager);
    if (manager.HandleCount() != 0) std::abort();
    if (renderer.fake->LiveObjects() != live) std::abort();
    renderer.fake->TakeCalls();
    return 0;
}
