/*
 * Tests texture sets, which turn one frame set of a sprite sheet into device textures and quads
 * and queue them for drawing. A lookup by sheet and index returns a shared set, a palette adds a
 * variant of its textures, and a draw puts one item per texture into the batch renderer under a
 * sort key. Drawn sets get extra references from a keep-alive list, and the device objects of a
 * freed set wait in a release list until the frame is done. The fixture compares cache and device
 * object counts before and after each test, so a forgotten release shows up as a failure.
 */
#include "game/gfx/TextureSet.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/render/qzTexture.h"
#include "engine/render/qzVertexBuffer.h"
#include "engine/resource/qzResourceHandle.h"
#include "game/core/Fixed.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/gfx/TextureSetKeepAlive.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzSpriteSheetWriter.h"

namespace {

using sprite_test::ResourceService;
using sprite_test::Texels;

// Palette colours whose texels are easy to read: red, green, blue and white.
constexpr uint16_t kRed15 = 0x001F, kGreen15 = 0x03E0, kBlue15 = 0x7C00, kWhite15 = 0x7FFF;
// Palette colours keep red in the low five bits, while texels keep blue there and use the top bit
// for opacity. Red 0x001F thus becomes 0x7C00 plus 0x8000, which is 0xFC00, and green stays in the
// middle as 0x83E0.
constexpr uint16_t kRedTexel = 0xFC00, kGreenTexel = 0x83E0, kBlueTexel = 0x801F, kWhiteTexel = 0xFFFF;

// Publishes a fake render device for each test and checks at the end that the test left no texture
// set cached and no device object alive. Tests release what they look up themselves; the fixture
// only clears the keep-alive list.
class TextureSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_rd.created);
        m_rd.device.Publish();
        // Both baselines are taken before the batch renderer and the test's sheets exist, so
        // whatever these create has to be gone again by the end.
        m_liveAtStart = m_rd.fake->LiveObjects();
        m_sets = TextureSet::CacheCount();
        m_batch = std::make_unique<SpriteBatchRenderer>();
        // Entries other than 1, 2, 3 and 200 stay white, entry 0 included, so a white texel where
        // index 0 was drawn would show that transparency was lost.
        m_palette.assign(256, kWhite15);
        m_palette[1] = kRed15;
        m_palette[2] = kGreen15;
        m_palette[3] = kBlue15;
        m_palette[200] = kRed15;
    }
    void TearDown() override {
        // The order matters. Keep-alive references go first, since they would hold sets in the
        // cache; the resource service goes before the live objects are counted, since queued
        // textures and buffers are destroyed only then; the device is unpublished last.
        TextureSetKeepAlive::ReleaseAll();
        m_batch.reset();
        EXPECT_EQ(TextureSet::CacheCount(), m_sets);
        m_resources.reset(); // runs the release lists
        EXPECT_EQ(m_rd.fake->LiveObjects(), m_liveAtStart);
        m_rd.device.Unpublish();
    }

    // The node of a sheet written by writer; the test holds one reference.
    SpriteSheetNode* Sheet(const qzSpriteSheetWriter& writer, const char* name = "test:sheet.an4") {
        qzResourceHandle* handle = m_resources->Add(name, writer.Write());
        SpriteSheetNode* node = SpriteSheetNode::Lookup(handle);
        // The node holds its own reference to the resource, so the handle from Add can be dropped
        // here. The resource then lives as long as the node does.
        m_resources->manager.Release(handle);
        return node;
    }

    render_test::FakeRenderDevice m_rd;
    size_t m_liveAtStart = 0;
    // Number of cached sets when the test began; tests add to it instead of assuming that the
    // cache was empty.
    uint32_t m_sets = 0;
    std::unique_ptr<ResourceService> m_resources = std::make_unique<ResourceService>();
    std::unique_ptr<SpriteBatchRenderer> m_batch;
    std::vector<uint16_t> m_palette;
};

// A 16 x 16 sprite (four tiles) whose quadrants have indices 0 (top-left), 1, 2 and 3.
std::vector<uint8_t> Quadrants(uint8_t a = 0, uint8_t b = 1, uint8_t c = 2, uint8_t d = 3) {
    // Pixels are stored row by row, so pixel (8, 0) is element 8 and takes b, while (0, 8) is
    // element 128 and takes c.
    std::vector<uint8_t> pixels(256);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) pixels[y * 16 + x] = y < 8 ? (x < 8 ? a : b) : (x < 8 ? c : d);
    return pixels;
}

TEST_F(TextureSetTest, FourBitSheetBecomesA1R5G5B5TexelsWithIndexZeroTransparent) {
    qzSpriteSheetWriter writer;
    writer.AddSingle(0, 1, Quadrants(), -8, -8);
    SpriteSheetNode* sheet = Sheet(writer);
    ASSERT_NE(sheet, nullptr);
    TextureSet* set = TextureSet::Lookup(sheet, 0);
    ASSERT_NE(set, nullptr);
    EXPECT_FALSE(set->IsEightBit());
    EXPECT_EQ(set->variantCount, 0);

    // Only 16 colours exist behind this pointer: a 4-bit set reads no more.
    const std::vector<uint16_t> row(m_palette.begin(), m_palette.begin() + 16);
    ASSERT_TRUE(set->UploadVariant(row.data()));
    ASSERT_EQ(set->variantCount, 1);
    const qzTexture& texture = set->variants[0].textures[0];
    EXPECT_EQ(texture.width, 16u);
    EXPECT_EQ(texture.height, 16u);
    EXPECT_EQ(texture.format, uint32_t(QZ_U16));
    const std::vector<uint16_t> texels = Texels(texture);
    ASSERT_EQ(texels.size(), 256u);
    // The steps give rows 0, 5, 10 and 15 and columns 0 to 15 by threes, which reach all four
    // quadrants without checking each texel.
    for (uint32_t y = 0; y < 16; y += 5) {
        for (uint32_t x = 0; x < 16; x += 3) {
            // Index 0 must give 0 although palette entry 0 is white: transparency comes from the
            // index, not from the colour.
            const uint16_t expected = y < 8 ? (x < 8 ? 0 : kRedTexel) : (x < 8 ? kGreenTexel : kBlueTexel);
            EXPECT_EQ(texels[y * 16 + x], expected) << x << "," << y;
        }
    }
    // Bit 0 stands for texture 0, which contains pixels of index 0.
    EXPECT_EQ(set->transparencyMask, 1u);
    ReleaseTextureSet(set);
    ReleaseSpriteSheetNode(sheet);
}

TEST_F(TextureSetTest, EightBitSheetUsesTheWholePalette) {
    qzSpriteSheetWriter writer(true);
    qzSpriteFrameSet frameSet;
    qzSpriteTexture wide; // 16 x 8: two tiles side by side
    wide.shape = 1;
    wide.pixels.assign(128, 200);
    // Only the last row of the second tile gets index 255. Reading it back at texel 127 shows that
    // the tiles were put together in the right order, and that indices far above 15 reach the
    // palette.
    for (uint32_t x = 8; x < 16; ++x) wide.pixels[7 * 16 + x] = 255;
    qzSpriteTexture opaque;
    opaque.pixels.assign(64, 3);
    frameSet.textures = {wide, opaque};
    writer.Add(frameSet);
    SpriteSheetNode* sheet = Sheet(writer, "test:sheet.an8");
    ASSERT_NE(sheet, nullptr);
    TextureSet* set = TextureSet::Lookup(sheet, 0);
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->IsEightBit());
    ASSERT_TRUE(set->UploadVariant(m_palette.data()));
    const std::vector<uint16_t> wideTexels = Texels(set->variants[0].textures[0]);
    ASSERT_EQ(wideTexels.size(), 128u);
    EXPECT_EQ(wideTexels[0], kRedTexel);
    EXPECT_EQ(wideTexels[7 * 16 + 15], kWhiteTexel);
    EXPECT_EQ(Texels(set->variants[0].textures[1]), std::vector<uint16_t>(64, kBlueTexel));
    // Neither texture uses index 0, so no bit is set.
    EXPECT_EQ(set->transparencyMask, 0u);
    ReleaseTextureSet(set);
    ReleaseSpriteSheetNode(sheet);
}

TEST_F(TextureSetTest, SetsAreSharedBySheetAndIndexAndHoldTheirSheet) {
    qzSpriteSheetWriter writer;
    writer.AddSingle(0, 0, std::vector<uint8_t>(64, 1));
    writer.AddSingle(0, 0, std::vector<uint8_t>(64, 2));
    SpriteSheetNode* sheet = Sheet(writer);
    ASSERT_NE(sheet, nullptr);
    TextureSet* a = TextureSet::Lookup(sheet, 0);
    TextureSet* b = TextureSet::Lookup(sheet, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(TextureSet::Lookup(sheet, 0), a);
    EXPECT_EQ(a->refCount, 2u);
    // One reference is the test's and one belongs to each of the two sets. Looking up set 0 again
    // added to the set's count but not to the sheet's.
    EXPECT_EQ(sheet->refCount, 3u);
    EXPECT_EQ(TextureSet::CacheCount(), m_sets + 2);
    ReleaseSpriteSheetNode(sheet); // the sets keep it
    EXPECT_EQ(sheet->refCount, 2u);
    // Set a appears twice because two lookups returned it, and the null entry must be skipped.
    // Releasing the last set also drops the last reference to the sheet, so sheet must not be used
    // after this.
    std::vector<TextureSet*> array = {a, a, nullptr, b};
    ReleaseTextureSetArray(array);
    EXPECT_TRUE(array.empty());
    EXPECT_EQ(TextureSet::CacheCount(), m_sets);
}

TEST_F(TextureSetTest, QuadsCoverEachTextureWithInsetCoordinates) {
    qzSpriteSheetWriter writer;
    qzSpriteFrameSet frameSet;
    qzSpriteTexture tall; // 8 x 32 at (-4, -20)
    tall.shape = 2;
    tall.size = 1;
    tall.x = -4;
    tall.y = -20;
    tall.pixels.assign(256, 1);
    frameSet.textures = {tall};
    writer.Add(frameSet);
    SpriteSheetNode* sheet = Sheet(writer);
    TextureSet* set = TextureSet::Lookup(sheet, 0);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->vertexBuffers.size(), 1u);
    qzVertexBuffer* quad = set->vertexBuffers[0];
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->vertexCount, 4u);
    EXPECT_EQ(quad->stride, 24u);
    sys::gpu::VertexBuffer* device = quad->deviceBuffer;
    void* bits = nullptr;
    ASSERT_EQ(device->Lock(0, 0, &bits, sys::gpu::lock::kReadOnly), sys::gpu::Result::kOk);
    // Mirrors the quad's vertex layout: five floats and a 32-bit colour make the 24 bytes expected
    // as stride, so the copy below takes 96 bytes.
    struct Vertex {
        float x, y, z, u, v;
        uint32_t color;
    } vertices[4];
    std::memcpy(vertices, bits, sizeof vertices);
    device->Unlock();
    // The corners follow from the position (-4, -20) and the size 8 x 32: x runs from -4 to 4 and
    // y from -20 to 12. Larger y goes with larger v, and the vertices come in the order left,
    // right at y 12, then left, right at y -20. Texture coordinates stop 0.001 short of each edge.
    const float expected[4][5] = {{-4, 12, 0, 0.001f, 0.999f},
                                  {4, 12, 0, 0.999f, 0.999f},
                                  {-4, -20, 0, 0.001f, 0.001f},
                                  {4, -20, 0, 0.999f, 0.001f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(vertices[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(vertices[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(vertices[i].z, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(vertices[i].u, expected[i][3]) << i;
        EXPECT_FLOAT_EQ(vertices[i].v, expected[i][4]) << i;
        EXPECT_EQ(vertices[i].color, 0xFFFFFFFFu) << i;
    }
    ReleaseTextureSet(set);
    ReleaseSpriteSheetNode(sheet);
}

TEST_F(TextureSetTest, DrawQueuesOneItemPerTextureUnderTheKey) {
    qzSpriteSheetWriter writer;
    qzSpriteFrameSet frameSet;
    qzSpriteTexture holed; // has index 0
    holed.shape = 0;
    holed.size = 1;
    holed.pixels = Quadrants();
    qzSpriteTexture solid;
    solid.pixels.assign(64, 2);
    frameSet.textures = {holed, solid};
    writer.Add(frameSet);
    SpriteSheetNode* sheet = Sheet(writer);
    TextureSet* set = TextureSet::Lookup(sheet, 0);
    ASSERT_NE(set, nullptr);

    // In this fixed-point format 4096 is 1.0, so the matrix is 1, 0.25, -0.5 and 2. The position
    // has small fractions, 2047 and 5 out of 4096, that must not show in the result.
    const FixedMat22 matrix{4096, 1024, -2048, 8192};
    const FixedVec2 position{FixedFromInt(100) + 2047, FixedFromInt(-30) + 5};
    // The result tells whether this draw had to upload a new variant, not whether anything was
    // queued. It is true here for the first use of the palette and false for the second draw
    // below.
    EXPECT_TRUE(set->Draw(matrix, position, m_palette.data(), 1, -12288, 0x10FF80, 31, false));
    ASSERT_EQ(m_batch->ItemCount(), 2u);
    // Both items share one transform and one colour record, so a sprite of many textures costs one
    // of each.
    ASSERT_EQ(m_batch->TransformCount(), 1u);
    ASSERT_EQ(m_batch->ColorCount(), 1u);
    const BatchLayerTree::Node* node = m_batch->Tree().Find(-12288);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->items.size(), 2u);

    const BatchTransform& t = m_batch->TransformRecord(0);
    // Flip value 1 negates the first row, so 1 and 0.25 become -1 and -0.25 while the second row
    // is kept. The translation comes out as the whole numbers 100 and -30.
    const float expectedTransform[16] = {-1.0f, -0.25f, 0, 0, -0.5f, 2.0f, 0, 0, 0, 0, 1, 0, 100, -30, 1, 1};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(t.e[i], expectedTransform[i]) << i;
    const BatchColor& c = m_batch->ColorRecord(0);
    // The colour 0x10FF80 splits into 16, 255 and 128 and stays on a scale of 0 to 255; the full
    // alpha of 31 becomes 255.
    EXPECT_FLOAT_EQ(c.r, 16.0f);
    EXPECT_FLOAT_EQ(c.g, 255.0f);
    EXPECT_FLOAT_EQ(c.b, 128.0f);
    EXPECT_FLOAT_EQ(c.a, 255.0f);

    const BatchItem& first = *node->items[0];
    const BatchItem& second = *node->items[1];
    EXPECT_EQ(first.vertexBuffer, set->vertexBuffers[0]);
    EXPECT_EQ(second.vertexBuffer, set->vertexBuffers[1]);
    EXPECT_EQ(first.indexBuffer, SpriteSheetNode::SpriteIndexBuffer());
    EXPECT_NE(first.indexBuffer, nullptr);
    EXPECT_EQ(first.texture, &set->variants[0].textures[0]);
    EXPECT_EQ(second.texture, &set->variants[0].textures[1]);
    EXPECT_EQ(first.transform, 0);
    EXPECT_EQ(first.parentTransform, BatchItem::kNone);
    EXPECT_EQ(first.color, 0);
    EXPECT_EQ(first.triangleCount, 2);
    // Bit 0x4 marks an item as translucent. Here it comes from the texture's own index 0 pixels,
    // so the two items of one sprite can differ.
    EXPECT_EQ(first.flags, 0x5);  // transparent texels
    EXPECT_EQ(second.flags, 0x1); // opaque at full alpha
    EXPECT_EQ(first.stride, 24);
    EXPECT_STREQ(first.name, "test:sheet.an4");
    EXPECT_EQ(first.noMirroring, 0);

    // Half alpha and the blend flag: every item translucent and additive; the variant exists already.
    m_batch->EndFrame();
    EXPECT_FALSE(set->Draw(FixedMat22::kIdentity, FixedVec2{}, m_palette.data(), 2, 7, 0xFFFFFF, 15, true));
    ASSERT_EQ(m_batch->ItemCount(), 2u);
    // The blend flag adds 0x10, and the lowered alpha sets 0x4 even on the texture that has no
    // transparent pixels.
    EXPECT_EQ(m_batch->ItemRecord(0).flags, 0x15);
    EXPECT_EQ(m_batch->ItemRecord(1).flags, 0x15);
    EXPECT_FLOAT_EQ(m_batch->TransformRecord(0).e[0], 1.0f);
    EXPECT_FLOAT_EQ(m_batch->TransformRecord(0).e[5], -1.0f); // flip Y
    // Alpha 15 of 31 scales to 15 * 255 / 31, about 123.4, and the comparison drops the fraction.
    EXPECT_EQ(int(m_batch->ColorRecord(0).a), 123);
    EXPECT_EQ(set->variantCount, 1);
    m_batch->EndFrame();
    ReleaseTextureSet(set);
    ReleaseSpriteSheetNode(sheet);
}

TEST_F(TextureSetTest, AlphaZeroQueuesNothingAndKeepsNothingAlive) {
    qzSpriteSheetWriter writer;
    writer.AddSingle(0, 0, std::vector<uint8_t>(64, 1));
    SpriteSheetNode* sheet = Sheet(writer);
    TextureSet* set = TextureSet::Lookup(sheet, 0);
    ASSERT_NE(set, nullptr);
    // Alpha 0 and a missing palette each end the draw early. The checks below show that this
    // happens before a variant is uploaded or the keep-alive list takes a reference.
    EXPECT_FALSE(set->Draw(FixedMat22::kIdentity, FixedVec2{}, m_palette.data(), 0, 0, 0xFFFFFF, 0, false));
    EXPECT_FALSE(set->Draw(FixedMat22::kIdentity, FixedVec2{}, nullptr, 0, 0, 0xFFFFFF, 31, false));
    EXPECT_EQ(m_batch->ItemCount(), 0u);
    EXPECT_EQ(set->variantCount, 0);
    EXPECT_FALSE(TextureSetKeepAlive::Contains(set));
    EXPECT_EQ(set->refCount, 1u);
    ReleaseTextureSet(set);
    ReleaseSpriteSheetNode(sheet);
}

TEST_F(TextureSetTest, NinthPaletteDrawsWithTheFirstVariant) {
    qzSpriteSheetWriter writer;
    writer.AddSingle(0, 0, std::vector<uint8_t>(64, 1));
    SpriteSheetNode* sheet = Sheet(writer);
    TextureSet* set = TextureSet::Lookup(sheet, 0);
    ASSERT_NE(set, nullptr);
    // The nine palettes hold equal colours at different addresses. Eight variants still appear, so
    // a variant is identified by the palette's address and not by its contents.
    std::vector<std::vector<uint16_t>> palettes(9, std::vector<uint16_t>(16, kGreen15));
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_TRUE(
            set->Draw(FixedMat22::kIdentity, FixedVec2{}, palettes[i].data(), 0, 0, 0xFFFFFF, 31, false));
        m_batch->EndFrame();
    }
    EXPECT_EQ(set->variantCount, 8);
    // The upload counter is read before the ninth draw, to show that falling back to an existing
    // variant uploads nothing.
    const uint32_t uploads = SpriteUploadStatistics().textures;
    EXPECT_FALSE(
        set->Draw(FixedMat22::kIdentity, FixedVec2{}, palettes[8].data(), 0, 0, 0xFFFFFF, 31, false));
    EXPECT_EQ(set->variantCount, 8);
    EXPECT_EQ(SpriteUploadStatistics().textures, uploads);
    ASSERT_EQ(m_batch->ItemCount(), 1u);
    EXPECT_EQ(m_batch->ItemRecord(0).texture, &set->variants[0].textures[0]);
    // With eight variants present a direct upload is refused too, so a caller must be ready for
    // false.
    EXPECT_FALSE(set->UploadVariant(palettes[8].data()));
    m_batch->EndFrame();
    ReleaseTextureSet(set);
    ReleaseSpriteSheetNode(sheet);
}

TEST_F(TextureSetTest, KeepAliveHoldsDrawnSetsUntilTheNextTickStarts) {
    qzSpriteSheetWriter writer;
    writer.AddSingle(0, 0, std::vector<uint8_t>(64, 1));
    SpriteSheetNode* sheet = Sheet(writer);
    TextureSet* set = TextureSet::Lookup(sheet, 0);
    ASSERT_NE(set, nullptr);

    // Drawn twice in one tick: still exactly two extra references.
    set->Draw(FixedMat22::kIdentity, FixedVec2{}, m_palette.data(), 0, 0, 0xFFFFFF, 31, false);
    set->Draw(FixedMat22::kIdentity, FixedVec2{}, m_palette.data(), 0, 0, 0xFFFFFF, 31, false);
    EXPECT_TRUE(TextureSetKeepAlive::Contains(set));
    // The count of 3 is the test's reference plus two from the keep-alive list. A second draw in
    // the same tick must not add more, or the two releases would no longer bring the list's share
    // to zero.
    EXPECT_EQ(set->keepAliveRefs, 2u);
    EXPECT_EQ(set->refCount, 3u);
    TextureSetKeepAlive::ReleaseOne();
    EXPECT_TRUE(TextureSetKeepAlive::Contains(set));
    EXPECT_EQ(set->keepAliveRefs, 1u);
    EXPECT_EQ(set->refCount, 2u);
    TextureSetKeepAlive::ReleaseAll();
    EXPECT_FALSE(TextureSetKeepAlive::Contains(set));
    EXPECT_EQ(set->keepAliveRefs, 0u);
    EXPECT_EQ(set->refCount, 1u);

    // Released by its owner after the draw: it survives the tick's end and goes at the next start.
    m_batch->EndFrame();
    set->Draw(FixedMat22::kIdentity, FixedVec2{}, m_palette.data(), 0, 0, 0xFFFFFF, 31, false);
    // From here on only the two keep-alive references hold the set. ReleaseOne leaves one and
    // ReleaseAll drops it, so set must not be used after that call.
    ReleaseTextureSet(set);
    EXPECT_EQ(TextureSet::CacheCount(), m_sets + 1);
    TextureSetKeepAlive::ReleaseOne();
    EXPECT_EQ(TextureSet::CacheCount(), m_sets + 1);
    TextureSetKeepAlive::ReleaseAll();
    EXPECT_EQ(TextureSet::CacheCount(), m_sets);
    EXPECT_EQ(TextureSetKeepAlive::Count(), 0u);
    m_batch->EndFrame();
    ReleaseSpriteSheetNode(sheet);
}

TEST_F(TextureSetTest, ReleasedSetQueuesItsTexturesAndBuffersForAfterTheFrame) {
    qzSpriteSheetWriter writer;
    // Shape 0 with size 2 is 32 x 32, which takes 1024 pixels.
    writer.AddSingle(0, 2, std::vector<uint8_t>(1024, 1));
    SpriteSheetNode* sheet = Sheet(writer);
    TextureSet* set = TextureSet::Lookup(sheet, 0);
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set->UploadVariant(m_palette.data()));
    // The same array 16 colours further on is another address, and so makes a second variant with
    // its own texture.
    ASSERT_TRUE(set->UploadVariant(m_palette.data() + 16));
    const size_t live = m_rd.fake->LiveObjects();
    LogCapture log;
    ReleaseTextureSet(set);
    EXPECT_TRUE(log.Contains("Adding to releaseCommands test:sheet.an4"));
    EXPECT_EQ(m_rd.fake->LiveObjects(), live); // nothing destroyed before the frame is done
    // Stands in for the end of the frame: only now are the queued objects destroyed.
    ResourceService::RunReleases();
    EXPECT_EQ(m_rd.fake->LiveObjects(), live - 3); // two textures and the quad
    ReleaseSpriteSheetNode(sheet);
}

// A level's teardown releases many sets of one sheet in a row, each with several palettes: one line
// says so, and a set made since then logs its own release again.
TEST_F(TextureSetTest, ReleasesOfOneSheetInARowAreLoggedOnce) {
    qzSpriteSheetWriter writer;
    // AddSingle returns the index of the frame set it added, which is what the lookups below ask
    // for.
    const uint32_t first = writer.AddSingle(0, 2, std::vector<uint8_t>(1024, 1));
    const uint32_t second = writer.AddSingle(0, 2, std::vector<uint8_t>(1024, 2));
    SpriteSheetNode* sheet = Sheet(writer);
    TextureSet* a = TextureSet::Lookup(sheet, first);
    TextureSet* b = TextureSet::Lookup(sheet, second);
    ASSERT_TRUE(a && b);
    for (TextureSet* set : {a, b}) {
        ASSERT_TRUE(set->UploadVariant(m_palette.data()));
        ASSERT_TRUE(set->UploadVariant(m_palette.data() + 16));
    }
    LogCapture log;
    auto lines = [&] {
        size_t n = 0;
        // Adds one for each line that matches exactly, line break included, so other log output
        // does not disturb the count.
        for (const std::string& line : log.Lines()) n += line == "Adding to releaseCommands test:sheet.an4\n";
        return n;
    };
    ReleaseTextureSet(a);
    ReleaseTextureSet(b);
    EXPECT_EQ(lines(), 1u);
    // The earlier set of this frame was freed by its release, so this lookup makes a new one with
    // no variants. That is why a palette is uploaded again before its release is expected to log.
    TextureSet* c = TextureSet::Lookup(sheet, first);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->UploadVariant(m_palette.data()));
    ReleaseTextureSet(c);
    EXPECT_EQ(lines(), 2u);
    ResourceService::RunReleases();
    ReleaseSpriteSheetNode(sheet);
}

TEST_F(TextureSetTest, MagicFurnaceSheetIsNeverMirrored) {
    qzSpriteSheetWriter writer;
    writer.AddSingle(0, 0, std::vector<uint8_t>(64, 1));
    SpriteSheetNode* sheet = Sheet(writer, "level:magicfurnace.an4");
    TextureSet* set = TextureSet::Lookup(sheet, 0);
    ASSERT_NE(set, nullptr);
    set->Draw(FixedMat22::kIdentity, FixedVec2{}, m_palette.data(), 1, 0, 0xFFFFFF, 31, false);
    ASSERT_EQ(m_batch->ItemCount(), 1u);
    // Only the item's flag is checked. Sheets named otherwise, such as the one in the draw test
    // above, leave it at 0.
    EXPECT_EQ(m_batch->ItemRecord(0).noMirroring, 1);
    m_batch->EndFrame();
    ReleaseTextureSet(set);
    ReleaseSpriteSheetNode(sheet);
}

TEST_F(TextureSetTest, FullBatchQueuesNothingOfTheSprite) {
    qzSpriteSheetWriter writer;
    qzSpriteFrameSet frameSet;
    qzSpriteTexture piece;
    piece.pixels.assign(64, 1);
    frameSet.textures = {piece, piece, piece};
    writer.Add(frameSet);
    SpriteSheetNode* sheet = Sheet(writer);
    TextureSet* set = TextureSet::Lookup(sheet, 0);
    // Leaves two free places in the pool, one fewer than the sprite's three textures need.
    ASSERT_NE(set, nullptr);
    while (m_batch->ItemCount() < SpriteBatchRenderer::kPoolSize - 2) m_batch->TakeItem();
    LogCapture log;
    // Still true, because the palette's variant was uploaded even though the batch had no room for
    // the items.
    EXPECT_TRUE(set->Draw(FixedMat22::kIdentity, FixedVec2{}, m_palette.data(), 0, 0, 0xFFFFFF, 31, false));
    EXPECT_EQ(m_batch->ItemCount(), SpriteBatchRenderer::kPoolSize - 2);
    // The draw is all or nothing: no transform is taken, no tree node is made and no keep-alive
    // reference is added, so a sprite does not appear with pieces missing.
    EXPECT_EQ(m_batch->TransformCount(), 0u);
    EXPECT_TRUE(m_batch->Tree().IsEmpty());
    EXPECT_FALSE(TextureSetKeepAlive::Contains(set));
    m_batch->EndFrame();
    ReleaseTextureSet(set);
    ReleaseSpriteSheetNode(sheet);
}

} // namespace
