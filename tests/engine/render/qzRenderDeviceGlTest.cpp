// The render device and the command stream on the real OpenGL device (SDL's offscreen driver over Mesa).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/render/qzGpuWorker.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"
#include "tests/support/LogCapture.h"

namespace render_device_gl_test {

using namespace sys::gpu;

constexpr uint32_t kWidth = 16, kHeight = 8;

TEST(qzRenderDeviceGl, RecordedClearsReachTheBackBuffer) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // Keeps the GL driver loaded, so the leak check can still name its code.
    ASSERT_EQ(SDL_GL_LoadLibrary(nullptr), 0) << SDL_GetError();
    SDL_Window* window =
        SDL_CreateWindow("qzEngine", 0, 0, int(kWidth), int(kHeight), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        LogCapture log;
        qzRenderConfig config;
        config.window = window;
        qzRenderDevice device;
        ASSERT_TRUE(device.Create(config));
        // Every vertex format has its declaration and the fence exists on this device too.
        EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
        EXPECT_EQ(device.backBufferWidth, kWidth);

        qzRenderContext context(0x1000);
        const int32_t backBuffer[4] = {-1, -1, -1, -1};
        context.WriteSelectRenderTargets(backBuffer);
        context.WriteApplyRenderTargets();
        context.SetViewport(0, 0, kWidth, kHeight, 0.0f, 1.0f);
        context.WriteClear(true, true, 0xFF0000FFu, 1.0f, 0); // blue everywhere
        context.SetViewport(kWidth / 2, 0, kWidth / 2, kHeight, 0.0f, 1.0f);
        context.WriteClear(true, false, 0xFFFF0000u, 0.0f, 0); // red on the right half
        device.BeginFrame();
        EXPECT_EQ(context.Execute(device), 6u);
        device.EndFrame(sys::QueryPerformanceCounter());
        delete qzGpuWorker::Queue().TryPop(); // no worker runs here

        Surface* readback = nullptr;
        ASSERT_EQ(device.Device()->CreateOffscreenPlainSurface(kWidth, kHeight, Format::kA8R8G8B8,
                                                               Pool::kSystemMem, &readback),
                  Result::kOk);
        ASSERT_EQ(device.Device()->GetRenderTargetData(device.BackBuffer(), readback), Result::kOk);
        LockedRect locked{};
        ASSERT_EQ(readback->LockRect(&locked, nullptr, lock::kReadOnly), Result::kOk);
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                uint32_t pixel;
                std::memcpy(&pixel, static_cast<uint8_t*>(locked.bits) + y * size_t(locked.pitch) + x * 4, 4);
                EXPECT_EQ(pixel, x < kWidth / 2 ? 0xFF0000FFu : 0xFFFF0000u) << x << ", " << y;
            }
        }
        readback->UnlockRect();
        readback->Release();
        device.frameRateMode = 0;
        device.Present();
        device.Release();
    }
    SDL_DestroyWindow(window);
    // The device's release asks the window to close; nobody here listens.
    SDL_FlushEvent(SDL_QUIT);
}

} // namespace render_device_gl_test
