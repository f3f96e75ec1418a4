// A fade on the real OpenGL device (SDL's offscreen driver over Mesa): a whole frame through the
// layers, with the transition's fade over a scene of a known colour, read back from the back buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/object/qzFade.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/state/qzScreenTransition.h"
#include "tests/support/GlFrame.h"

namespace {

constexpr uint32_t kWidth = 64, kHeight = 36;
constexpr uint32_t kScene = 0xFF3080C0u; // what the scene layer clears to

using gl_frame::Channel;

class ScreenTransitionGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(m_gl.Open(&m_resources, QZ_SHADER_SOURCES, kWidth, kHeight));
        qzRenderList::Layer(qzRenderLayer::kBit_Scene)->clearColor = kScene;
        m_transition = std::make_unique<qzScreenTransition>();
        m_gl.BeginFrame();
    }

    void TearDown() override {
        m_transition.reset();
        m_gl.Close();
    }

    qzResourceManager m_resources;
    gl_frame::LayerWindow m_gl;
    std::unique_ptr<qzScreenTransition> m_transition;
};

TEST_F(ScreenTransitionGl, ABlackFadeDarkensTheSceneByItsAlpha) {
    auto* fade =
        static_cast<qzFade*>(m_transition->MakeFade(nullptr, 0xFF000000u, qzFade::kModeFadeOut, 0.5f));
    ASSERT_NE(fade, nullptr);
    m_transition->SetTransitions(fade, nullptr, nullptr);
    // Half-way (alpha 127), then at its end (opaque).
    for (float step : {0.25f, 0.25f}) {
        fade->Tick(step);
        const double alpha = fade->Alpha() / 255.0;
        gl_frame::RunLayerFrame(m_gl.device);
        const std::vector<uint32_t> pixels = m_gl.BackBuffer();
        for (uint32_t y : {0u, kHeight / 2, kHeight - 1})
            for (uint32_t x : {0u, kWidth / 2, kWidth - 1}) {
                const uint32_t got = pixels[size_t(y) * kWidth + x];
                for (int shift = 0; shift < 24; shift += 8) {
                    const int want = int(std::lround(Channel(kScene, shift) * (1.0 - alpha)));
                    EXPECT_NEAR(Channel(got, shift), want, 2)
                        << std::hex << got << " at " << std::dec << x << ", " << y << " alpha " << alpha;
                }
            }
    }
}

} // namespace
