// An animation instance on the real OpenGL device (SDL's offscreen driver over Mesa): its page decoded
// and made into a texture, its quad drawn in the scene layer with our sprite shaders through the post
// pass and the final blit, and the back buffer read back; lit, with the light manager's lights.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/qzServices.h"
#include "engine/object/qzAnimInstance.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzAnimPage.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzLightManager.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/resource/qzResourceManager.h"
#include "tests/engine/object/GlTestSupport.h"
#include "tests/support/GlFrame.h"
#include "tools/qzAnimBankWriter.h"

namespace {

constexpr uint32_t kSprite = 0xFFF0C030u; // the picture of the sprite's page
constexpr const char* kBank = "global:sprite.anb";

using gl_frame::Channel;
using gl_frame::RgbNear;

// top over bottom with top's weight alpha (0..255), channel by channel.
uint32_t Over(uint32_t top, uint32_t bottom, int alpha) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= uint32_t(std::lround((Channel(top, shift) * alpha + Channel(bottom, shift) * (255 - alpha)) /
                                    255.0))
               << shift;
    return out;
}

class qzAnimInstanceGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(m_gl.Open(&m_resources, QZ_SHADER_SOURCES, kWidth, kHeight));
        qzServices::Set(qzServices::kSlot_ResourceManager, &m_resources);

        qzAnimBankSource source;
        source.pages = {qzAnimBankWriter::PageOfPicture(kAnimImage_Argb, 16, 16,
                                                        std::vector<uint32_t>(16 * 16, kSprite))};
        source.animations = {qzAnimBankWriter::Animation("glow", {0}, 0.1f)};
        m_bank = qzAnimBankWriter::Write(source);
        ASSERT_FALSE(m_bank.empty());
        m_held = m_resources.Acquire(kBank, m_bank.data(), uint32_t(m_bank.size()));

        qzRenderList::Layer(qzRenderLayer::kBit_Scene)->clearColor = kScene;
        m_gl.BeginFrame();
    }

    void TearDown() override {
        m_instance.reset();
        qzLightManager::Init();
        for (int i = 0; i < 4; ++i) qzLightManager::AmbientColor()[i] = 1.0f;
        qzAnimBank::PumpPageLoads();
        qzAnimPage::ReleaseQuadIndexBuffer();
        for (uint32_t i = 0; i < 2; ++i) {
            qzGpuReleaseList::Get(i).Run();
            qzGpuReleaseList::Get(i).Rewind();
        }
        m_gl.Close();
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &m_resources);
        if (m_held) m_resources.Release(m_held);
    }

    static uint32_t At(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y) {
        return pixels[size_t(y) * kWidth + x];
    }

    qzResourceManager m_resources;
    gl_frame::LayerWindow m_gl;
    std::vector<uint8_t> m_bank;
    qzResourceHandle* m_held = nullptr;
    std::unique_ptr<qzAnimInstance> m_instance;
};

TEST_F(qzAnimInstanceGl, TheFrameIsDrawnAtTheInstancesPositionWithItsAlpha) {
    m_instance = std::make_unique<qzAnimInstance>(qzRenderList::Layer(qzRenderLayer::kBit_Scene));
    m_instance->PlayByName(kBank, "glow", 1.0f);
    // 8 pixels right of the screen's centre and 4 up: the 16 x 16 picture covers x 32..47, y 6..21.
    m_instance->local.position = {8.0f / 64.0f, 4.0f / 64.0f, 0.0f};
    m_instance->Quad().quadFlags = qzSpriteQuadRenderable::kQuad_BlendAlpha;
    m_instance->Quad().color = 0x80FFFFFFu;
    m_instance->Update(0.0f);
    qzAnimBank::PumpPageLoads();
    m_instance->Update(0.0f);

    gl_frame::RunLayerFrame(m_gl.device);
    std::vector<uint32_t> pixels = m_gl.BackBuffer();
    const uint32_t blended = Over(kSprite, kScene, 0x80);
    for (uint32_t y = 8; y < 20; ++y)
        for (uint32_t x = 34; x < 46; ++x)
            EXPECT_TRUE(RgbNear(At(pixels, x, y), blended, 3)) << x << ", " << y;
    for (uint32_t x : {29u, 50u}) EXPECT_TRUE(RgbNear(At(pixels, x, 14), kScene, 2)) << x;
    for (uint32_t y : {3u, 24u}) EXPECT_TRUE(RgbNear(At(pixels, 40, y), kScene, 2)) << y;

    // Alpha 0 hides it; opaque it shows the picture itself.
    m_instance->Quad().color = 0x00FFFFFFu;
    gl_frame::RunLayerFrame(m_gl.device);
    pixels = m_gl.BackBuffer();
    EXPECT_TRUE(RgbNear(At(pixels, 40, 14), kScene, 2));
    m_instance->Quad().color = 0xFFFFFFFFu;
    gl_frame::RunLayerFrame(m_gl.device);
    pixels = m_gl.BackBuffer();
    EXPECT_TRUE(RgbNear(At(pixels, 40, 14), kSprite, 3));
}

TEST_F(qzAnimInstanceGl, ALitSpriteTakesTheColourOfItsLight) {
    m_instance = std::make_unique<qzAnimInstance>(qzRenderList::Layer(qzRenderLayer::kBit_Scene));
    m_instance->PlayByName(kBank, "glow", 1.0f);
    m_instance->Quad().color = 0xFFFFFFFFu;
    m_instance->Update(0.0f);
    qzAnimBank::PumpPageLoads();
    m_instance->Update(0.0f);
    m_instance->Quad().UpdateWorldBounds();

    // No ambient light and one orange light over the sprite, so wide that it hardly fades across it.
    qzLightManager::Init();
    float* ambient = qzLightManager::AmbientColor();
    ambient[0] = ambient[1] = ambient[2] = 0.0f;
    ambient[3] = 1.0f;
    qzLightTable::SlotRef light;
    const float orange[4] = {1.0f, 0.5f, 0.0f, 0.0f};
    ASSERT_TRUE(qzLightTable::Set(&light, 100.0f, {0.0f, 0.0f, 0.0f}, orange));
    qzLightTable::Get().flags[light.index] |= qzLightTable::kFlag_On;
    const qzCamera* camera = qzRenderList::Layer(qzRenderLayer::kBit_Scene)->GetCamera();

    // Unlit: the picture as it is.
    qzLightManager::Update(camera);
    gl_frame::RunLayerFrame(m_gl.device);
    std::vector<uint32_t> pixels = m_gl.BackBuffer();
    EXPECT_TRUE(RgbNear(At(pixels, 32, 18), kSprite, 3));

    m_instance->Quad().quadFlags = qzSpriteQuadRenderable::kQuad_Lit;
    qzLightManager::Update(camera);
    ASSERT_EQ(m_instance->Quad().receiver.lightCount, 1u);
    gl_frame::RunLayerFrame(m_gl.device);
    pixels = m_gl.BackBuffer();
    for (uint32_t y = 12; y < 24; y += 3)
        for (uint32_t x = 26; x < 38; x += 3)
            EXPECT_TRUE(RgbNear(At(pixels, x, y), 0xFFF06000u, 3)) << x << ", " << y;
    EXPECT_TRUE(RgbNear(At(pixels, 4, 4), kScene, 2)); // the light falls on the sprite alone

    // Switched off, no light reaches it: black under a black ambient.
    qzLightTable::Get().flags[light.index] &= ~qzLightTable::kFlag_On;
    qzLightManager::Update(camera);
    gl_frame::RunLayerFrame(m_gl.device);
    EXPECT_TRUE(RgbNear(At(m_gl.BackBuffer(), 32, 18), 0xFF000000u, 3));
}

} // namespace
