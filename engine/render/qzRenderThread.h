// The render thread: owns the render device, executes each frame the engine thread posts, waits on the
// GPU fence and presents. Start-up handshake: the engine boot releases the go semaphore
// (ReleaseRenderGo), the render thread creates the device and releases the done semaphore, which the boot
// waits on (WaitRenderDone). When the device cannot be created the done semaphore is released all the
// same and RenderDeviceFailed() answers true: the boot must then end instead of using the device.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/qzMessageQueue.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderTargetTable.h"
#include "sys/os/os.h"

class qzRenderThread {
public:
    static constexpr int32_t kKind_Quit = 2;
    static constexpr int32_t kKind_Frame = 10;
    static constexpr int32_t kFramePriority = 50;
    static constexpr uint32_t kStackSize = 0x20000;

    // Builds the queue and the render-target table and publishes the object.
    qzRenderThread();
    // Stops the thread if it still runs.
    ~qzRenderThread();
    qzRenderThread(const qzRenderThread&) = delete;
    qzRenderThread& operator=(const qzRenderThread&) = delete;

    static qzRenderThread* Instance();
    // Start-up hands over the window, its size and the command-line words before Start.
    static void Configure(const qzRenderConfig& config);

    // Starts the thread; false when it could not be started or already runs.
    bool Start();
    // Posts the quit message (it runs after every frame already queued: the last picture shown is black)
    // and joins the thread.
    void Stop();
    // Ready for drawing: the device exists, the static GPU resources are made and the shader pak is
    // loaded. When the shader pak cannot be loaded the thread ends instead (after running the frames
    // posted until the boot lets go of the device), so a boot waiting for ready sees it fail.
    static bool IsReady();
    // From Start until the thread has ended (it ends early when the device cannot be created).
    bool IsRunning() const { return m_running.load(); }
    qzMessageQueue& Queue() { return m_queue; }
    // Seconds from the start of the last frame to the end of its GPU work.
    float GpuTime() const { return m_gpuTime.load(); }

private:
    static void ThreadProc(void* self);
    void Run();
    void RenderFrame(qzRenderDevice& device);
    void RenderLastFrame(qzRenderDevice& device);
    // Hooks for the start and end of the render thread's life: the static GPU resources and the shader
    // pak are loaded here once they exist; nothing to do yet.
    void LoadStaticResources();
    void ReleaseStaticResources();
    // Fills the shader table from the shader pak; false (logged) when the pak cannot be loaded.
    bool LoadShaders(qzRenderDevice& device);
    // After a failed shader load: runs the posted frames while the boot holds the device, or until a
    // quit message.
    void ServeHeldDevice(qzRenderDevice& device);

    qzMessageQueue m_queue;
    qzRenderTargetTable m_renderTargets;
    sys::Thread* m_thread = nullptr;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_pastGo{false};
    std::atomic<bool> m_abandon{false};
    std::atomic<bool> m_stopping{false};
    int64_t m_frameStart;
    std::atomic<float> m_gpuTime{0.0f};
};

// Engine boot: lets the render thread create the device.
void ReleaseRenderGo();
// Engine boot: waits until the render thread has tried to create the device.
void WaitRenderDone();
// True when the last attempt to create the device failed (or the thread was stopped before it).
bool RenderDeviceFailed();
// Engine boot: held from before the go until the boot has ended, the device is the boot's to use. A
// render thread whose shader pak fails keeps its device and runs the frames posted to it while the
// hold lasts (or until it is stopped), instead of destroying the device under the boot.
void HoldRenderDevice(bool held);
// True once the shader pak could not be loaded: the render thread will never be ready.
bool RenderShadersFailed();
