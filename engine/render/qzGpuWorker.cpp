/*
 * Runs one thread that, for each finished frame, destroys what the frame's release list holds and
 * then lets another frame start. PostFrameDone sends the frame index through the queue and
 * WorkerProc picks the list by it. Stop ends the thread with a quit message and then runs both
 * lists on the calling thread. Start and Stop share a plain thread pointer, so they must not run
 * at the same time.
 */
#include "engine/render/qzGpuWorker.h"

#include <atomic>

#include "engine/core/qzLog.h"
#include "engine/core/qzThread.h"
#include "engine/render/qzFrameMessage.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzRenderGlobals.h"

namespace {

constexpr uint32_t kStackSize = 0x8000;

sys::Thread* g_thread = nullptr;
std::atomic<sys::Semaphore*> g_frameSemaphore{nullptr};
std::atomic<bool> g_running{false};

void WorkerProc(void*) {
    qzMessageQueue& queue = qzGpuWorker::Queue();
    for (;;) {
        qzMessage* message = queue.Receive();
        // A null message ends the loop just as quit does, and deleting null has no effect.
        if (!message || message->kind == qzGpuWorker::kKind_Quit) {
            delete message;
            break;
        }
        if (message->kind == qzGpuWorker::kKind_FrameDone) {
            qzGpuReleaseList& list = qzGpuReleaseList::Get(uint32_t(message->arg0));
            list.Run();
            // The list must be empty before the semaphore is released, because the engine thread
            // may then start a frame that queues into this same list.
            list.Rewind();
            list.Reset();
            delete message;
            if (sys::Semaphore* frames = g_frameSemaphore.load()) frames->Release(1);
        } else {
            delete message;
        }
    }
    g_running.store(false);
}

// Messages nobody will handle: left from before the worker started or posted after it stopped.
void DropQueued() {
    while (qzMessage* message = qzGpuWorker::Queue().TryPop()) delete message;
}

} // namespace

qzMessageQueue& qzGpuWorker::Queue() {
    return qzRenderGlobals::Get().gpuWorkerQueue;
}

bool qzGpuWorker::Start() {
    if (g_thread) return false;
    DropQueued();
    // Set before the thread exists: the worker clears the flag when it ends, and a store made
    // after the start could overwrite that.
    g_running.store(true);
    g_thread = qzStartThread(WorkerProc, nullptr, kStackSize);
    if (!g_thread) {
        g_running.store(false);
        qzPrintf("qzGpuWorker::Start(ERROR) : the thread could not be started\n");
        return false;
    }
    return true;
}

void qzGpuWorker::Stop() {
    if (!g_thread) return;
    qzMessage* quit = new qzMessage(kKind_Quit, -1000);
    if (!Queue().Post(quit)) delete quit;
    JoinThread(g_thread);
    g_thread = nullptr;
    DropQueued();
    // The engine and render threads are gone: nothing draws any more, so what the last frames
    // queued for release is released now instead of being lost.
    for (uint32_t frame = 0; frame < 2; ++frame) {
        qzGpuReleaseList& list = qzGpuReleaseList::Get(frame);
        list.Run();
        list.Rewind();
        list.Reset();
    }
}

bool qzGpuWorker::IsRunning() {
    return g_running.load();
}

void qzGpuWorker::PostFrameDone(uint32_t frameIndex) {
    qzMessage* message = new qzFrameMessage(kKind_FrameDone, 50, frameIndex);
    // A message that Post refuses still belongs to this side and has to be deleted here.
    if (!Queue().Post(message)) delete message;
}

void qzGpuWorker::SetFrameSemaphore(sys::Semaphore* semaphore) {
    g_frameSemaphore.store(semaphore);
}
