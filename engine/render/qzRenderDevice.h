// The one render device: the graphics device with its back buffer, depth-stencil surface, vertex
// declarations, render-target bindings, GPU fence and frame pacing. Created and used on the render
// thread; other threads reach it through Instance() (textures and buffers may be created from the
// engine thread, the device is multithreaded).
#pragma once

#include <cstdint>

#include "engine/render/qzVertexFormats.h"
#include "sys/gpu/gpu.h"

struct SDL_Window;

// What start-up hands the renderer: the engine window, the window size chosen at start-up (0 x 0: none)
// and the command-line words "480p", "720p" and "v".
struct qzRenderConfig {
    SDL_Window* window = nullptr;
    uint32_t windowWidth = 0, windowHeight = 0;
    bool word480p = false, word720p = false, wordV = false;
};

class qzRenderDevice {
public:
    static constexpr uint32_t kFormatCount = qzVertexFormats::kCount;
    static constexpr uint32_t kBehaviourFlags =
        sys::gpu::create::kHardwareVertexProcessing | sys::gpu::create::kMultithreaded;

    qzRenderDevice();
    // Releases whatever Release has not.
    ~qzRenderDevice();
    qzRenderDevice(const qzRenderDevice&) = delete;
    qzRenderDevice& operator=(const qzRenderDevice&) = delete;

    // The published device, or none.
    static qzRenderDevice* Instance();
    // Makes this the published device (and the render-device service); Unpublish clears it when it is
    // still this one.
    void Publish();
    void Unpublish();

    // Render thread. Sizes, presentation parameters, the device (the extended driver first, the plain
    // one when it is missing or refuses), the depth-stencil surface, the format declarations, frame
    // indices, sampler and render states, brightness and the event query. False, with a log line and
    // nothing left created, when the device cannot be had.
    bool Create(const qzRenderConfig& config);
    // Render thread: unbinds, releases every declaration, surface, query, the device and the driver,
    // and asks the engine window to close (an SDL quit event, as closing the window gives).
    void Release();

    // Start of a frame: fetches the back buffer and begins the scene.
    void BeginFrame();
    // Ends the scene, waits on the GPU fence (yielding between polls) and tells the GPU worker the frame
    // is done. Returns the seconds since frameStart (a performance-counter value).
    float EndFrame(int64_t frameStart);
    // Paces to the frame-rate mode (60, 30 or 50 frames per second for modes 1, 2, 3) and presents.
    void Present();

    // Engine thread, once per frame.
    void FlipUpdateFrameIndex() { updateFrameIndex ^= 1u; }

    sys::gpu::Device* Device() const { return m_device; }
    bool IsExtended() const { return m_extended; }
    const sys::gpu::PresentParams& PresentParams() const { return m_params; }
    sys::gpu::Surface* BackBuffer() const { return m_backBuffer; }
    sys::gpu::Surface* DepthStencil() const { return m_depthStencil; }

    // For the command stream.
    // Sets the declaration of a vertex format unless it is the current one.
    void SetFormatDeclaration(int32_t format);
    // Sets the pair declaration of (geometry, instance) formats, built on first use.
    void SetPairDeclaration(int32_t geometryFormat, int32_t instanceFormat);
    // Chooses the surfaces of slots 0-3: -1 is the back buffer for slot 0 and nothing for the others.
    void SelectRenderTargets(const int32_t indices[4]);
    // Binds the selected surfaces and makes the selected indices the bound ones.
    void ApplyRenderTargets();
    // Binds one slot from a render-target index (-1: nothing) and records it as bound.
    void SetRenderTargetSlot(int32_t index, uint32_t slot);
    // Copies every bound target with a separate surface into its texture.
    void ResolveRenderTargets();
    // The window presentation targets (none: the device window).
    void SetPresentWindow(SDL_Window* window) { m_presentWindow = window; }

    // Tests replace the pacing sleep (milliseconds); null restores sys::Sleep.
    static void SetSleepForTest(void (*sleep)(uint32_t milliseconds));

    uint32_t renderFrameIndex = 1; // the context the render thread executes
    uint32_t updateFrameIndex = 0; // the context the engine thread records into
    uint32_t backBufferWidth = 0, backBufferHeight = 0;
    uint32_t windowWidth = 0, windowHeight = 0; // what render-target index -1 stands for
    uint32_t frameRateMode = 1;                 // 1: 60, 2: 30, 3: 50 frames per second; else no pacing
    float brightness = 0.5f;
    int32_t selectedTargets[4] = {-1, -1, -1, -1};
    int32_t boundTargets[4] = {-1, -1, -1, -1};

private:
    void ReleaseObjects();
    sys::gpu::Surface* TargetSurface(int32_t index, uint32_t slot) const;

    bool m_extended = false;
    sys::gpu::Driver* m_driver = nullptr;
    sys::gpu::Device* m_device = nullptr;
    sys::gpu::VertexDeclaration* m_currentDecl = nullptr;
    sys::gpu::VertexDeclaration* m_formatDecls[kFormatCount] = {};
    sys::gpu::VertexDeclaration* m_pairDecls[kFormatCount * kFormatCount] = {};
    sys::gpu::Surface* m_backBuffer = nullptr;
    sys::gpu::Surface* m_selectedSurfaces[4] = {};
    sys::gpu::PresentParams m_params;
    sys::gpu::Surface* m_depthStencil = nullptr;
    sys::gpu::Query* m_eventQuery = nullptr;
    SDL_Window* m_window = nullptr;
    SDL_Window* m_presentWindow = nullptr;
    // Pacing.
    bool m_pacing = false;
    int64_t m_ticksPerMs = 0;
    int64_t m_frameInterval = 0;
    int64_t m_lastPresent = 0;
};
