/*
 * Tests tile layers: which part of a map is turned into vertices, when that window is rebuilt, and
 * how the tiles are split between an opaque and a blended batch item. The fixture writes a tile
 * set and maps in memory, loads them as layers and builds the tile set's atlas for a test palette.
 * Setting a view decides which tiles are needed and may rebuild the vertices or queue the layer
 * for a later tick; drawing then queues the items. Time is a frame counter owned by the fixture,
 * which a test advances by hand to get a new rebuild budget.
 */
#include "game/gfx/TileLayer.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/qzEngineServices.h"
#include "engine/render/qzDynamicBufferList.h"
#include "engine/render/qzTexture.h"
#include "game/core/AssetNameTable.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/gfx/TileSetNode.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzTileSetWriter.h"

namespace {

using sprite_test::ResourceService;

constexpr const char* kTileSetName = "gameover_opt_bot.ts4";

// The engine service is a plain function pointer and cannot carry the fixture with it, so the
// current fixture's buffer list is reached through this global. It is set in SetUp and cleared in
// TearDown.
qzDynamicBufferList* g_buffers = nullptr;
qzDynamicBufferList* TestBuffers() {
    return g_buffers;
}

// A tile set of count metatiles: metatile 1 has a transparent pixel, the others are solid colour 1.
std::vector<uint8_t> TileSetBytes(uint32_t count) {
    qzTileSetWriter writer;
    std::vector<uint8_t> solid(64, 1), holed(64, 1);
    // One pixel of index 0 is enough to make a tile, and the metatile that uses it, count as
    // transparent.
    holed[0] = 0;
    const uint32_t s = writer.AddTile(solid), h = writer.AddTile(holed);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t first = i == 1 ? h : s;
        writer.AddMetatile(first, s, s, s);
    }
    return writer.Write();
}

// Supplies what a layer needs to load and draw: a fake device, the dynamic buffer service, a batch
// renderer, resources and a frame counter. Layers made through Layer() belong to the fixture,
// which destroys them before any of these.
class TileLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_rd.created);
        m_rd.device.Publish();
        g_buffers = &m_buffers;
        qzEngineServices::Get().dynamicBuffers = &TestBuffers;
        m_batch = std::make_unique<SpriteBatchRenderer>();
        m_resources = std::make_unique<ResourceService>();
        m_palette.assign(256, 0x7FFF);
        m_frame = 100;
        TileLayer::SetFrameCounter(&m_frame);
    }
    void TearDown() override {
        // Layers go first, while the tile set, the buffers and the device they use still exist.
        // The services and the frame counter are unset because they would otherwise point into a
        // destroyed fixture.
        m_layers.clear();
        if (m_tileSetHandle) m_resources->manager.Release(m_tileSetHandle);
        m_batch.reset();
        m_resources.reset();
        qzEngineServices::Get().dynamicBuffers = nullptr;
        g_buffers = nullptr;
        m_rd.device.Unpublish();
        TileLayer::SetFrameCounter(nullptr);
    }

    // A loaded layer of a map written by writer, its tile set built for the test palette.
    TileLayer& Layer(qzLayerWriter& writer, uint32_t metatiles = 8) {
        // The map names its tile set by an index into the asset name table. The resource is added
        // below under the same name, so that loading the layer can find it.
        writer.SetTileSetAsset(uint16_t(AssetNameTable::Find(kTileSetName)));
        // The tile set is added once and shared by later layers of the same test, so the metatiles
        // argument only has an effect on the first call.
        if (!m_tileSetAdded) {
            m_tileSetHandle = m_resources->Add(kTileSetName, TileSetBytes(metatiles));
            m_tileSetAdded = true;
        }
        const std::string name = "test:layer" + std::to_string(m_layers.size()) + ".lyr";
        qzResourceHandle* handle = m_resources->Add(name, writer.Write());
        m_layers.push_back(std::make_unique<TileLayer>());
        TileLayer& layer = *m_layers.back();
        EXPECT_TRUE(layer.Load(handle));
        m_resources->manager.Release(handle);
        if (layer.TileSet()) layer.TileSet()->BuildAtlas(m_palette.data());
        return layer;
    }

    static qzLayerWriter::Block Filled(const qzLayerWriter& writer, uint16_t drawIndex) {
        qzLayerWriter::Block block;
        block.fill(writer.Word(drawIndex, 0));
        return block;
    }

    render_test::FakeRenderDevice m_rd;
    qzDynamicBufferList m_buffers;
    std::unique_ptr<SpriteBatchRenderer> m_batch;
    std::unique_ptr<ResourceService> m_resources;
    // Layers are held by pointer so that references returned by Layer() stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<TileLayer>> m_layers;
    std::vector<uint16_t> m_palette;
    // The tick that layers see through the pointer given to SetFrameCounter; raising it starts a
    // new tick.
    uint32_t m_frame = 0;
    bool m_tileSetAdded = false;
    qzResourceHandle* m_tileSetHandle = nullptr;
};

TEST(TileLayerWindowTest, WantedWindowAndCut) {
    // The unscrolled view touches 16 columns and 12 rows of 16-pixel tiles. One tile of margin on
    // each side gives -1 to 17 and -1 to 13, with the right and bottom edges not included.
    const TileWindow identity = TileLayer::WantedWindow(FixedMat22::kIdentity, FixedVec2{}, 0);
    EXPECT_EQ(identity, (TileWindow{-1, -1, 17, 13, 0}));
    // Scrolled by half a tile: one more column is touched.
    const TileWindow scrolled = TileLayer::WantedWindow(FixedMat22::kIdentity, FixedVec2{-8 * 4096, 0}, 0);
    EXPECT_EQ(scrolled, (TileWindow{-1, -1, 18, 13, 0}));
    // Zoomed out by two: twice the tiles each way.
    FixedMat22 half;
    // 2048 is 0.5 where 4096 is 1.0. The view then spans 32 x 24 tiles, and the margin stays at
    // one tile: 33 and 25.
    half.m00 = half.m11 = 2048;
    EXPECT_EQ(TileLayer::WantedWindow(half, FixedVec2{}, 0), (TileWindow{-1, -1, 33, 25, 0}));

    struct Cut {
        TileWindow in, out;
    };
    // The width is kept and only rows are cut. At 40 columns, 1024 / 40 leaves room for 25 rows,
    // so 30 rows lose 5; when the number is odd, the extra row comes off the bottom.
    const Cut cuts[] = {
        {{0, 0, 40, 30}, {0, 2, 40, 27}},     // 1200 tiles: w = 5, top + 2, bottom - 3
        {{0, 0, 32, 32}, {0, 0, 32, 32}},     // exactly 1024: kept
        {{-5, -5, 35, 26}, {-5, -2, 35, 23}}, // w = 31 - 25 = 6: three rows off each end
    };
    for (const Cut& c : cuts) {
        TileWindow window = c.in;
        TileLayer::CutToCapacity(window);
        EXPECT_EQ(window, c.out) << c.in.left << "," << c.in.top << "," << c.in.right << "," << c.in.bottom;
        EXPECT_LE(window.Width() * window.Height(), 1024);
    }
}

TEST(TileLayerWindowTest, AtlasSizeByMetatileCount) {
    struct Case {
        uint32_t n, width, height;
    };
    // Cells are 16 x 16 texels, and the chosen size has more cells than there are metatiles. 128 x
    // 64 has 32 cells and so serves up to 31, while 32 metatiles move on to 128 x 128. From 4095
    // upwards the size stays at 1024 x 1024, even for 9000.
    const Case cases[] = {{1, 128, 64},       {31, 128, 64},     {32, 128, 128},   {64, 256, 128},
                          {255, 256, 256},    {256, 512, 256},   {1023, 512, 512}, {2047, 1024, 512},
                          {4095, 1024, 1024}, {9000, 1024, 1024}};
    for (const Case& c : cases) {
        uint32_t w = 0, h = 0;
        TileSetNode::AtlasSize(c.n, &w, &h);
        EXPECT_EQ(w, c.width) << c.n;
        EXPECT_EQ(h, c.height) << c.n;
    }
}

TEST_F(TileLayerTest, AtlasOfThirtyTwoMetatiles) {
    qzLayerWriter writer(1, 1);
    TileLayer& layer = Layer(writer, 32);
    TileSetNode* set = layer.TileSet();
    ASSERT_NE(set, nullptr);
    ASSERT_NE(set->atlas, nullptr);
    EXPECT_EQ(set->atlas->width, 128u);
    EXPECT_EQ(set->atlas->height, 128u);
    EXPECT_EQ(set->CellCount(), 32u);
    EXPECT_TRUE(set->IsTransparent(1));
    EXPECT_FALSE(set->IsTransparent(2));
    // Cell 9 is the second row's second cell; the inset table keeps half a texel off each side.
    EXPECT_EQ(set->uvA[9].left, 64);
    // The tables count in quarter texels: 16 texels down is 64. The inset right edge is 32 * 4 =
    // 128 less 2, which is half a texel.
    EXPECT_EQ(set->uvA[9].top, 64);
    EXPECT_EQ(set->uvB[9].right, 126);
    // The same palette again builds nothing new.
    qzTexture* atlas = set->atlas;
    set->BuildAtlas(m_palette.data());
    EXPECT_EQ(set->atlas, atlas);
}

TEST_F(TileLayerTest, WrapRepeatsBlockColumnZero) {
    for (bool wrap : {false, true}) {
        qzLayerWriter writer(4, 1);
        // Block column b is filled with draw index b + 2, so the four columns read 2, 3, 4 and 5
        // and a tile's value tells which column it came from.
        for (uint16_t b = 0; b < 4; ++b)
            writer.SetCell(b, 0, writer.AddBlock(Filled(writer, uint16_t(b + 2))));
        TileLayer& layer = Layer(writer);
        // Scrolled so that the window reaches 8 tiles past the map's right edge (64 tiles).
        layer.SetView(FixedMat22::kIdentity, FixedVec2{-56 * 16 * 4096, 0}, wrap ? TileLayer::kWrapX : 0);
        // The view moves right by 56 tiles, which takes the window's right edge from 17 to 73.
        EXPECT_EQ(layer.Built().right, 73);
        EXPECT_EQ(layer.WindowTile(63, 0) & 0x7FF, 5);
        // Tile 64 is the first one past the map. With wrapping it reads column 0 again, which
        // holds 2; without it the word is 0. The mask keeps the draw index and drops the other
        // bits of the word.
        EXPECT_EQ(layer.WindowTile(64, 0) & 0x7FF, wrap ? 2 : 0) << wrap;
        EXPECT_EQ(layer.WindowTile(70, 3) & 0x7FF, wrap ? 2 : 0) << wrap;
    }
}

TEST_F(TileLayerTest, TransparentMetatileGoesToTheBlendedItem) {
    qzLayerWriter writer(1, 1);
    qzLayerWriter::Block block{};
    block[0] = writer.Word(1, 0); // transparent
    block[1] = writer.Word(2, 0);
    block[2] = writer.Word(3, 0);
    block[3] = writer.Word(200, 0); // past the atlas: drawn as nothing
    writer.AddBlock(block);
    TileLayer& layer = Layer(writer);
    layer.SetView(FixedMat22::kIdentity, FixedVec2{}, 0);
    layer.Draw(5, 31);
    // The rest of the block holds zero words, which add no quads, and neither does index 200 in a
    // set of eight metatiles. Only the three valid tiles are left.
    EXPECT_EQ(layer.OpaqueQuads(), 2u);
    EXPECT_EQ(layer.TransparentQuads(), 1u);
    // Window (-1, -1)-(17, 13): centre (8, 6); tile (0, 0)'s top-left corner is (-128, -96).
    ASSERT_NE(layer.TransparentVertices(), nullptr);
    EXPECT_FLOAT_EQ(layer.TransparentVertices()[2].x, -128.0f);
    EXPECT_FLOAT_EQ(layer.TransparentVertices()[2].y, -96.0f);
    // Vertex 0 lies on the tile's lower edge, 16 below the top: -96 + 16 = -80.
    EXPECT_FLOAT_EQ(layer.TransparentVertices()[0].y, -80.0f);
    EXPECT_NEAR(layer.OpaqueVertices()[0].u, 128.1f, 1e-4); // metatile 2: third cell of the first row

    const BatchItem& opaque = m_batch->ItemRecord(0);
    const BatchItem& blended = m_batch->ItemRecord(1);
    EXPECT_EQ(opaque.flags, BatchItem::kFlag_Textured);
    // Two triangles for each quad, so the two opaque tiles make 4 and the blended one makes 2.
    EXPECT_EQ(opaque.triangleCount, 4);
    EXPECT_EQ(blended.flags, BatchItem::kFlag_Textured | BatchItem::kFlag_Translucent);
    EXPECT_EQ(blended.triangleCount, 2);
    EXPECT_EQ(blended.texture, layer.TileSet()->atlas);
    EXPECT_FLOAT_EQ(m_batch->ColorRecord(opaque.color).a, 255.0f);
    // The parent transform carries the texture scale: it turns quarter texels into fractions of
    // the atlas, which is 128 texels wide for eight metatiles.
    EXPECT_FLOAT_EQ(m_batch->TransformRecord(opaque.parentTransform).e[0], 0.25f / 128.0f);
}

TEST_F(TileLayerTest, ABlendedLayerQueuesItsOpaqueTilesAsTranslucent) {
    qzLayerWriter writer(1, 1);
    qzLayerWriter::Block block{};
    block[0] = writer.Word(2, 0);
    writer.AddBlock(block);
    TileLayer& layer = Layer(writer);
    // Blending changes only the item's flags. The tile is still counted among the opaque quads
    // below, so the split follows the metatile and not the layer.
    layer.blend[0] = 2;
    layer.SetView(FixedMat22::kIdentity, FixedVec2{}, 0);
    layer.Draw(5, 31);
    EXPECT_EQ(layer.OpaqueQuads(), 1u);
    EXPECT_EQ(m_batch->ItemRecord(0).flags, BatchItem::kFlag_Textured | BatchItem::kFlag_Translucent);
}

TEST_F(TileLayerTest, OneBudgetedRebuildPerTick) {
    qzLayerWriter writerA(2, 2), writerB(2, 2);
    TileLayer& a = Layer(writerA);
    TileLayer& b = Layer(writerB);
    a.SetView(FixedMat22::kIdentity, FixedVec2{}, 0);
    b.SetView(FixedMat22::kIdentity, FixedVec2{}, 0); // nothing built yet: rebuilt at once
    EXPECT_EQ(a.WindowRebuilds(), 1u);
    EXPECT_EQ(b.WindowRebuilds(), 1u);

    ++m_frame;
    const FixedVec2 step{-16 * 4096, 0}; // one tile: still inside the margins
    a.SetView(FixedMat22::kIdentity, step, 0);
    b.SetView(FixedMat22::kIdentity, step, 0);
    // Layer a asked first and used up this tick's rebuild. Layer b can wait, because its old
    // window still covers the view, so it is queued instead.
    EXPECT_EQ(a.WindowRebuilds(), 2u);
    EXPECT_EQ(b.WindowRebuilds(), 1u);
    EXPECT_TRUE(b.IsQueued());
    // A view far away cannot wait for the budget.
    b.SetView(FixedMat22::kIdentity, FixedVec2{-20 * 16 * 4096, 0}, 0);
    // The old window does not reach the new view, so the rebuild happens although the budget is
    // spent, and it also takes b off the queue.
    EXPECT_EQ(b.WindowRebuilds(), 2u);
    EXPECT_FALSE(b.IsQueued());

    b.SetView(FixedMat22::kIdentity, FixedVec2{-21 * 16 * 4096, 0}, 0);
    // One tile further is within the margins of the window just built, so b waits in the queue
    // again until the next tick's budget.
    EXPECT_EQ(b.WindowRebuilds(), 2u);
    ++m_frame;
    TileLayer::ProcessRebuildQueue();
    EXPECT_EQ(b.WindowRebuilds(), 3u);
    EXPECT_EQ(TileLayer::QueuedCount(), 0u);
    // An unchanged view leaves the queue alone.
    b.SetView(FixedMat22::kIdentity, FixedVec2{-21 * 16 * 4096, 0}, 0);
    EXPECT_EQ(b.WindowRebuilds(), 3u);
}

TEST_F(TileLayerTest, BrokenLayerLoadsEmpty) {
    qzLayerWriter writer(2, 2);
    writer.AddBlock(Filled(writer, 2));
    // The header now claims three blocks while only one was written, so the layer's data does not
    // match its own description.
    writer.SetHeaderBlockCount(3);
    LogCapture log;
    writer.SetTileSetAsset(uint16_t(AssetNameTable::Find(kTileSetName)));
    qzResourceHandle* handle = m_resources->Add("test:broken.lyr", writer.Write());
    // Made directly rather than through Layer(), which expects loading to succeed.
    TileLayer layer;
    EXPECT_FALSE(layer.Load(handle));
    m_resources->manager.Release(handle);
    EXPECT_TRUE(log.Contains("test:broken.lyr"));
    // A layer that failed to load must still accept a view and a draw call, and simply produce no
    // quads.
    layer.SetView(FixedMat22::kIdentity, FixedVec2{}, 0);
    layer.Draw(0, 31);
    EXPECT_EQ(layer.OpaqueQuads() + layer.TransparentQuads(), 0u);
}

} // namespace
