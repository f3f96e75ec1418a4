// Whole frames on a real device for pixel tests: a hidden window on SDL's offscreen driver with its
// render device, one frame recorded through every render layer (or one context) executed at once, as
// the render thread would, and the back buffer read back.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/render/qzGpuWorker.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderList.h"
#include "sys/os/os.h"

namespace gl_frame {

// A hidden OpenGL window with a created and published render device (frame-rate mode 0: no wait).
// Open reports failures as fatal test failures: call it under ASSERT_NO_FATAL_FAILURE.
class Window {
public:
    Window() = default;
    ~Window() { Close(); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void Open(uint32_t width, uint32_t height) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // Keeps the GL driver loaded, so the leak check can still name its code.
        ASSERT_EQ(SDL_GL_LoadLibrary(nullptr), 0) << SDL_GetError();
        window = SDL_CreateWindow("qzEngine", 0, 0, int(width), int(height),
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        qzRenderConfig config;
        config.window = window;
        ASSERT_TRUE(device.Create(config));
        device.frameRateMode = 0;
        device.Publish();
    }
    // Releases the device and the window (what Open made of them); again does nothing.
    void Close() {
        device.Release();
        device.Unpublish();
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
        // The device's release asks the window to close; nobody here listens.
        SDL_FlushEvent(SDL_QUIT);
    }

    sys::gpu::Device* Device() { return device.Device(); }

    SDL_Window* window = nullptr;
    qzRenderDevice device;
};

// Executes the context on the device as the render thread's frame renderFrameIndex, then rewinds it.
// The GPU worker's frame message is taken off its queue: no worker runs in these tests.
inline void ExecuteContext(qzRenderDevice& device, qzRenderContext& context, uint32_t renderFrameIndex) {
    device.renderFrameIndex = renderFrameIndex;
    device.BeginFrame();
    context.Execute(device);
    context.Rewind();
    context.Reset();
    device.EndFrame(sys::QueryPerformanceCounter());
    delete qzGpuWorker::Queue().TryPop();
}

// Culls, records every layer into the update-side context and executes it on the device.
inline void RunLayerFrame(qzRenderDevice& device) {
    qzRenderList::PrepareFrame();
    qzRenderContext& context = qzRenderContext::Get(device.updateFrameIndex);
    context.Rewind();
    context.Reset();
    qzRenderList::RecordFrame(context);
    device.renderFrameIndex = device.updateFrameIndex;
    context.Execute(device);
    context.Rewind();
    context.Reset();
}

// The back buffer as A8R8G8B8 words, rows top first.
inline std::vector<uint32_t> ReadBackBuffer(qzRenderDevice& device, sys::gpu::Device* d, uint32_t width,
                                            uint32_t height) {
    using namespace sys::gpu;
    std::vector<uint32_t> pixels(size_t(width) * height);
    Surface* readback = nullptr;
    EXPECT_EQ(d->CreateOffscreenPlainSurface(width, height, Format::kA8R8G8B8, Pool::kSystemMem, &readback),
              Result::kOk);
    if (!readback) return pixels;
    EXPECT_EQ(d->GetRenderTargetData(device.BackBuffer(), readback), Result::kOk);
    LockedRect locked{};
    EXPECT_EQ(readback->LockRect(&locked, nullptr, lock::kReadOnly), Result::kOk);
    for (uint32_t y = 0; y < height && locked.bits; ++y)
        std::memcpy(&pixels[y * width], static_cast<uint8_t*>(locked.bits) + y * size_t(locked.pitch),
                    width * 4);
    readback->UnlockRect();
    readback->Release();
    return pixels;
}

} // namespace gl_frame
