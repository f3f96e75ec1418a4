/*
 * Checks the shared font nodes that turn a font resource into an atlas texture and a quad index
 * buffer, running against a fake render device whose contents can be read back. Fonts are written
 * in memory, added to a resource service and acquired through FontNode's cache. Each test must
 * release its nodes and its own resource handle, because the fixture compares the cache and the
 * device's live objects with their counts at the start.
 */
#include "game/ui/FontNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/qzHash.h"
#include "engine/render/TextureMemoryCounters.h"
#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzTexture.h"
#include "engine/resource/qzResourceHandle.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzDsFontWriter.h"

namespace {

using sprite_test::ResourceService;
using sprite_test::Texels;

class FontNodeTest : public ::testing::Test {
protected:
    // The device is published before the baselines are taken, so objects that publishing creates
    // are not mistaken for leaks.
    void SetUp() override {
        ASSERT_TRUE(m_rd.created);
        m_rd.device.Publish();
        m_liveAtStart = m_rd.fake->LiveObjects();
        m_nodes = FontNode::CacheCount();
    }
    // The order matters: nodes must be gone before the resources are, device objects are counted
    // only after the release lists have run, and the device stays published until then.
    void TearDown() override {
        EXPECT_EQ(FontNode::CacheCount(), m_nodes);
        m_resources.reset(); // runs the release lists
        EXPECT_EQ(m_rd.fake->LiveObjects(), m_liveAtStart);
        m_rd.device.Unpublish();
    }

    // The handle comes with a reference that belongs to the test, which gives it back through the
    // manager.
    qzResourceHandle* Font(const qzDsFontSource& source, const char* name = "test:font.dsfont") {
        return m_resources->Add(name, WriteDsFont(source));
    }

    render_test::FakeRenderDevice m_rd;
    size_t m_liveAtStart = 0;
    uint32_t m_nodes = 0;
    // Declared after the render device, so it is built later and, if still set, destroyed earlier.
    std::unique_ptr<ResourceService> m_resources = std::make_unique<ResourceService>();
};

TEST_F(FontNodeTest, TheSameFontSharesOneNodeUntilItsLastUser) {
    qzResourceHandle* handle = Font(MakeTestDsFont());
    const uint32_t refs = handle->refCount;
    FontNode* a = FontNode::Acquire(handle);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(handle->refCount, refs + 1); // the node holds the resource
    // Cached under the hash of the font data's address.
    EXPECT_EQ(a->key, IntegerHash(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle->data))));
    FontNode* b = FontNode::Acquire(handle);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->useCount, 2u);
    EXPECT_EQ(FontNode::CacheCount(), m_nodes + 1);

    // The first release only lowers the use count; the second drops the node from the cache and
    // gives back its hold on the resource.
    FontNode::Release(a);
    EXPECT_EQ(FontNode::CacheCount(), m_nodes + 1);
    FontNode::Release(b);
    EXPECT_EQ(FontNode::CacheCount(), m_nodes);
    EXPECT_EQ(handle->refCount, refs);
    m_resources->manager.Release(handle);
}

TEST_F(FontNodeTest, AtlasHoldsEveryGlyphsCoverageAsA1R5G5B5) {
    qzDsFontSource source;
    // Sizes are given as powers of two: 4 means 16 texels wide and 3 means 8 high.
    source.atlasWidthLog2 = 4;
    source.atlasHeightLog2 = 3;
    qzDsFontGlyph ramp;
    ramp.codePoint = 'A';
    ramp.width = 3;
    ramp.height = 2;
    // Coverage from 0 to 15, row by row: 0, 1, 15 above 8, 0, 3.
    ramp.pixels = {0, 1, 15, 8, 0, 3};
    ramp.atlasLeft = 2;
    ramp.atlasTop = 5;
    qzDsFontGlyph empty; // height 0: writes nothing
    empty.codePoint = ' ';
    empty.width = 4;
    empty.atlasLeft = 0;
    empty.atlasTop = 0;
    source.glyphs = {ramp, empty};

    const uint32_t created = TextureMemoryCounters::CreatedBytes();
    qzResourceHandle* handle = Font(source);
    FontNode* node = FontNode::Acquire(handle);
    ASSERT_NE(node, nullptr);
    // Two bytes per texel make 256 bytes for the 16 by 8 atlas.
    EXPECT_EQ(TextureMemoryCounters::CreatedBytes() - created, 16u * 8 * 2);
    EXPECT_EQ(node->width, 16);
    EXPECT_EQ(node->height, 8);
    EXPECT_FLOAT_EQ(node->invWidth, 1.0f / 16);
    EXPECT_FLOAT_EQ(node->invHeight, 1.0f / 8);
    ASSERT_NE(node->atlas, nullptr);
    EXPECT_EQ(node->atlas->format, uint32_t(QZ_U16));

    const std::vector<uint16_t> texels = Texels(*node->atlas);
    ASSERT_EQ(texels.size(), 16u * 8);
    std::vector<uint16_t> expected(16 * 8, 0);
    // The nonzero texels lie on a straight line, 4228 apart per coverage step: 1 gives 6343, 3
    // gives 14799, 8 gives 35939 and 15 gives 65535. Coverage 0 is a case of its own and gives 0.
    const uint16_t values[6] = {0, 6343, 0xFFFF, 35939, 0, 14799};
    // The glyph's first texel is at 5 * 16 + 2 = 82 and its second row starts at 98. Everything
    // else must stay 0, which also proves that the empty glyph left no mark.
    for (uint32_t r = 0; r < 2; ++r)
        for (uint32_t j = 0; j < 3; ++j) expected[(5 + r) * 16 + 2 + j] = values[r * 3 + j];
    EXPECT_EQ(texels, expected);

    ASSERT_NE(node->indexBuffer, nullptr);
    EXPECT_EQ(node->indexBuffer->indexCount, FontNode::kIndexCount);
    // Two triangles per quad of four vertices: b, b+1, b+2 and b+1, b+3, b+2.
    ASSERT_NE(node->indexBuffer->deviceBuffer, nullptr);
    void* data = nullptr;
    ASSERT_FALSE(
        sys::gpu::Failed(node->indexBuffer->deviceBuffer->Lock(0, 0, &data, sys::gpu::lock::kReadOnly)));
    std::vector<uint16_t> indices(FontNode::kIndexCount);
    std::memcpy(indices.data(), data, indices.size() * sizeof(uint16_t));
    node->indexBuffer->deviceBuffer->Unlock();
    // Quad 1 starts at vertex 4 and must read 4, 5, 6, 5, 7, 6. The last quad shows that the
    // buffer is filled to its end.
    for (uint32_t k : {0u, 1u, FontNode::kQuadCount - 1}) {
        const uint16_t b = uint16_t(4 * k);
        const std::vector<uint16_t> quad(indices.begin() + 6 * k, indices.begin() + 6 * k + 6);
        EXPECT_EQ(quad, (std::vector<uint16_t>{b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 1),
                                               uint16_t(b + 3), uint16_t(b + 2)}))
            << k;
    }
    ASSERT_NE(node->scratch, nullptr);

    FontNode::Release(node);
    m_resources->manager.Release(handle);
}

TEST_F(FontNodeTest, CoverageTexelsSpanTransparentToOpaqueWhite) {
    EXPECT_EQ(FontNode::CoverageTexel(0), 0);
    EXPECT_EQ(FontNode::CoverageTexel(1), 6343);
    EXPECT_EQ(FontNode::CoverageTexel(15), 0xFFFF);
}

TEST_F(FontNodeTest, BrokenOrMissingFontsGiveNoNode) {
    LogCapture log;
    std::vector<uint8_t> bytes = WriteDsFont(MakeTestDsFont());
    // Cutting the file to 40 bytes leaves it too short to be read as a font.
    bytes.resize(40);
    qzResourceHandle* broken = m_resources->Add("test:cut.dsfont", bytes);
    EXPECT_EQ(FontNode::Acquire(broken), nullptr);
    // The log has to name the resource, so that a broken font can be found.
    EXPECT_TRUE(log.Contains("test:cut.dsfont"));
    EXPECT_EQ(FontNode::Acquire(nullptr), nullptr);
    EXPECT_EQ(FontNode::CacheCount(), m_nodes);
    // A failed Acquire does not take over the test's reference, so it is still released here.
    m_resources->manager.Release(broken);
}

} // namespace
