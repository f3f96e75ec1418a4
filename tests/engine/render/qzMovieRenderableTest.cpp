/*
 * Checks, on a fake render device, a movie picture from its first planes to its deletion. Draws go
 * into one command context, whose records are decoded and compared. Replaced planes and dead
 * pictures are not freed on the spot but queued on the GPU release lists, so the tests run those
 * lists and compare how many entries they held. Each test needs the published device and the
 * shared GPU resources that the fixture sets up first.
 */
#include "engine/render/qzMovieRenderable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzGpuResources.h"
#include "engine/render/qzRenderCommands.h"
#include "engine/render/qzTexture.h"
#include "tests/engine/render/RenderListTestSupport.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace {

class MovieRenderableTest : public layer_test::RenderListTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_rd.created);
        m_rd.device.Publish();
        ASSERT_TRUE(qzGpuResources::CreateAll());
        RenderListTest::SetUp();
        m_context.Rewind();
    }
    void TearDown() override {
        // Runs first, while the device and the shared resources still exist, so that queued
        // textures are not released after them.
        RunReleases();
        RenderListTest::TearDown();
        qzGpuResources::ReleaseAll();
        m_rd.device.Unpublish();
    }
    // Runs and rewinds both lists, so it does not matter which one belongs to the current frame,
    // and a count covers only what was queued since the last call.
    static uint32_t RunReleases() {
        uint32_t count = 0;
        for (uint32_t i = 0; i < 2; ++i) {
            count += qzGpuReleaseList::Get(i).Run();
            qzGpuReleaseList::Get(i).Rewind();
        }
        return count;
    }
    static qzTexture* Plane(uint32_t width, uint32_t height) {
        auto* texture = new qzTexture;
        std::vector<uint8_t> rows(size_t(width) * height, 0x80);
        texture->Create(rows.data(), width, height, QZ_BYTE, 1);
        return texture;
    }

    render_test::FakeRenderDevice m_rd;
    qzRenderContext m_context;
};

TEST_F(MovieRenderableTest, DrawsTheThreePlanesOverTheTexturedQuadWithTheCropInConstantZero) {
    auto* picture = new qzMovieRenderable;
    qzRenderLayer& layer = Layer(qzRenderLayer::kBit_Movie);
    ASSERT_TRUE(layer.Add(picture));
    // Nothing until the first frame's planes arrive.
    picture->Draw(layer, m_context);
    EXPECT_TRUE(layer_test::Codes(m_context).empty());

    picture->SetPlanes(Plane(64, 16), Plane(32, 8), Plane(32, 8), 0.75f);
    picture->Draw(layer, m_context);
    const std::vector<layer_test::Record> records = layer_test::Records(m_context);
    const std::vector<uint32_t> codes = layer_test::Codes(m_context);
    EXPECT_EQ(codes,
              (std::vector<uint32_t>{kCmd_SetVertexBuffer, kCmd_SetTexture, kCmd_SetTexture, kCmd_SetTexture,
                                     kCmd_SetShaderPair, kCmd_VertexConstants, kCmd_Draw}));
    ASSERT_EQ(records.size(), 7u);
    float constants[4];
    const layer_test::Record& vc = records[5];
    // The constants are the last 16 bytes of the record, so they are found by counting back from
    // its end.
    std::memcpy(constants, vc.at + qzCommandRecordSize(vc.at, 1024) - sizeof constants, sizeof constants);
    EXPECT_EQ(constants[0], 0.75f);
    EXPECT_EQ(constants[1], 1.0f);
    const qzCmdDraw draw = records[6].As<qzCmdDraw>();
    EXPECT_EQ(draw.primitiveType, uint32_t(sys::gpu::PrimitiveType::kTriangleList));
    EXPECT_EQ(draw.startVertex, 0u);
    EXPECT_EQ(draw.primitiveCount, 2u);

    // New planes: the old three wait on this frame's release list.
    picture->SetPlanes(Plane(64, 16), Plane(32, 8), Plane(32, 8), 1.0f);
    EXPECT_EQ(RunReleases(), 3u);

    // Dead: nothing drawn; the next draw leaves the layer and queues the picture's own deletion.
    picture->MarkDead();
    // MarkDead only marks a picture that is still in a layer; leaving the layer waits for the next
    // Draw.
    EXPECT_TRUE(layer.Contains(picture));
    m_context.Rewind();
    picture->Draw(layer, m_context);
    EXPECT_TRUE(layer_test::Codes(m_context).empty());
    EXPECT_FALSE(layer.Contains(picture));
    EXPECT_EQ(picture->layerMask, 0u);
    // One entry, not four: the three planes still held are freed by the picture and are not queued
    // on their own.
    EXPECT_EQ(RunReleases(), 1u);
}

TEST_F(MovieRenderableTest, APictureInNoLayerIsQueuedForDeletionAtOnce) {
    auto* picture = new qzMovieRenderable;
    picture->SetPlanes(Plane(8, 8), Plane(4, 4), Plane(4, 4), 1.0f);
    picture->MarkDead();
    // The picture, which frees the planes it holds.
    EXPECT_EQ(RunReleases(), 1u);
}

} // namespace
