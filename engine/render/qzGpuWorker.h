// The GPU worker: told by the render thread that the GPU has finished a frame, it destroys what that
// frame released and then lets the engine thread start another frame (one release of the engine's
// frame semaphore per finished frame).
#pragma once

#include <cstdint>

#include "engine/core/qzMessageQueue.h"
#include "sys/os/os.h"

class qzGpuWorker {
public:
    // Starts the worker thread (32 KB stack); false when it could not be started or already runs.
    static bool Start();
    // Posts the quit message behind every frame already queued and joins the thread.
    static void Stop();
    static bool IsRunning();
    // Render thread: the GPU has finished the frame of that render-side index.
    static void PostFrameDone(uint32_t frameIndex);
    // The engine's frame semaphore, released once per finished frame; none: nothing is released.
    static void SetFrameSemaphore(sys::Semaphore* semaphore);
    static qzMessageQueue& Queue();

    static constexpr int32_t kKind_FrameDone = 0;
    static constexpr int32_t kKind_Quit = 2;
};
