/*
 * Runs the device's whole life on one thread: wait for the go, create the device, signal done,
 * load resources and shaders, then render one frame per message until a quit. The outcome of each
 * stage reaches the boot through file-level atomics, while the semaphores live in the shared
 * render globals. Once the device exists, both ways out release static resources, shaders, targets
 * and device in that order. The configuration is a plain copy without a lock, so it must be set
 * before Start.
 */
#include "engine/render/qzRenderThread.h"

#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/core/qzThread.h"
#include "engine/render/qzGpuResources.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderGlobals.h"
#include "engine/render/qzShaderTable.h"

namespace {

std::atomic<qzRenderThread*> g_instance{nullptr};
std::atomic<bool> g_ready{false};
std::atomic<bool> g_deviceFailed{false};
std::atomic<bool> g_shadersFailed{false};
std::atomic<bool> g_deviceHeld{false};
qzRenderConfig g_config;

sys::Semaphore& GoSemaphore() {
    return qzRenderGlobals::Get().renderGo;
}

sys::Semaphore& DoneSemaphore() {
    return qzRenderGlobals::Get().renderDone;
}

// A popped message belongs to whoever popped it, so dropping one means deleting it.
void DropQueuedMessages(qzMessageQueue& queue) {
    while (qzMessage* message = queue.TryPop()) delete message;
}

} // namespace

void ReleaseRenderGo() {
    GoSemaphore().Release(1);
}

void WaitRenderDone() {
    DoneSemaphore().Wait(sys::kInfinite);
}

bool RenderDeviceFailed() {
    return g_deviceFailed.load();
}

void HoldRenderDevice(bool held) {
    g_deviceHeld.store(held);
}

bool RenderShadersFailed() {
    return g_shadersFailed.load();
}

qzRenderThread::qzRenderThread() : m_frameStart(sys::QueryPerformanceCounter()) {
    // A handshake left over from an earlier render thread must not start or release this one.
    while (GoSemaphore().Wait(0)) {
    }
    while (DoneSemaphore().Wait(0)) {
    }
    g_deviceFailed.store(false);
    g_shadersFailed.store(false);
    g_ready.store(false);
    // Published last, so that whoever finds the instance sees the flags already cleared. The
    // device hold is left alone because the boot may have set it before this point.
    g_instance.store(this);
}

qzRenderThread::~qzRenderThread() {
    // The thread uses the queue and the target table, so it must be joined before those members
    // are destroyed.
    Stop();
    qzRenderThread* self = this;
    g_instance.compare_exchange_strong(self, nullptr);
}

qzRenderThread* qzRenderThread::Instance() {
    return g_instance.load();
}

void qzRenderThread::Configure(const qzRenderConfig& config) {
    g_config = config;
}

bool qzRenderThread::IsReady() {
    return g_ready.load();
}

bool qzRenderThread::Start() {
    // The handle stays set after the thread ends by itself, so Start keeps answering false until
    // Stop has joined it.
    if (m_thread) return false;
    // Set before the thread exists; set afterwards, it could overwrite the false of a thread that
    // had already ended.
    m_running.store(true);
    m_thread = qzStartThread(ThreadProc, this, kStackSize);
    if (!m_thread) {
        m_running.store(false);
        qzPrintf("qzRenderThread::Start(ERROR) : the thread could not be started\n");
        return false;
    }
    return true;
}

void qzRenderThread::Stop() {
    if (!m_thread) return;
    // A load still waiting for the shader pak gives up.
    m_stopping.store(true);
    // A thread still waiting for the boot's go would never see the quit message.
    if (!m_pastGo.load()) {
        // The flag goes up before the semaphore, so the thread this wakes sees it and leaves
        // without creating a device. If the thread gets past the go on its own meanwhile, the quit
        // message ends it and the next constructor drains the spare count.
        m_abandon.store(true);
        ReleaseRenderGo();
    }
    // Priority -1000 against the frames' 50 keeps the quit behind the frames already queued.
    qzMessage* quit = new qzMessage(kKind_Quit, -1000);
    if (!m_queue.Post(quit)) delete quit;
    JoinThread(m_thread);
    m_thread = nullptr;
    m_stopping.store(false);
    // Frames posted to a thread that ended early.
    DropQueuedMessages(m_queue);
}

void qzRenderThread::ThreadProc(void* self) {
    static_cast<qzRenderThread*>(self)->Run();
}

// The done semaphore is released once on each path, whether the start was abandoned, failed or
// succeeded; otherwise WaitRenderDone would never return.
void qzRenderThread::Run() {
    GoSemaphore().Wait(sys::kInfinite);
    m_pastGo.store(true);
    if (m_abandon.load()) {
        g_deviceFailed.store(true);
        DoneSemaphore().Release(1);
        m_running.store(false);
        return;
    }

    qzRenderDevice* device = new qzRenderDevice;
    device->Publish();
    device->frameRateMode = 1;
    if (!device->Create(g_config)) {
        qzPrintf("qzRenderThread(ERROR) : the render device could not be created; the engine cannot start\n");
        device->Unpublish();
        delete device;
        // Set before the done semaphore is released, so that the boot reads the right answer as
        // soon as its wait ends.
        g_deviceFailed.store(true);
        DoneSemaphore().Release(1);
        m_running.store(false);
        return;
    }
    // From here the boot may use the device while this thread goes on loading.
    DoneSemaphore().Release(1);

    LoadStaticResources();
    if (!LoadShaders(*device)) {
        qzPrintf("qzRenderThread(ERROR) : the shader pak %s could not be loaded; the engine cannot start\n",
                 qzShaderTable::kPakName);
        g_shadersFailed.store(true);
        // Must come before the releases below: the boot may still be using the device.
        ServeHeldDevice(*device);
        ReleaseStaticResources();
        qzShaderTable::ReleaseAll(device->Device());
        m_renderTargets.Release(device->Device());
        device->Release();
        device->Unpublish();
        delete device;
        m_running.store(false);
        return;
    }
    g_ready.store(true);

    for (;;) {
        qzMessage* message = m_queue.Receive();
        // The receiver owns the message, so the kind is copied out before the delete. Kinds other
        // than frame and quit are dropped.
        const int32_t kind = message->kind;
        delete message;
        if (kind == kKind_Frame) {
            RenderFrame(*device);
        } else if (kind == kKind_Quit) {
            RenderLastFrame(*device);
            break;
        }
    }

    // Cleared first, so that IsReady no longer answers true while the resources go away.
    g_ready.store(false);
    ReleaseStaticResources();
    qzShaderTable::ReleaseAll(device->Device());
    m_renderTargets.Release(device->Device());
    device->Release();
    device->Unpublish();
    delete device;
    m_running.store(false);
}

void qzRenderThread::RenderFrame(qzRenderDevice& device) {
    // Flipping the low bit makes successive frames run from alternate contexts, so frames must be
    // posted in the order their contexts were recorded.
    device.renderFrameIndex ^= 1u;
    m_frameStart = sys::QueryPerformanceCounter();
    device.BeginFrame();
    qzRenderContext& context = qzRenderContext::Get(device.renderFrameIndex);
    context.Execute(device);
    context.Rewind();
    context.Reset();
    m_gpuTime.store(device.EndFrame(m_frameStart));
    device.Present();
}

// Executes no context. Binding the back buffer to slot 0 also takes any off-screen target off it,
// which the later target release relies on since it unbinds only the slots above 0.
void qzRenderThread::RenderLastFrame(qzRenderDevice& device) {
    device.renderFrameIndex ^= 1u;
    m_frameStart = sys::QueryPerformanceCounter();
    device.BeginFrame();
    // The last picture goes to the screen whatever the last frame left bound.
    device.Device()->SetRenderTarget(0, device.BackBuffer());
    device.Device()->Clear(0, nullptr, sys::gpu::clear::kTarget, 0xFF000000u, 0.0f, 0);
    m_gpuTime.store(device.EndFrame(m_frameStart));
    device.Present();
}

void qzRenderThread::LoadStaticResources() {
    // A resource that could not be made is logged; drawing with it draws nothing.
    qzGpuResources::CreateAll();
}

void qzRenderThread::ReleaseStaticResources() {
    qzGpuResources::ReleaseAll();
}

void qzRenderThread::ServeHeldDevice(qzRenderDevice& device) {
    // Frames posted meanwhile still run, so the engine gets its frame credits back. The boot lets go
    // without waking this thread: polling is enough on a path that ends the program.
    for (;;) {
        // Read before the queue is emptied: frames posted before the hold was dropped are then
        // still run in this pass. Read afterwards, a frame arriving in between could be missed.
        const bool held = g_deviceHeld.load();
        while (qzMessage* message = m_queue.TryPop()) {
            const int32_t kind = message->kind;
            delete message;
            if (kind == kKind_Frame) RenderFrame(device);
            if (kind == kKind_Quit) return;
        }
        if (!held) return;
        sys::Sleep(1);
    }
}

bool qzRenderThread::LoadShaders(qzRenderDevice& device) {
    return qzShaderTable::Load(qzServices::ResourceManager(), device.Device(), &m_stopping);
}
