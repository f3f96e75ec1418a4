// The demo's model on the real OpenGL device: the written demo model above the creatures, lit by its
// red light on the left and its blue light on the right under its dim ambient, turning a little each
// frame; without its file it stays out of the scene and switches no light on.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/qzServices.h"
#include "engine/object/qzModel.h"
#include "engine/render/qzCamera.h"
#include "engine/render/qzDefaultCamera.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzLightManager.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/resource/qzResourceManager.h"
#include "game/demo/DemoModel.h"
#include "tests/support/GlFrame.h"
#include "tools/qzDemoModel.h"

namespace {

// 64 pixels a unit: the model (half size 0.6, one unit above the centre) is centred on x 160, y 26 of a
// 320 x 180 frame.
constexpr uint32_t kWidth = 320, kHeight = 180;
constexpr uint32_t kScene = 0xFF000000u;

class DemoModelGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(m_gl.Open(&m_resources, QZ_SHADER_SOURCES, kWidth, kHeight));
        qzServices::Set(qzServices::kSlot_ResourceManager, &m_resources);
        qzRenderList::Layer(qzRenderLayer::kBit_Scene)->clearColor = kScene;
        qzLightManager::Init();
        m_gl.BeginFrame();
    }
    void TearDown() override {
        m_model.reset();
        qzLightManager::Init();
        for (uint32_t i = 0; i < 2; ++i) {
            qzGpuReleaseList::Get(i).Run();
            qzGpuReleaseList::Get(i).Rewind();
        }
        m_gl.EndFrame();
        m_gl.Close();
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &m_resources);
        if (m_held) m_resources.Release(m_held);
    }
    std::vector<uint32_t> Frame() { return m_gl.LitFrame(); }
    static uint32_t At(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y) {
        return pixels[size_t(y) * kWidth + x];
    }

    qzResourceManager m_resources;
    gl_frame::LayerWindow m_gl;
    std::vector<uint8_t> m_file;
    qzResourceHandle* m_held = nullptr;
    std::unique_ptr<DemoModel> m_model;
};

TEST_F(DemoModelGl, TheModelIsLitRedOnTheLeftAndBlueOnTheRight) {
    m_file = MakeDemoModel();
    ASSERT_FALSE(m_file.empty());
    m_held = m_resources.Acquire(DemoModel::kModelName, m_file.data(), uint32_t(m_file.size()));
    m_model = std::make_unique<DemoModel>();
    ASSERT_TRUE(m_model->AddToScene());
    ASSERT_EQ(qzLightTable::Get().activeCount, 2u);
    std::vector<uint32_t> pixels;
    for (int frame = 0; frame < 3; ++frame) pixels = Frame();
    if (const char* dump = std::getenv("QZ_DUMP_FRAME")) {
        if (FILE* f = std::fopen(dump, "wb")) {
            std::fprintf(f, "P6 %u %u 255\n", kWidth, kHeight);
            for (uint32_t p : pixels)
                std::fputc(int(p >> 16 & 0xFF), f), std::fputc(int(p >> 8 & 0xFF), f),
                    std::fputc(int(p & 0xFF), f);
            std::fclose(f);
        }
    }
    EXPECT_TRUE(gl_frame::RgbNear(At(pixels, 10, 170), kScene, 2));
    // Left of its centre the red light outweighs the blue, right of it the blue the red.
    const uint32_t left = At(pixels, 145, 30), right = At(pixels, 175, 30);
    EXPECT_GT(gl_frame::Channel(left, 16), gl_frame::Channel(left, 0)) << std::hex << left;
    EXPECT_GT(gl_frame::Channel(right, 0), gl_frame::Channel(right, 16)) << std::hex << right;
    EXPECT_FALSE(gl_frame::RgbNear(left, kScene, 20));

    const Quat before = m_model->Model()->rotation;
    Frame();
    EXPECT_TRUE(Quat::NotEqual(before, m_model->Model()->rotation)) << "it turns each recorded frame";
}

TEST_F(DemoModelGl, WithoutItsFileTheModelStaysOut) {
    m_model = std::make_unique<DemoModel>();
    EXPECT_FALSE(m_model->AddToScene());
    EXPECT_EQ(qzLightTable::Get().activeCount, 0u);
    EXPECT_EQ(m_model->layerMask, 0u);
}

} // namespace
