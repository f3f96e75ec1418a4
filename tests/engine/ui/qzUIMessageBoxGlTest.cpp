// A message box on the real OpenGL device (SDL's offscreen driver over Mesa), drawn over a cleared
// scene through the layers with the UI shaders: the background's rounded corners keep their natural
// size, the labels show their ink, and the focused button shows its highlighted frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/qzServices.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzAnimPage.h"
#include "engine/render/qzDefaultCamera.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzTransformStack.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/text/qzFont.h"
#include "engine/ui/qzUIDynamicButton.h"
#include "engine/ui/qzUIInput.h"
#include "engine/ui/qzUIMessageBox.h"
#include "engine/ui/qzUIRoot.h"
#include "tests/engine/text/FontTestSupport.h"
#include "tests/support/GlFrame.h"
#include "tools/qzDemoUiBanks.h"

namespace {

// A fifth of the virtual screen: one UI unit is 12.8 pixels.
constexpr uint32_t kWidth = 384, kHeight = 216;
constexpr uint32_t kScene = 0xFF306030u;
constexpr const char* kPanel = "global:messagebox.anb";

using gl_frame::RgbNear;

int Brightness(uint32_t c) {
    return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF);
}

uint32_t Channel(uint32_t c, int shift) {
    return (c >> shift) & 0xFF;
}

// Near-white pixels (label ink) in x0..x1, y0..y1.
uint32_t BrightPixels(const std::vector<uint32_t>& pixels, uint32_t x0, uint32_t x1, uint32_t y0,
                      uint32_t y1) {
    uint32_t count = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) count += Brightness(pixels[size_t(y) * kWidth + x]) > 600;
    return count;
}

// Going up column x from row y, the first pixel that differs clearly from the one at y.
uint32_t RimAbove(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y) {
    const uint32_t fill = pixels[size_t(y) * kWidth + x];
    for (uint32_t row = y; row > 0; --row) {
        const uint32_t c = pixels[size_t(row) * kWidth + x];
        int diff = 0;
        for (int shift = 0; shift < 24; shift += 8)
            diff += std::abs(int(Channel(c, shift)) - int(Channel(fill, shift)));
        if (diff > 60) return c;
    }
    return fill;
}

class qzUIMessageBoxGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(m_gl.Open(&m_resources, QZ_SHADER_SOURCES, kWidth, kHeight));
        qzServices::Set(qzServices::kSlot_ResourceManager, &m_resources);
        m_files.push_back(font_test::ReadFile(font_test::kInconsolataPath));
        ASSERT_FALSE(m_files.back().empty());
        m_held.push_back(m_resources.Acquire(font_test::kInconsolata, m_files.back().data(),
                                             uint32_t(m_files.back().size())));
        m_files.push_back(MakeDemoPanelBank());
        m_held.push_back(m_resources.Acquire(kPanel, m_files.back().data(), uint32_t(m_files.back().size())));
        qzUIInput::SetOverride(&m_input);
        qzTransformStack::Reset();
        m_gl.BeginFrame();
        qzRenderList::Layer(qzRenderLayer::kBit_Scene)->clearColor = kScene;
        qzUI::Init(1920.0f, 1080.0f, float(kWidth), float(kHeight));
    }

    void TearDown() override {
        qzUI::Shutdown();
        qzFont::ReleaseAll();
        qzAnimBank::PumpPageLoads();
        qzAnimPage::ReleaseQuadIndexBuffer();
        for (uint32_t i = 0; i < 2; ++i) {
            qzGpuReleaseList::Get(i).Run();
            qzGpuReleaseList::Get(i).Rewind();
        }
        m_gl.EndFrame();
        qzUIInput::SetOverride(nullptr);
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &m_resources);
        for (qzResourceHandle* handle : m_held)
            if (handle) m_resources.Release(handle);
        m_gl.Close();
    }

    std::vector<uint32_t> Frame() {
        qzUIRoot::Get().Update(1.0f / 60.0f);
        qzAnimBank::PumpPageLoads();
        qzDefaultCamera::Get().Update(0.0f);
        gl_frame::RunLayerFrame(m_gl.device);
        return m_gl.BackBuffer();
    }

    static uint32_t At(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y) {
        return pixels[size_t(y) * kWidth + x];
    }
    // The back-buffer pixel of a UI point (units, y up).
    static void ToPixel(float x, float y, uint32_t* px, uint32_t* py) {
        *px = uint32_t(kWidth / 2.0f + x * 12.8f);
        *py = uint32_t(kHeight / 2.0f - y * 12.8f);
    }

    qzResourceManager m_resources;
    gl_frame::LayerWindow m_gl;
    std::vector<std::vector<uint8_t>> m_files;
    std::vector<qzResourceHandle*> m_held;
    qzUIInputFrame m_input;
};

TEST_F(qzUIMessageBoxGl, TheBoxDrawsItsPanelLabelsAndFocusOverTheScene) {
    qzUIMessageBox* box = qzUI::CreateMessageBox("box");
    box->backgroundBank = kPanel;
    box->backgroundSize[0] = 9.0f / 14.0f; // 9 x 4.5 units of the panel's 14 x 5
    box->backgroundSize[1] = 0.9f;
    box->buttonBank = kPanel;
    box->buttonFont = font_test::kInconsolata;
    box->buttonFontSize = 50;
    box->buttonOffset[0] = -2.5f;
    box->buttonOffset[1] = 1.0f;
    box->SetMessage("Quit?", 0xFFFFFFFFu);
    box->Build();
    box->SetFocus(box->noButton);
    std::vector<uint32_t> pixels;
    for (int i = 0; i < 6; ++i) pixels = Frame();
    ASSERT_TRUE(box->yesButton->attached);
    ASSERT_TRUE(box->noButton->attached);
    // Outside the box: the scene.
    EXPECT_TRUE(RgbNear(At(pixels, 10, 10), kScene, 2));
    // The box spans x 134.4..249.6 and y 79.2..136.8. Its corners keep the panel's natural rounding
    // (a 4-pixel radius here; stretched corners would round over 20 pixels): the corner pixel shows the
    // scene, the next one in is rim and the one after that is fill.
    EXPECT_TRUE(RgbNear(At(pixels, 135, 80), kScene, 2));
    EXPECT_GT(Brightness(At(pixels, 136, 81)), 400);
    EXPECT_LT(Brightness(At(pixels, 137, 82)), 150);
    EXPECT_GT(Brightness(At(pixels, 135, 108)), 400); // the left rim
    EXPECT_LT(Brightness(At(pixels, 140, 108)), 150); // the fill
    // The question's ink, white, above the buttons.
    EXPECT_GT(BrightPixels(pixels, 165, 220, 85, 105), 20u);
    // Each button's label has ink; scanning up from the box's fill below a button, the first pixel that
    // differs is its rim: gold for the focused No button, the plain blue-grey for Yes.
    uint32_t noX = 0, yesX = 0, y = 0;
    ToPixel(-2.5f, -1.0f, &noX, &y);
    ToPixel(2.5f, -1.0f, &yesX, &y);
    EXPECT_GT(BrightPixels(pixels, noX - 10, noX + 10, y - 6, y + 6), 5u);
    EXPECT_GT(BrightPixels(pixels, yesX - 10, yesX + 10, y - 6, y + 6), 5u);
    const uint32_t noRim = RimAbove(pixels, noX, 133), yesRim = RimAbove(pixels, yesX, 133);
    EXPECT_GT(Channel(noRim, 16), 200u);
    EXPECT_GT(Channel(noRim, 16), Channel(noRim, 0) + 80); // gold: red well above blue
    EXPECT_GT(Channel(yesRim, 0), Channel(yesRim, 16));    // blue-grey

    // Moving the focus moves the highlight.
    box->SetFocus(box->yesButton);
    for (int i = 0; i < 2; ++i) pixels = Frame();
    EXPECT_GT(Channel(RimAbove(pixels, yesX, 133), 16), Channel(RimAbove(pixels, yesX, 133), 0) + 80);
    EXPECT_GT(Channel(RimAbove(pixels, noX, 133), 0), Channel(RimAbove(pixels, noX, 133), 16));
}

} // namespace
