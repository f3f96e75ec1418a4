// Whole frames on a real device for pixel tests: a hidden window on SDL's offscreen driver with its
// render device (and, for frames through the layers, the targets, shaders and layers), one frame
// recorded through every render layer (or one context) executed at once, as the render thread would,
// and the back buffer read back.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/qzDefaultCamera.h"
#include "engine/render/qzDynamicBufferList.h"
#include "engine/render/qzGpuResources.h"
#include "engine/render/qzGpuWorker.h"
#include "engine/render/qzLightManager.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzRenderTargetTable.h"
#include "engine/render/qzShaderTable.h"
#include "engine/resource/qzResourceManager.h"
#include "sys/os/os.h"
#include "tools/qzShaderPakWriter.h"

namespace gl_frame {

// Channel (0 blue, 8 green, 16 red, 24 alpha) of an A8R8G8B8 colour.
inline int Channel(uint32_t color, int shift) {
    return int((color >> shift) & 0xFF);
}

// Red, green and blue each within tolerance.
inline ::testing::AssertionResult RgbNear(uint32_t got, uint32_t want, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(Channel(got, shift) - Channel(want, shift)) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "got " << got << ", want " << want;
    return ::testing::AssertionSuccess();
}

// The standard shaders: a pak written from shader sources, held in a resource manager and loaded into
// the shader table. Load reports failures as fatal test failures: call it under ASSERT_NO_FATAL_FAILURE.
// Release gives the pak back (the shader table's own release is the caller's); again does nothing.
class StandardShaderPak {
public:
    StandardShaderPak() = default;
    ~StandardShaderPak() { Release(); }
    StandardShaderPak(const StandardShaderPak&) = delete;
    StandardShaderPak& operator=(const StandardShaderPak&) = delete;

    void Load(qzResourceManager* resources, sys::gpu::Device* device, const std::string& shaderSources) {
        qzShaderPakWriter writer;
        std::string error;
        ASSERT_TRUE(writer.AddStandardShaders(shaderSources, &error)) << error;
        m_pak = writer.Write();
        m_resources = resources;
        m_held = resources->Acquire(qzShaderTable::kPakName, m_pak.data(), uint32_t(m_pak.size()));
        ASSERT_TRUE(qzShaderTable::Load(resources, device));
    }
    void Release() {
        if (m_held) m_resources->Release(m_held);
        m_held = nullptr;
    }

private:
    qzResourceManager* m_resources = nullptr;
    std::vector<uint8_t> m_pak;
    qzResourceHandle* m_held = nullptr;
};

// A hidden OpenGL window with a created and published render device (frame-rate mode 0: no wait).
// Open reports failures as fatal test failures: call it under ASSERT_NO_FATAL_FAILURE.
class Window {
public:
    Window() = default;
    ~Window() { Close(); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // A window of width x height; the back buffer has the window's size unless a size is given for it.
    void Open(uint32_t width, uint32_t height, uint32_t backBufferWidth = 0, uint32_t backBufferHeight = 0) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // Keeps the GL driver loaded, so the leak check can still name its code.
        ASSERT_EQ(SDL_GL_LoadLibrary(nullptr), 0) << SDL_GetError();
        sys::gpu::RequestWindowFormat();
        window = SDL_CreateWindow("qzEngine", 0, 0, int(width), int(height),
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        qzRenderConfig config;
        config.window = window;
        config.windowWidth = backBufferWidth;
        config.windowHeight = backBufferHeight;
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

// A render target of width x height as A8R8G8B8 words, rows top first.
inline std::vector<uint32_t> ReadTarget(sys::gpu::Device* d, sys::gpu::Surface* target, uint32_t width,
                                        uint32_t height) {
    using namespace sys::gpu;
    std::vector<uint32_t> pixels(size_t(width) * height);
    Surface* readback = nullptr;
    EXPECT_EQ(d->CreateOffscreenPlainSurface(width, height, Format::kA8R8G8B8, Pool::kSystemMem, &readback),
              Result::kOk);
    if (!readback) return pixels;
    EXPECT_EQ(d->GetRenderTargetData(target, readback), Result::kOk);
    LockedRect locked{};
    EXPECT_EQ(readback->LockRect(&locked, nullptr, lock::kReadOnly), Result::kOk);
    for (uint32_t y = 0; y < height && locked.bits; ++y)
        std::memcpy(&pixels[y * width], static_cast<uint8_t*>(locked.bits) + y * size_t(locked.pitch),
                    width * 4);
    readback->UnlockRect();
    readback->Release();
    return pixels;
}

// The back buffer as A8R8G8B8 words, rows top first.
inline std::vector<uint32_t> ReadBackBuffer(qzRenderDevice& device, sys::gpu::Device* d, uint32_t width,
                                            uint32_t height) {
    return ReadTarget(d, device.BackBuffer(), width, height);
}

// A window whose frames go through the layers: the render-target table, the shared GPU resources, the
// standard shaders (a pak written from shaderSources, held in the caller's resource manager) and the
// layers. Open reports failures as fatal test failures: call it under ASSERT_NO_FATAL_FAILURE.
// BeginFrame starts the frame the tests record into; EndFrame and Close undo both, in two steps so the
// caller can release what it made in between.
class LayerWindow : public Window {
public:
    LayerWindow() = default;
    ~LayerWindow() { Close(); }

    // A back buffer of width x height, in a window of that size unless a window size is given.
    void Open(qzResourceManager* resources, const std::string& shaderSources, uint32_t width, uint32_t height,
              uint32_t windowWidth = 0, uint32_t windowHeight = 0) {
        m_width = width;
        m_height = height;
        ASSERT_NO_FATAL_FAILURE(Window::Open(windowWidth ? windowWidth : width,
                                             windowHeight ? windowHeight : height, width, height));
        targets = new qzRenderTargetTable;
        ASSERT_TRUE(qzGpuResources::CreateAll());

        ASSERT_NO_FATAL_FAILURE(m_shaders.Load(resources, Device(), shaderSources));
        qzRenderList::Init();
    }

    void BeginFrame() {
        device.BeginFrame();
        m_started = true;
    }
    // One frame of the render list as the engine makes it: the default camera, the cull, the dynamic
    // buffers' uploads, every layer recorded and executed at once.
    void RecordAndExecuteLayers(qzDynamicBufferList& buffers) {
        qzDefaultCamera::Get().Update(0.0f);
        qzRenderList::PrepareFrame();
        qzRenderContext& context = qzRenderContext::Get(device.updateFrameIndex);
        context.Rewind();
        context.Reset();
        buffers.Flip(device.updateFrameIndex);
        qzRenderList::RecordFrame(context);
        device.renderFrameIndex = device.updateFrameIndex;
        context.Execute(device);
        context.Rewind();
        context.Reset();
    }
    // Ends the frame BeginFrame began and frees the layers' pools; again does nothing.
    void EndFrame() {
        if (m_started) {
            device.EndFrame(sys::QueryPerformanceCounter());
            delete qzGpuWorker::Queue().TryPop(); // no worker runs here
        }
        m_started = false;
        if (qzRenderList::IsInitialised()) qzRenderList::FreeLayerPools();
    }
    // Ends the frame, then releases the shaders, the GPU resources, the targets, the device, the window
    // and the shader pak; again does nothing.
    void Close() {
        EndFrame();
        if (sys::gpu::Device* d = Device()) {
            qzShaderTable::ReleaseAll(d);
            qzGpuResources::ReleaseAll();
            if (targets) targets->Release(d);
        }
        delete targets;
        targets = nullptr;
        Window::Close();
        m_shaders.Release();
    }

    // The back buffer as A8R8G8B8 words, rows top first.
    std::vector<uint32_t> BackBuffer() { return ReadBackBuffer(device, Device(), m_width, m_height); }
    // One lit frame as the engine makes it: the default camera, the cull (which gives the light receivers
    // their bounds for the lights after it), the lights, every layer recorded and executed; the back
    // buffer.
    std::vector<uint32_t> LitFrame() {
        qzDefaultCamera::Get().Update(0.0f);
        qzRenderList::PrepareFrame();
        qzLightManager::Update(qzRenderList::Layer(qzRenderLayer::kBit_Scene)->GetCamera());
        RunLayerFrame(device);
        return BackBuffer();
    }

    qzRenderTargetTable* targets = nullptr;

private:
    uint32_t m_width = 0, m_height = 0;
    StandardShaderPak m_shaders;
    bool m_started = false;
};

} // namespace gl_frame
