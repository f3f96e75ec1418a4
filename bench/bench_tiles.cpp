// Tile layers and tile collision on the engine thread: building the meshes of a full window of tiles
// against a memcpy of the same vertex bytes, and moving 256 falling and walking bodies a tick through
// the floor snap and the directional resolver over slopes and one-way floors, as a share of the
// 1/60 s frame budget.
#include <cstring>
#include <memory>
#include <vector>

#include "bench/qzBench.h"
#include "bench/qzBenchReleaseLists.h"
#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/AssetNameTable.h"
#include "game/gfx/TileLayer.h"
#include "game/gfx/TileSetNode.h"
#include "game/world/CollisionLayer.h"
#include "game/world/TileCollision.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzTileSetWriter.h"
#include "tools/qzTypesetWriter.h"

namespace {

// The layer names its tile set by number, so this must be a name that AssetNameTable::Find knows.
// The tile set acquired under it is built in the fixture.
constexpr const char* kTileSetName = "gameover_opt_bot.ts4";

// Built once and shared by both mesh benchmarks, so the copy is as long as the mesh it is compared
// with.
struct TileWindowFixture {
    TileWindowFixture() {
        qzServices::Set(qzServices::kSlot_ResourceManager, &manager);
        qzTileSetWriter sets;
        std::vector<uint8_t> solid(64, 1), holed(64, 1);
        // One zero among the 64 entries sets this tile apart from the solid one; every fifth
        // metatile uses it.
        holed[9] = 0;
        sets.AddTile(solid);
        sets.AddTile(holed);
        for (uint32_t i = 0; i < 64; ++i) sets.AddMetatile(i % 5 == 0 ? 1 : 0, 0, 0, 0);
        tileSet = sets.Write();
        qzLayerWriter writer(1, 1);
        writer.SetTileSetAsset(uint16_t(AssetNameTable::Find(kTileSetName)));
        qzLayerWriter::Block block;
        // The numbers run from 1 to 63 and start again, so metatile 0 is never placed: i = 62
        // gives 63, i = 63 gives 1. The multiples of five among them put the holed tile's
        // metatiles in 48 of the 256 cells.
        for (uint32_t i = 0; i < 256; ++i) block[i] = writer.Word(uint16_t(1 + i % 63), 0);
        writer.AddBlock(block);
        layerBytes = writer.Write();
        setHandle = manager.Acquire(kTileSetName, tileSet.data(), uint32_t(tileSet.size()));
        layerHandle = manager.Acquire("bench:layer.lyr", layerBytes.data(), uint32_t(layerBytes.size()));
        layer.Load(layerHandle);
        palette.assign(256, 0x7FFF);
        if (layer.TileSet()) layer.TileSet()->BuildAtlas(palette.data());
        // Zoomed out and wrapped both ways: every one of the window's 1024 tiles holds a metatile.
        FixedMat22 zoom;
        zoom.m00 = 2184;
        zoom.m11 = 1638;
        layer.SetView(zoom, FixedVec2{}, TileLayer::kWrapX | TileLayer::kWrapY);
        layer.BuildMesh();
        // The quad counts come from the mesh just built, so this has to follow BuildMesh. A quad
        // has four vertices: 1024 quads would make 4096.
        vertexBytes = 4 * size_t(layer.OpaqueQuads() + layer.TransparentQuads()) * sizeof(TileVertex);
        // Filling both buffers here touches their memory before the timing starts, so the copy is
        // not charged for first use.
        source.assign(vertexBytes, 1);
        destination.assign(vertexBytes, 0);
    }
    ~TileWindowFixture() {
        // The layer lets go before the two handles it was loaded from, and the manager leaves its
        // service slot last, after the release lists have run.
        layer.Release();
        manager.Release(layerHandle);
        manager.Release(setHandle);
        // The atlas went to the release list with the tile set.
        qzBenchRunReleaseLists();
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &manager);
    }
    qzResourceManager manager;
    std::vector<uint8_t> tileSet, layerBytes;
    qzResourceHandle* setHandle = nullptr;
    qzResourceHandle* layerHandle = nullptr;
    TileLayer layer;
    std::vector<uint16_t> palette;
    size_t vertexBytes = 0;
    std::vector<uint8_t> source, destination;
};

// Made on the first call, outside the timed loops, and destroyed at program exit; only then does
// the fixture give up the resource manager's slot.
TileWindowFixture& Window() {
    static TileWindowFixture fixture;
    return fixture;
}

void tiles_BuildMeshFullWindow(benchmark::State& state) {
    TileWindowFixture& f = Window();
    for (auto _ : state) {
        f.layer.BuildMesh();
        benchmark::DoNotOptimize(f.layer.OpaqueVertices());
        benchmark::ClobberMemory();
    }
    state.counters["quads"] = double(f.layer.OpaqueQuads() + f.layer.TransparentQuads());
}

void tiles_MemcpyMeshBytes(benchmark::State& state) {
    TileWindowFixture& f = Window();
    for (auto _ : state) {
        std::memcpy(f.destination.data(), f.source.data(), f.vertexBytes);
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = double(f.vertexBytes);
}

// A 4 x 2 block level: a floor of solid tiles with slopes rising out of it, and rows of one-way ledges.
struct CollisionFixture {
    CollisionFixture() {
        qzTypesetWriter types;
        // The order of the Add calls matters, as the blocks below refer to the types by number: 1
        // is solid, 2 the slope, 3 the one-way ledge.
        types.Add(qzTypesetWriter::Solid(7, 7));
        types.Add(qzTypesetWriter::SlopeUpRight(8, 7));
        types.Add({23,
                   7 | qzTypesetWriter::kFullTile | qzTypesetWriter::Face(2) | qzTypesetWriter::Category(2),
                   {}});
        typeBytes = types.Write();
        qzLayerWriter writer(4, 2);
        qzLayerWriter::Block ground{}, ledges{};
        for (int c = 0; c < 16; ++c) {
            ground[size_t(12 * 16 + c)] = writer.Word(1, 1);
            ground[size_t(13 * 16 + c)] = writer.Word(1, 1);
            // Slopes stand on the floor at columns 1, 5, 9 and 13; the ledges leave a gap at every
            // third column, from 0.
            if (c % 4 == 1) ground[size_t(11 * 16 + c)] = writer.Word(1, 2);
            if (c % 3 != 0) ledges[size_t(6 * 16 + c)] = writer.Word(1, 3);
        }
        const uint16_t g = writer.AddBlock(ground), l = writer.AddBlock(ledges);
        for (uint16_t x = 0; x < 4; ++x) {
            writer.SetCell(x, 0, l);
            writer.SetCell(x, 1, g);
        }
        layerBytes = writer.Write();
        layer.Bind(layerBytes.data(), uint32_t(layerBytes.size()), typeBytes.data(),
                   uint32_t(typeBytes.size()), "bench.lyr");
        // The probe points at this fixture's own layer, so a copied fixture would still probe the
        // original's.
        probe.layer = &layer;
        probe.filter.mode = TileFilter::kClassMask;
        probe.filter.value = 0xC0;
        for (int i = 0; i < 256; ++i) {
            TileBody body;
            // 37 shares no factor with 980, so the 256 bodies get different x values, from 20 to
            // 999.
            body.x = int16_t(20 + (i * 37) % 980);
            // Half fall onto the ledges, half onto the ground and its slopes; a quarter walk as they fall.
            body.y = int16_t(i % 2 ? 100 + i % 7 : 444 + i % 9);
            // Multiples of four are even, so the 64 walkers are all among the bodies over the
            // ground; each has come 2 px from the left.
            body.prevX = int16_t(body.x - (i % 4 == 0 ? 2 : 0));
            body.prevY = int16_t(body.y - 3);
            body.left = -6, body.right = 6, body.top = -20, body.bottom = 0;
            start.push_back(body);
        }
    }
    std::vector<uint8_t> typeBytes, layerBytes;
    Zd::CollisionLayer layer;
    TileProbe probe;
    std::vector<TileBody> start;
};

void tiles_Collide256Bodies(benchmark::State& state) {
    static CollisionFixture f;
    std::vector<TileBody> bodies = f.start;
    uint32_t contacts = 0;
    for (auto _ : state) {
        // Each tick starts again from the same falling bodies; without the reset, later ticks
        // would time bodies already moved by the collision. The copy is part of the measured time.
        std::memcpy(bodies.data(), f.start.data(), bodies.size() * sizeof(TileBody));
        for (TileBody& body : bodies) {
            contacts += SnapTileBodyToFloor(body, f.probe, 3);
            contacts += ResolveTileCollision(body, f.probe, true);
        }
        benchmark::DoNotOptimize(contacts);
    }
    state.counters["contacts"] = double(contacts) / double(state.iterations());
}

} // namespace

BENCHMARK(tiles_BuildMeshFullWindow)->Name("tiles/build_mesh_full_window")->Unit(benchmark::kMicrosecond);
BENCHMARK(tiles_MemcpyMeshBytes)->Name("tiles/memcpy_mesh_bytes")->Unit(benchmark::kMicrosecond);
BENCHMARK(tiles_Collide256Bodies)->Name("tiles/collide_256_bodies")->Unit(benchmark::kMicrosecond);

QZ_FIGURE(tilesMesh, "tiles-build-mesh-vs-memcpy", "tiles/build_mesh_full_window", "tiles/memcpy_mesh_bytes",
          "<=4", "memcpy of the same vertex bytes");
// The limit is 0.002 of 1/60 s, about 33 microseconds a tick or 130 ns a body.
QZ_FIGURE_CONST(tilesCollide, "tiles-collide-256-bodies-share", "tiles/collide_256_bodies", 1.0 / 60.0,
                "<0.002", "1/60 s frame budget");
