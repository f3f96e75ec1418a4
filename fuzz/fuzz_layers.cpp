// Loads arbitrary bytes as a layer file (its map, blocks, records and rectangles, and its draw view on
// the recording fake device), as a layer with a typeset under the collision view and its resolvers,
// or as a tile set built into an atlas (the first byte picks which): nothing may be read outside the
// bytes, nothing may hang, and everything made must be destroyed again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/qzEngineServices.h"
#include "engine/core/qzServices.h"
#include "engine/render/qzDynamicBufferList.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/AssetNameTable.h"
#include "game/core/Fixed.h"
#include "game/core/LayerFile.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/gfx/TileLayer.h"
#include "game/gfx/TileSetNode.h"
#include "game/world/CollisionLayer.h"
#include "game/world/TileCollision.h"
#include "sys/gpu/FakeDevice.h"
#include "tools/qzTileSetWriter.h"

namespace {

// Buffers takes no arguments, so the list reaches it through this pointer, which is null until the
// FakeRenderer constructor sets it.
qzDynamicBufferList* g_buffers = nullptr;
qzDynamicBufferList* Buffers() {
    return g_buffers;
}

// Built once and kept for every later input, so the live-object check compares against a count
// taken at the start of each input, not against zero.
struct FakeRenderer {
    FakeRenderer() {
        // The drivers go in before Create, and lastDevice is read only once Create has succeeded.
        sys::gpu::InstallFakeDrivers(&control);
        qzRenderConfig config;
        config.word480p = true;
        if (!device.Create(config)) std::abort();
        device.Publish();
        fake = control.lastDevice;
        g_buffers = &buffers;
        qzEngineServices::Get().dynamicBuffers = &Buffers;
        // The product passes 16 bits from entry 241 on and the cast wraps it: entry 255 is 0x10FEF
        // and is stored as 0x0FEF.
        for (uint32_t i = 0; i < 256; ++i) palette[i] = static_cast<uint16_t>(i * 0x111);
        qzTileSetWriter writer;
        std::vector<uint8_t> pixels(64, 1);
        pixels[0] = 0;
        const uint32_t tile = writer.AddTile(pixels);
        // The second argument of Reference cycles through 0 to 3, giving ten metatiles for each
        // value.
        for (uint32_t i = 0; i < 40; ++i)
            writer.AddMetatile(tile, tile, tile, qzTileSetWriter::Reference(tile, i & 3));
        tileSet = writer.Write();
    }
    // Declared before the device, so it is destroyed after it; the installed drivers hold its
    // address.
    sys::gpu::FakeControl control;
    qzRenderDevice device;
    sys::gpu::FakeDevice* fake = nullptr;
    qzDynamicBufferList buffers;
    SpriteBatchRenderer batch;
    uint16_t palette[256] = {};
    std::vector<uint8_t> tileSet;
};

void RunReleases() {
    for (uint32_t i = 0; i < 2; ++i) {
        qzGpuReleaseList::Get(i).Run();
        qzGpuReleaseList::Get(i).Rewind();
    }
}

void FuzzLayerViews(FakeRenderer& renderer, qzResourceManager& manager, uint8_t* data, uint32_t size,
                    uint8_t extra) {
    LayerFile file;
    if (file.Open(data, size, "fuzz.lyr")) {
        uint32_t sum = 0;
        // Both loops start one before the map and end one past it, so a width of 3 asks for x from
        // -1 to 3. Whatever BlockAt answers out there goes straight into TileWord and Attribute,
        // which must cope with it. The cap of 40 bounds the time a huge claimed size can take.
        for (int32_t y = -1; y <= file.Height() && y < 40; ++y)
            for (int32_t x = -1; x <= file.Width() && x < 40; ++x) {
                const uint32_t block = file.BlockAt(x, y);
                sum += file.TileWord(block, 15, 15) + file.Attribute(block, 0, 0);
            }
        LayerRect rect;
        // The index runs up to the count itself, so the call one past the last rectangle is tried
        // too.
        for (uint32_t i = 0; i <= file.Rect8Count() && i < 64; ++i) sum += file.Rect8(i, &rect) ? 1 : 0;
        for (uint32_t i = 0; i <= file.Rect16Count() && i < 64; ++i)
            sum += file.Rect16(i, &rect) ? rect.kind : 0;
        for (uint32_t i = 0; i <= file.ObjectCount() && i < 64; ++i)
            if (const uint8_t* record = file.ObjectRecord(i)) sum += record[19];
        (void)sum;
    }
    // The draw view, with a tile set under whatever asset the header names.
    std::vector<uint8_t> tileSet = renderer.tileSet;
    qzResourceHandle* set = nullptr;
    // Bytes 18 and 19 are read low byte first, so 0x34 0x12 gives asset 0x1234. A shorter file, or
    // an asset without a name, leaves set null.
    if (size >= 20) {
        const uint16_t asset = uint16_t(data[18] | data[19] << 8);
        if (const char* name = AssetNameTable::Name(asset))
            set = manager.Acquire(name, tileSet.data(), uint32_t(tileSet.size()));
    }
    qzResourceHandle* handle = manager.Acquire("fuzz:a.lyr", data, size);
    {
        // The inner scope destroys the layer before its handles are released and before the cache
        // is required to be empty.
        TileLayer layer;
        layer.Load(handle);
        if (layer.TileSet()) layer.TileSet()->BuildAtlas(renderer.palette);
        FixedMat22 matrix;
        // With extra at 0x1F the diagonal is 1024 + 256 * 15 = 4864 and m01 is 512. The last
        // SetView argument can be 0, 4, 8 or 12.
        matrix.m00 = matrix.m11 = 1024 + 256 * (extra & 15);
        matrix.m01 = (extra & 0x10) ? 512 : 0;
        const FixedVec2 origin{-int32_t(extra) * 4096 * 7, -int32_t(extra >> 3) * 4096 * 5};
        layer.SetView(matrix, origin, (extra & 0xC0) >> 4);
        layer.Draw(0, extra & 31);
        renderer.batch.EndFrame();
    }
    manager.Release(handle);
    if (set) manager.Release(set);
    if (TileSetNode::CacheCount() != 0) std::abort();
}

// An extra of 128 splits 1000 bytes at 500, and 0 leaves the layer part empty. The product cannot
// overflow, as the caller limits size to 1 MiB.
void FuzzCollision(const uint8_t* data, uint32_t size, uint8_t extra) {
    // The typeset is the tail from a split the extra byte chooses.
    const uint32_t split = size * extra / 256;
    Zd::CollisionLayer layer;
    layer.Bind(data, split, data + split, size - split, "fuzz.lyr", "fuzz.typ");
    TileProbe probe;
    probe.layer = &layer;
    probe.filter.mode = extra & 7;
    probe.filter.value = 0xC0;
    // Without bit 0x20 the spacing is 0 to 7, so zero is tried as well.
    probe.sampleSpacing = extra & 0x20 ? 16 : extra & 7;
    for (int32_t y = -8; y < 600; y += 37)
        for (int32_t x = -8; x < 600; x += 41) (void)ProbeCollisionLayer(x, y, uint32_t(x + y) & 3, probe);
    // Bodies run from (20, 30) to (447, 359). Each has moved 3 in y and between -1 and 2 in x
    // since its previous position.
    for (int32_t i = 0; i < 8; ++i) {
        TileBody body;
        body.x = int16_t(20 + 61 * i), body.y = int16_t(30 + 47 * i);
        body.prevX = int16_t(body.x - (i & 3) + 1), body.prevY = int16_t(body.y - 3);
        body.left = -8, body.right = 8, body.top = int16_t(-16 - i), body.bottom = 0;
        // Each resolver gets its own copy, so none starts from a position another has already
        // corrected.
        TileBody a = body, b = body, c = body;
        ResolveTileCollision(a, probe, i & 1);
        ResolveTileCollisionIterative(b, probe);
        SnapTileBodyToFloor(c, probe, 3);
    }
}

void FuzzTileSet(FakeRenderer& renderer, qzResourceManager& manager, uint8_t* data, uint32_t size) {
    qzResourceHandle* handle = manager.Acquire("fuzz:a.ts8", data, size);
    // A null node means there is nothing to build or give back; the handle is released either way.
    if (TileSetNode* node = TileSetNode::Lookup(handle)) {
        node->BuildAtlas(renderer.palette);
        ReleaseTileSetNode(node);
    }
    manager.Release(handle);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FakeRenderer renderer;
    if (size < 2 || size > (1u << 20)) return 0;
    const uint8_t pick = data[0], extra = data[1];
    std::vector<uint8_t> bytes(data + 2, data + size);
    uint8_t empty = 0;
    // An empty vector may give a null pointer, so a real byte stands in while length stays 0.
    uint8_t* body = bytes.empty() ? &empty : bytes.data();
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    const size_t live = renderer.fake->LiveObjects();

    qzResourceManager manager;
    qzServices::Set(qzServices::kSlot_ResourceManager, &manager);
    switch (pick % 3) {
    case 0:
        FuzzLayerViews(renderer, manager, body, length, extra);
        break;
    case 1:
        FuzzCollision(body, length, extra);
        break;
    default:
        FuzzTileSet(renderer, manager, body, length);
        break;
    }
    // Freed GPU objects can still wait on the release lists, so these must run before the live
    // count is compared.
    RunReleases();
    qzServices::ClearIf(qzServices::kSlot_ResourceManager, &manager);
    if (manager.HandleCount() != 0) std::abort();
    if (renderer.fake->LiveObjects() != live) std::abort();
    renderer.fake->TakeCalls();
    return 0;
}
