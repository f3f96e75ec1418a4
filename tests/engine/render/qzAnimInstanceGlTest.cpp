// An animation instance on the real OpenGL device (SDL's offscreen driver over Mesa): its page decoded
// and made into a texture, its quad drawn in the scene layer with our sprite shaders through the post
// pass and the final blit, and the back buffer read back.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/qzResourceManager.h"
#include "engine/core/qzServices.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzAnimInstance.h"
#include "engine/render/qzAnimPage.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzGpuResources.h"
#include "engine/render/qzGpuWorker.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzRenderTargetTable.h"
#include "engine/render/qzShaderTable.h"
#include "tests/support/GlFrame.h"
#include "tools/qzAnimBankWriter.h"
#include "tools/qzShaderPakWriter.h"

namespace {

using namespace sys::gpu;

// The size is small enough to work out by hand which pixels the sprite covers: the screen's centre
// is at (32, 18).
constexpr uint32_t kWidth = 64, kHeight = 36;
constexpr uint32_t kScene = 0xFF204080u;  // what the scene layer clears to
constexpr uint32_t kSprite = 0xFFF0C030u; // the picture of the sprite's page
constexpr const char* kBank = "global:sprite.anb";

int Channel(uint32_t color, int shift) {
    return int((color >> shift) & 0xFF);
}

::testing::AssertionResult RgbNear(uint32_t got, uint32_t want, int tolerance) {
    // The shifts are 0, 8 and 16, so the top byte is not compared and the back buffer's own alpha
    // cannot fail a check.
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(Channel(got, shift) - Channel(want, shift)) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "got " << got << ", want " << want;
    return ::testing::AssertionSuccess();
}

// top over bottom with top's weight alpha (0..255), channel by channel.
uint32_t Over(uint32_t top, uint32_t bottom, int alpha) {
    // kSprite over kScene at alpha 0x80 gives 0xFF888058. The lowest channel, for example, is (48
    // * 128 + 128 * 127) / 255 = 87.8, rounded to 88. Dividing by 255.0 keeps the fraction for
    // lround.
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= uint32_t(std::lround((Channel(top, shift) * alpha + Channel(bottom, shift) * (255 - alpha)) /
                                    255.0))
               << shift;
    return out;
}

// Sets up a whole rendering stack for a single test. A failed ASSERT leaves SetUp early but
// TearDown still runs, so the members start out null, empty or false and TearDown tests several of
// them to see how far the setup came.
class qzAnimInstanceGl : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument, 0, keeps a video driver that the environment has already chosen.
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
        // The pak's bytes are a member, so they outlive the handle, which TearDown gives back
        // before the members are destroyed.
        m_held.push_back(m_resources.Acquire(qzShaderTable::kPakName, m_pak.data(), uint32_t(m_pak.size())));
        ASSERT_TRUE(qzShaderTable::Load(&m_resources, d));
        qzServices::Set(qzServices::kSlot_ResourceManager, &m_resources);

        qzAnimBankSource source;
        // A page of a single colour makes the expected result the same at each inner pixel,
        // whichever texel is sampled.
        source.pages = {qzAnimBankWriter::PageOfPicture(kAnimImage_Argb, 16, 16,
                                                        std::vector<uint32_t>(16 * 16, kSprite))};
        source.animations = {qzAnimBankWriter::Animation("glow", {0}, 0.1f)};
        m_bank = qzAnimBankWriter::Write(source);
        ASSERT_FALSE(m_bank.empty());
        m_held.push_back(m_resources.Acquire(kBank, m_bank.data(), uint32_t(m_bank.size())));

        qzRenderList::Init();
        qzRenderList::Layer(qzRenderLayer::kBit_Scene)->clearColor = kScene;
        m_device.BeginFrame();
        // Set only after BeginFrame, so that TearDown ends a frame only if one was begun.
        m_started = true;
    }

    void TearDown() override {
        // The instance goes first, while its layer, its bank and the device still exist. The pump
        // after it can then deal with a bank that is no longer used.
        m_instance.reset();
        qzAnimBank::PumpPageLoads();
        qzAnimPage::ReleaseQuadIndexBuffer();
        // Objects given up above may still wait in either of the two release lists, so both are
        // run and emptied while the device is still there to free them.
        for (uint32_t i = 0; i < 2; ++i) {
            qzGpuReleaseList::Get(i).Run();
            qzGpuReleaseList::Get(i).Rewind();
        }
        if (m_started) {
            m_device.EndFrame(sys::QueryPerformanceCounter());
            // The entry EndFrame leaves in the queue would otherwise stay there for the next test.
            // Deleting the null of an empty queue does nothing.
            delete qzGpuWorker::Queue().TryPop(); // no worker runs here
        }
        if (qzRenderList::IsInitialised()) qzRenderList::FreeLayerPools();
        // d stays null when the device could not be created, and then there is nothing to release
        // through it.
        if (d) {
            qzShaderTable::ReleaseAll(d);
            qzGpuResources::ReleaseAll();
            if (m_targets) m_targets->Release(d);
        }
        delete m_targets;
        m_device.Release();
        m_device.Unpublish();
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &m_resources);
        for (qzResourceHandle* handle : m_held)
            if (handle) m_resources.Release(handle);
        if (m_window) SDL_DestroyWindow(m_window);
        // Drops a pending quit event, so that a later test in the same process does not find it.
        SDL_FlushEvent(SDL_QUIT);
    }

    std::vector<uint32_t> BackBuffer() { return gl_frame::ReadBackBuffer(m_device, d, kWidth, kHeight); }
    static uint32_t At(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y) {
        // Rows run from the top of the screen down, and each holds kWidth pixels without padding.
        return pixels[size_t(y) * kWidth + x];
    }

    SDL_Window* m_window = nullptr;
    qzRenderDevice m_device;
    Device* d = nullptr;
    qzRenderTargetTable* m_targets = nullptr;
    qzResourceManager m_resources;
    std::vector<uint8_t> m_pak;
    std::vector<uint8_t> m_bank;
    std::vector<qzResourceHandle*> m_held;
    std::unique_ptr<qzAnimInstance> m_instance;
    bool m_started = false;
};

TEST_F(qzAnimInstanceGl, TheFrameIsDrawnAtTheInstancesPositionWithItsAlpha) {
    m_instance = std::make_unique<qzAnimInstance>(qzRenderList::Layer(qzRenderLayer::kBit_Scene));
    m_instance->PlayByName(kBank, "glow", 1.0f);
    // 8 pixels right of the screen's centre and 4 up: the 16 x 16 picture covers x 32..47, y 6..21.
    m_instance->local.position = {8.0f / 64.0f, 4.0f / 64.0f, 0.0f};
    m_instance->Quad().quadFlags = qzSpriteQuadRenderable::kQuad_BlendAlpha;
    m_instance->Quad().color = 0x80FFFFFFu;
    // The pump makes the textures, so there is an Update on either side of it. Both pass zero
    // seconds, which keeps the animation at its start.
    m_instance->Update(0.0f);
    qzAnimBank::PumpPageLoads();
    m_instance->Update(0.0f);

    gl_frame::RunLayerFrame(m_device);
    std::vector<uint32_t> pixels = BackBuffer();
    const uint32_t blended = Over(kSprite, kScene, 0x80);
    // The checked area stays two pixels inside the picture's edges, where neither filtering nor
    // rounding of the edge can mix in the scene colour.
    for (uint32_t y = 8; y < 20; ++y)
        for (uint32_t x = 34; x < 46; ++x)
            EXPECT_TRUE(RgbNear(At(pixels, x, y), blended, 3)) << x << ", " << y;
    // These columns and rows lie three pixels outside the picture, so a quad that is shifted or
    // too large by more than that is noticed on each side.
    for (uint32_t x : {29u, 50u}) EXPECT_TRUE(RgbNear(At(pixels, x, 14), kScene, 2)) << x;
    for (uint32_t y : {3u, 24u}) EXPECT_TRUE(RgbNear(At(pixels, 40, y), kScene, 2)) << y;

    // Alpha 0 hides it; opaque it shows the picture itself.
    m_instance->Quad().color = 0x00FFFFFFu;
    // The new colour is drawn without another Update, as the layer frame reads it from the quad.
    gl_frame::RunLayerFrame(m_device);
    pixels = BackBuffer();
    EXPECT_TRUE(RgbNear(At(pixels, 40, 14), kScene, 2));
    m_instance->Quad().color = 0xFFFFFFFFu;
    gl_frame::RunLayerFrame(m_device);
    pixels = BackBuffer();
    EXPECT_TRUE(RgbNear(At(pixels, 40, 14), kSprite, 3));
}

} // namespace
