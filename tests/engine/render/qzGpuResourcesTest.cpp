// The render thread's static GPU resources over the recording device.
#include "engine/render/qzGpuResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/render/qzGpuBuffer.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzTexture.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace sys::gpu;

// Copies the whole buffer out as floats. A null buffer or a failed lock gives an empty vector, so
// a comparison with expected vertices fails instead of crashing.
std::vector<float> Floats(qzGpuBuffer* buffer) {
    void* data = nullptr;
    if (!buffer || Failed(buffer->deviceBuffer->Lock(0, 0, &data, lock::kReadOnly))) return {};
    std::vector<float> floats(buffer->deviceBuffer->GetSize() / 4);
    std::memcpy(floats.data(), data, floats.size() * 4);
    buffer->deviceBuffer->Unlock();
    return floats;
}

// The first DXT1 block of a texture level as its two end-point colours.
std::vector<uint16_t> FirstBlock(qzTexture* texture, uint32_t level) {
    LockedRect locked{};
    if (!texture || !texture->deviceTexture ||
        Failed(texture->deviceTexture->LockRect(level, &locked, nullptr, lock::kReadOnly)))
        return {};
    // A DXT1 block is eight bytes: two 16-bit end-point colours, then 32 bits of two-bit pixel
    // indices, which arrive here as the last two words.
    uint16_t words[4];
    std::memcpy(words, locked.bits, 8);
    texture->deviceTexture->UnlockRect(level);
    return {words[0], words[1], words[2], words[3]};
}

// Creates the full set of static resources before a test and releases it afterwards. The resources
// are static, so anything left over would carry into the next test.
class GpuResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_rd.created);
        // CreateAll takes no device argument, so the device has to be published before it runs.
        m_rd.device.Publish();
        // Taken before CreateAll, as the baseline that ReleaseAll has to return to.
        m_liveBefore = m_rd.fake->LiveObjects();
        LogCapture log;
        ASSERT_TRUE(qzGpuResources::CreateAll());
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
    }
    void TearDown() override {
        // Also runs after a test that has already called ReleaseAll, so releasing twice has to be
        // harmless. It comes before Unpublish, while the device is still available.
        qzGpuResources::ReleaseAll();
        m_rd.device.Unpublish();
    }

    render_test::FakeRenderDevice m_rd;
    size_t m_liveBefore = 0;
};

TEST_F(GpuResourcesTest, FullScreenGeometryHasItsFormatsAndVertices) {
    struct Case {
        const char* name;
        qzGpuBuffer* buffer;
        int32_t format;
        uint32_t stride;
        std::vector<float> vertices;
    };
    // Positions are x, y, z and the 20-byte layouts add u, v. The single triangle reaches to 3 and
    // -3 so that it covers the whole -1 to 1 square: corner (1, -1) lies exactly on its long edge,
    // where u and v are both 1, as in the textured quad.
    const Case cases[] = {
        {"full-screen quad",
         qzGpuResources::FullScreenQuad(),
         0,
         12,
         {-1, 1, 0, 1, 1, 0, -1, -1, 0, -1, -1, 0, 1, 1, 0, 1, -1, 0}},
        {"textured quad", qzGpuResources::TexturedQuad(), 5, 20, {-1, 1,  0, 0, 0, 1,  1,  0, 1, 0,
                                                                  -1, -1, 0, 0, 1, -1, -1, 0, 0, 1,
                                                                  1,  1,  0, 1, 0, 1,  -1, 0, 1, 1}},
        {"full-screen triangle",
         qzGpuResources::FullScreenTriangle(),
         5,
         20,
         {-1, 1, 0, 0, 0, 3, 1, 0, 2, 0, -1, -3, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.buffer, nullptr);
        EXPECT_EQ(c.buffer->vertexFormat, c.format);
        EXPECT_EQ(c.buffer->stride, c.stride);
        // Bytes divided by stride: the plain quad has 18 floats, 72 / 12 = 6 vertices; the
        // textured quad 30 floats, 120 / 20 = 6; the triangle 15 floats, 60 / 20 = 3.
        EXPECT_EQ(c.buffer->vertexCount, c.vertices.size() * 4 / c.stride);
        EXPECT_EQ(c.buffer->flags, qzGpuBuffer::kFlag_InitialData);
        EXPECT_EQ(Floats(c.buffer), c.vertices);
    }

    qzGpuBuffer* corners = qzGpuResources::CornerIndices();
    ASSERT_NE(corners, nullptr);
    EXPECT_EQ(corners->vertexFormat, 33);
    EXPECT_EQ(corners->vertexCount, 4u);
    void* data = nullptr;
    ASSERT_EQ(corners->deviceBuffer->Lock(0, 0, &data, lock::kReadOnly), Result::kOk);
    // These vertices are whole numbers, one 32-bit word each, so they are compared as integers and
    // not through Floats.
    uint32_t words[4];
    std::memcpy(words, data, sizeof words);
    corners->deviceBuffer->Unlock();
    EXPECT_EQ(std::vector<uint32_t>(words, words + 4), (std::vector<uint32_t>{0, 1, 2, 3}));

    // Each of these holds a single vertex whose floats are all zero.
    const std::pair<qzGpuBuffer*, int32_t> empties[] = {{qzGpuResources::EmptySkinnedMesh(), 20},
                                                        {qzGpuResources::EmptyMesh(), 9}};
    for (const auto& [buffer, format] : empties) {
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->vertexFormat, format);
        EXPECT_EQ(buffer->vertexCount, 1u);
        for (float f : Floats(buffer)) EXPECT_EQ(f, 0.0f);
    }
}

TEST_F(GpuResourcesTest, InstancedDrawsUseTheTexturedQuadAsGeometry) {
    qzRenderContext context(0x100);
    qzGpuBuffer instances;
    // Only the instance buffer is passed in; the geometry stream has to come from the static
    // resources, which the fixture has already created.
    context.SetInstancedStreams(&instances, 3, 0);
    // Exactly one record was written, which is what lets the start of the context be read as that
    // record.
    ASSERT_EQ(context.Used(), sizeof(qzCmdInstancedStreams));
    const auto* record = reinterpret_cast<const qzCmdInstancedStreams*>(context.Start());
    const qzGpuBuffer* geometry = record->geometry;
    EXPECT_EQ(geometry, qzGpuResources::TexturedQuad());
}

TEST_F(GpuResourcesTest, SmallTexturesAndPlaceholdersCarryTheirColoursAndFlags) {
    struct Case {
        const char* name;
        qzTexture* texture;
        uint16_t color;
        uint32_t flags;
    };
    // Colours are 5:6:5. The flat normal 0x7BFF splits into red 15 of 31, green 31 of 63 and blue
    // 31 of 31, about (0.5, 0.5, 1), which is a normal pointing straight along z once 0..1 is
    // mapped to -1..1.
    const Case cases[] = {
        {"white", qzGpuResources::White(), 0xFFFF, 0},
        {"black", qzGpuResources::Black(), 0x0000, 0},
        {"flat normal", qzGpuResources::FlatNormal(), 0x7BFF, 0},
        {"placeholder 1", qzGpuResources::Placeholder(1), 0xFFFF, 1},
        {"placeholder 2", qzGpuResources::Placeholder(2), 0x7BFF, 2},
        {"placeholder 4", qzGpuResources::Placeholder(4), 0x0000, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.texture, nullptr);
        EXPECT_EQ(c.texture->width, 4u);
        EXPECT_EQ(c.texture->height, 4u);
        EXPECT_EQ(c.texture->format, uint32_t(QZ_DXT1));
        EXPECT_EQ(c.texture->flags, c.flags);
        EXPECT_TRUE(c.texture->IsReady());
        // Both end points are the same colour and every pixel index is 0, so the whole 4x4 block
        // is that one colour.
        EXPECT_EQ(FirstBlock(c.texture, 0), (std::vector<uint16_t>{c.color, c.color, 0, 0}));
        EXPECT_TRUE(qzGpuResources::IsStatic(c.texture));
    }
    // The first kind flag set chooses; no kind, no placeholder.
    EXPECT_EQ(qzGpuResources::Placeholder(6), qzGpuResources::Placeholder(2));
    // 6 is 2 | 4, and the line above shows that 2 wins over 4. 0x10 matches none of the
    // placeholder kinds.
    EXPECT_EQ(qzGpuResources::Placeholder(0x10), nullptr);

    qzTexture* mips = qzGpuResources::MipLevels();
    ASSERT_NE(mips, nullptr);
    EXPECT_EQ(mips->width, 32u);
    // The levels are 32, 16, 8 and 4 pixels wide, so the smallest is exactly one DXT1 block. Each
    // level has its own colour, so levels filled in the wrong order would show.
    EXPECT_EQ(mips->levels, 4u);
    EXPECT_EQ(mips->flags, qzTexture::kFlag_FullMipChain);
    const uint16_t levelColors[4] = {0x001F, 0x07E0, 0xFFE0, 0xF800}; // blue, green, yellow, red
    for (uint32_t level = 0; level < 4; ++level)
        EXPECT_EQ(FirstBlock(mips, level),
                  (std::vector<uint16_t>{levelColors[level], levelColors[level], 0, 0}))
            << level;

    // Has the right type but was not made by CreateAll, so being static depends on which object it
    // is, not on what it looks like.
    qzTexture other;
    EXPECT_FALSE(qzGpuResources::IsStatic(&other));
    EXPECT_FALSE(qzGpuResources::IsStatic(nullptr));
}

TEST_F(GpuResourcesTest, ReleaseAllLeavesNothingBehind) {
    // Makes sure CreateAll really made device objects; otherwise the equality after the release
    // would prove nothing.
    EXPECT_GT(m_rd.fake->LiveObjects(), m_liveBefore);
    qzGpuResources::ReleaseAll();
    EXPECT_EQ(m_rd.fake->LiveObjects(), m_liveBefore);
    EXPECT_EQ(qzGpuResources::TexturedQuad(), nullptr);
    EXPECT_EQ(qzGpuResources::White(), nullptr);
    EXPECT_EQ(qzGpuResources::Placeholder(1), nullptr);
    // A stand-in quad of a test is not the resources' to delete.
    qzGpuBuffer standIn;
    qzGpuResources::SetTexturedQuad(&standIn);
    qzGpuResources::ReleaseAll();
    EXPECT_EQ(qzGpuResources::TexturedQuad(), nullptr);
}

// Does without the fixture, whose SetUp insists that CreateAll succeeds.
TEST(qzGpuResourcesFailure, AResourceTheDeviceRefusesIsLoggedAndTheRestExist) {
    render_test::FakeRenderDevice rd;
    ASSERT_TRUE(rd.created);
    rd.device.Publish();
    // Has to be set before CreateAll, so that a vertex buffer is refused while the textures can
    // still be made.
    rd.fake->FailCall("CreateVertexBuffer", Result::kOutOfMemory);
    {
        LogCapture log;
        // One failure makes the result false but does not stop the creation, as the white texture
        // below shows.
        EXPECT_FALSE(qzGpuResources::CreateAll());
        EXPECT_TRUE(log.Contains("no full-screen quad"));
    }
    EXPECT_EQ(qzGpuResources::FullScreenQuad(), nullptr);
    EXPECT_NE(qzGpuResources::White(), nullptr);
    // Releases a set with gaps in it: the null full-screen quad must be skipped while the rest is
    // freed.
    qzGpuResources::ReleaseAll();
    rd.device.Unpublish();
}

} // namespace
