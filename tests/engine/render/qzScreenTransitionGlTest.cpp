// A fade on the real OpenGL device (SDL's offscreen driver over Mesa): a whole frame through the
// layers, with the transition's fade over a scene of a known colour, read back from the back buffer.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/qzResourceManager.h"
#include "engine/render/qzFade.h"
#include "engine/render/qzGpuResources.h"
#include "engine/render/qzGpuWorker.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzRenderTargetTable.h"
#include "engine/render/qzScreenTransition.h"
#include "engine/render/qzShaderTable.h"
#include "tests/support/GlFrame.h"
#include "tools/qzShaderPakWriter.h"

namespace {

using namespace sys::gpu;

constexpr uint32_t kWidth = 64, kHeight = 36;
constexpr uint32_t kScene = 0xFF3080C0u; // what the scene layer clears to

int Channel(uint32_t color, int shift) {
    return int((color >> shift) & 0xFF);
}

class ScreenTransitionGl : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver already set in the environment; offscreen is only the
        // default.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_EQ(SDL_GL_LoadLibrary(nullptr), 0) << SDL_GetError();
        m_window = SDL_CreateWindow("qzEngine", 0, 0, int(kWidth), int(kHeight),
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(m_window, nullptr) << SDL_GetError();
        qzRenderConfig config;
        config.window = m_window;
        config.windowWidth = kWidth;
        config.windowHeight = kHeight;
        m_device.Publish();
        ASSERT_TRUE(m_device.Create(config));
        m_device.frameRateMode = 0;
        d = m_device.Device();
        m_targets = new qzRenderTargetTable;
        ASSERT_TRUE(qzGpuResources::CreateAll());

        qzShaderPakWriter writer;
        std::string error;
        ASSERT_TRUE(writer.AddStandardShaders(QZ_SHADER_SOURCES, &error)) << error;
        m_pak = writer.Write();
        // Load looks the pak up by kPakName, so the bytes must be registered under that name
        // first. The handle is kept for TearDown to give back.
        m_held = m_resources.Acquire(qzShaderTable::kPakName, m_pak.data(), uint32_t(m_pak.size()));
        ASSERT_TRUE(qzShaderTable::Load(&m_resources, d));

        qzRenderList::Init();
        qzRenderList::Layer(qzRenderLayer::kBit_Scene)->clearColor = kScene;
        m_transition = std::make_unique<qzScreenTransition>();
        m_device.BeginFrame();
        // Set only once BeginFrame has run, so TearDown never ends a frame that was not begun.
        m_started = true;
    }

    // GoogleTest calls this even when an ASSERT in SetUp failed, so the steps check what exists.
    // The order runs from users to owners: the transition, the open frame, the layer pools, then
    // shaders and targets while the device still lives, and the window last.
    void TearDown() override {
        m_transition.reset();
        if (m_started) {
            m_device.EndFrame(sys::QueryPerformanceCounter());
            // EndFrame leaves its work on the queue, and with no worker to take it the test has to
            // delete it. Deleting null does nothing if the queue is empty.
            delete qzGpuWorker::Queue().TryPop(); // no worker runs here
        }
        if (qzRenderList::IsInitialised()) qzRenderList::FreeLayerPools();
        if (d) {
            qzShaderTable::ReleaseAll(d);
            qzGpuResources::ReleaseAll();
            if (m_targets) m_targets->Release(d);
        }
        delete m_targets;
        m_device.Release();
        m_device.Unpublish();
        if (m_held) m_resources.Release(m_held);
        if (m_window) SDL_DestroyWindow(m_window);
        SDL_FlushEvent(SDL_QUIT);
    }

    SDL_Window* m_window = nullptr;
    qzRenderDevice m_device;
    Device* d = nullptr;
    qzRenderTargetTable* m_targets = nullptr;
    qzResourceManager m_resources;
    std::vector<uint8_t> m_pak;
    qzResourceHandle* m_held = nullptr;
    std::unique_ptr<qzScreenTransition> m_transition;
    bool m_started = false;
};

TEST_F(ScreenTransitionGl, ABlackFadeDarkensTheSceneByItsAlpha) {
    auto* fade =
        static_cast<qzFade*>(m_transition->MakeFade(nullptr, 0xFF000000u, qzFade::kModeFadeOut, 0.5f));
    ASSERT_NE(fade, nullptr);
    m_transition->SetTransitions(fade, nullptr, nullptr);
    // Half-way (alpha 127), then at its end (opaque).
    for (float step : {0.25f, 0.25f}) {
        // The fade lasts 0.5, so the first step of 0.25 gives 0.5 * 255 = 127 after truncation and
        // the second reaches 255.
        fade->Tick(step);
        const double alpha = fade->Alpha() / 255.0;
        gl_frame::RunLayerFrame(m_device);
        const std::vector<uint32_t> pixels = gl_frame::ReadBackBuffer(m_device, d, kWidth, kHeight);
        // First, middle and last row and column: a fade that misses an edge or a corner shows up
        // here.
        for (uint32_t y : {0u, kHeight / 2, kHeight - 1})
            for (uint32_t x : {0u, kWidth / 2, kWidth - 1}) {
                const uint32_t got = pixels[size_t(y) * kWidth + x];
                // Shifts 0, 8 and 16 cover blue, green and red; the alpha byte is not compared.
                for (int shift = 0; shift < 24; shift += 8) {
                    // A black fade leaves scene * (1 - alpha). For blue, 0xC0 = 192, so alpha 127
                    // gives 192 * 0.502 = 96 and alpha 255 gives 0. The tolerance of 2 takes up
                    // the rounding of the blend.
                    const int want = int(std::lround(Channel(kScene, shift) * (1.0 - alpha)));
                    EXPECT_NEAR(Channel(got, shift), want, 2)
                        << std::hex << got << " at " << std::dec << x << ", " << y << " alpha " << alpha;
                }
            }
    }
}

} // namespace
