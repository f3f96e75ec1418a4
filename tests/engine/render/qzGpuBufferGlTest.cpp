// GPU buffers, static resources and render targets on the real OpenGL device (SDL's offscreen driver
// over Mesa): what a dynamic buffer's flip uploads is what the frame draws, the static geometry covers
// the screen, and the standard targets take their sizes from the back buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/qzDynamicBufferList.h"
#include "engine/render/qzGpuResources.h"
#include "engine/render/qzPixelShader.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderStateBlock.h"
#include "engine/render/qzRenderTargetTable.h"
#include "engine/render/qzShaderPair.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzVertexBuffer.h"
#include "engine/render/qzVertexShader.h"
#include "tests/support/GlFrame.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace sys::gpu;

constexpr uint32_t kWidth = 16, kHeight = 8;
constexpr uint32_t kRed = 0xFFFF0000u, kBlack = 0xFF000000u;

// vs_2_0: dcl_position v0; mov oPos, v0.
const uint32_t kVertexShader[] = {0xFFFE0200, 0x0200001F, 0x80000000, 0x900F0000,
                                  0x02000001, 0xC00F0000, 0x90E40000, 0x0000FFFF};
// ps_2_0: mov oC0, c0.
const uint32_t kPixelShader[] = {0xFFFF0200, 0x02000001, 0x800F0800, 0xA0E40000, 0x0000FFFF};

class GpuBufferGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(m_gl.Open(kWidth, kHeight));
        Device* d = m_gl.Device();
        ASSERT_EQ(d->CreateVertexShader(kVertexShader, sizeof kVertexShader, &m_vs.deviceShader),
                  Result::kOk);
        ASSERT_EQ(d->CreatePixelShader(kPixelShader, sizeof kPixelShader, &m_ps.deviceShader), Result::kOk);
        for (uint32_t i = 0; i < 2; ++i) {
            qzRenderContext::Get(i).Rewind();
            qzRenderContext::Get(i).Reset();
        }
    }
    void TearDown() override {
        if (m_vs.deviceShader) m_vs.deviceShader->Release();
        if (m_ps.deviceShader) m_ps.deviceShader->Release();
        m_gl.Close();
    }

    // Records a red draw of buffer's first two triangles over a black screen into context u.
    void RecordDraw(uint32_t u, qzGpuBuffer* buffer, uint32_t primitives) {
        qzRenderContext& context = qzRenderContext::Get(u);
        const int32_t backBuffer[4] = {-1, -1, -1, -1};
        context.WriteSelectRenderTargets(backBuffer);
        context.WriteApplyRenderTargets();
        context.SetViewport(0, 0, kWidth, kHeight, 0.0f, 1.0f);
        context.WriteClear(true, true, kBlack, 1.0f, 0);
        context.SetBlendState(&kBlendOpaque);
        context.SetDepthState(&kDepthOff);
        context.SetRasterState(&kRasterNoCull);
        context.SetShaderPair(&m_pair);
        const float red[4] = {1, 0, 0, 1};
        context.SetPixelConstant(0, red);
        context.SetVertexBuffer(buffer);
        context.WriteDraw(uint32_t(PrimitiveType::kTriangleList), 0, primitives);
    }

    // The render thread's share of frame index r; returns the back buffer's pixels.
    std::vector<uint32_t> Execute(uint32_t r) {
        gl_frame::ExecuteContext(m_gl.device, qzRenderContext::Get(r), r);
        return gl_frame::ReadBackBuffer(m_gl.device, m_gl.Device(), kWidth, kHeight);
    }

    // Red where x lies in [left, right) columns, black elsewhere.
    static std::vector<uint32_t> Columns(uint32_t left, uint32_t right) {
        std::vector<uint32_t> pixels;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x) pixels.push_back(x >= left && x < right ? kRed : kBlack);
        return pixels;
    }

    gl_frame::Window m_gl;
    qzVertexShader m_vs;
    qzPixelShader m_ps;
    qzShaderPair m_pair{&m_vs, &m_ps};
};

// Two triangles over clip-space x in [x0, x1] reaching past the top and bottom, in format 4's 24-byte
// vertices.
void WriteQuad(uint8_t* out, float x0, float x1) {
    const float corners[6][2] = {{x0, 2}, {x1, 2}, {x0, -2}, {x0, -2}, {x1, 2}, {x1, -2}};
    for (const auto& corner : corners) {
        const float vertex[5] = {corner[0], corner[1], 0.5f, 0, 0};
        std::memcpy(out, vertex, sizeof vertex);
        std::memset(out + 20, 0xFF, 4);
        out += 24;
    }
}

TEST_F(GpuBufferGlTest, EachFrameDrawsWhatItsFlipUploadedAndAnUnwrittenFrameTheLastUpload) {
    LogCapture log;
    qzDynamicBufferList list;
    qzVertexBuffer* buffer = qzVertexBuffer::InitDynamic(6, &list);
    ASSERT_NE(buffer, nullptr);

    // Frame index 0: the left half.
    WriteQuad(buffer->WriteCopy(), -2.0f, -0.0625f);
    buffer->MarkWritten(6);
    list.Flip(0);
    RecordDraw(0, buffer, 2);
    EXPECT_EQ(Execute(0), Columns(0, kWidth / 2));

    // Frame index 1: the right half, written into the other copy while frame 0's is still the GPU's.
    WriteQuad(buffer->WriteCopy(), -0.0625f, 2.0f);
    buffer->MarkWritten(6);
    list.Flip(1);
    RecordDraw(1, buffer, 2);
    EXPECT_EQ(Execute(1), Columns(kWidth / 2, kWidth));

    // Frame index 0 again, nothing written: no upload, and the frame draws the right half uploaded last,
    // not the left half its own copy held two frames ago.
    list.Flip(0);
    RecordDraw(0, buffer, 2);
    EXPECT_EQ(Execute(0), Columns(kWidth / 2, kWidth));
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
    delete buffer;
}

TEST_F(GpuBufferGlTest, StaticResourcesAreMadeAndTheirGeometryCoversTheScreen) {
    LogCapture log;
    ASSERT_TRUE(qzGpuResources::CreateAll());
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
    // Row 0's pixel centres lie exactly on the geometry's top edge, where the OpenGL device follows its
    // own fill rule; the rows below must all be covered.
    auto belowTopRow = [](const std::vector<uint32_t>& pixels) {
        return std::vector<uint32_t>(pixels.begin() + std::min<size_t>(kWidth, pixels.size()), pixels.end());
    };
    const std::vector<uint32_t> full = belowTopRow(Columns(0, kWidth));
    RecordDraw(0, qzGpuResources::FullScreenQuad(), 2);
    EXPECT_EQ(belowTopRow(Execute(0)), full) << "full-screen quad";
    RecordDraw(1, qzGpuResources::TexturedQuad(), 2);
    EXPECT_EQ(belowTopRow(Execute(1)), full) << "textured full-screen quad";
    RecordDraw(0, qzGpuResources::FullScreenTriangle(), 1);
    EXPECT_EQ(belowTopRow(Execute(0)), full) << "full-screen triangle";
    for (qzTexture* texture :
         {qzGpuResources::White(), qzGpuResources::MipLevels(), qzGpuResources::Placeholder(4)})
        EXPECT_NE(texture->deviceTexture, nullptr);
    qzGpuResources::ReleaseAll();
}

TEST_F(GpuBufferGlTest, StandardTargetsAreSizedFromTheBackBuffer) {
    LogCapture log;
    qzRenderTargetTable table;
    ASSERT_TRUE(table.CreateStandardTargets());
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
    const uint32_t sizes[qzRenderTargetTable::kStandardCount][2] = {{4, 2}, {16, 8}, {16, 8},
                                                                    {4, 2}, {4, 2},  {4, 8}};
    for (int32_t slot = 0; slot < int32_t(qzRenderTargetTable::kStandardCount); ++slot) {
        const qzRenderTargetTable::Entry* entry = table.Find(slot);
        ASSERT_NE(entry, nullptr);
        const SurfaceDesc desc = entry->surface->GetDesc();
        EXPECT_EQ(desc.width, sizes[slot][0]) << slot;
        EXPECT_EQ(desc.height, sizes[slot][1]) << slot;
    }
    // The scene target can be drawn into and read back.
    qzRenderContext& context = qzRenderContext::Get(0);
    const int32_t scene[4] = {qzRenderTargetTable::kTarget_Scene, -1, -1, -1};
    context.WriteSelectRenderTargets(scene);
    context.WriteApplyRenderTargets();
    context.SetViewport(0, 0, kWidth, kHeight, 0.0f, 1.0f);
    context.WriteClear(true, false, kRed, 0.0f, 0);
    const int32_t backBuffer[4] = {-1, -1, -1, -1};
    context.WriteSelectRenderTargets(backBuffer);
    context.WriteApplyRenderTargets();
    Execute(0);
    Surface* readback = nullptr;
    ASSERT_EQ(m_gl.Device()->CreateOffscreenPlainSurface(kWidth, kHeight, Format::kA8R8G8B8, Pool::kSystemMem,
                                                         &readback),
              Result::kOk);
    ASSERT_EQ(m_gl.Device()->GetRenderTargetData(table.Find(1)->surface, readback), Result::kOk);
    LockedRect locked{};
    ASSERT_EQ(readback->LockRect(&locked, nullptr, lock::kReadOnly), Result::kOk);
    uint32_t pixel;
    std::memcpy(&pixel, static_cast<uint8_t*>(locked.bits) + 3 * size_t(locked.pitch) + 5 * 4, 4);
    EXPECT_EQ(pixel, kRed);
    readback->UnlockRect();
    readback->Release();
    table.Release(m_gl.Device());
}

} // namespace
