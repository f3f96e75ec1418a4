// What an empty frame costs on the engine thread and on the render thread, as a share of the 1/60 s
// frame budget. The real threads run: the engine thread (booted, no game), the render thread and the
// GPU worker, over the fake device keeping no record of its calls, so no graphics driver's work is
// counted. A thread's cost is its CPU time (the kernel's per-thread run time) between two frames: the
// time it sleeps or waits is not counted; what the system spends waking it, and the render thread's
// pacing (one sleep through the rest of the frame), are. The render thread needs a shader pak to become
// ready: the benchmark writes the least one in memory, so it runs without any data folder.
#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "bench/qzBench.h"
#include "engine/app/qzEngine.h"
#include "engine/core/qzAllocator.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/render/qzGpuWorker.h"
#include "engine/render/qzRenderThread.h"
#include "engine/resource/EngineTextTable.h"
#include "engine/resource/qzResourceManager.h"
#include "sys/gpu/FakeDevice.h"
#include "tools/qzShaderPakWriter.h"

namespace {

constexpr int kFrames = 120; // two seconds at the paced 60 frames per second
// A frame that takes this long means the engine has stopped: the run ends with an error, not a hang.
constexpr uint32_t kFrameTimeoutMs = 10000;

std::set<long> ThreadIds() {
    std::set<long> ids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ids.insert(std::strtol(entry->d_name, nullptr, 10));
        closedir(dir);
    }
    return ids;
}

// The one thread that start() added, or -1.
template <typename Start> long StartedThread(Start start) {
    std::set<long> before = ThreadIds();
    if (!start()) return -1;
    long found = -1;
    for (long id : ThreadIds()) {
        if (before.count(id)) continue;
        if (found != -1) return -1;
        found = id;
    }
    return found;
}

// Nanoseconds the thread has run on a CPU.
long long RunTimeNs(long threadId) {
    const std::string path = "/proc/self/task/" + std::to_string(threadId) + "/schedstat";
    long long ns = -1;
    if (FILE* file = std::fopen(path.c_str(), "r")) {
        if (std::fscanf(file, "%lld", &ns) != 1) ns = -1;
        std::fclose(file);
    }
    return ns;
}

// Why the boot ended, to say why a run was skipped. The boot logs other errors on its way (there is no
// data folder, so the start-up files are missing): only its own last word counts.
std::mutex g_logLock;
std::string g_bootError;

void KeepBootError(const char* text) {
    const std::lock_guard<std::mutex> lock(g_logLock);
    if (std::string(text).rfind("qzEngine::Boot", 0) == 0) g_bootError = text;
}

std::string BootError() {
    const std::lock_guard<std::mutex> lock(g_logLock);
    std::string text = g_bootError;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

sys::Semaphore* g_frameDone = nullptr;

void SignalFrame() {
    g_frameDone->Release();
}

// Boots the engine on its thread with the render thread and the GPU worker, then measures kFrames frames
// of the chosen thread.
void MeasureEmptyFrames(benchmark::State& state, bool renderThreadSide) {
    InitMemoryPools();
    sys::gpu::FakeControl control;
    control.recordCalls = false; // the record is no work of ours
    sys::gpu::InstallFakeDrivers(&control);
    // A small back buffer: the fake device keeps it in memory, and filling it is no cost of ours.
    qzRenderConfig config;
    config.windowWidth = 64;
    config.windowHeight = 64;
    qzRenderThread::Configure(config);
    qzResourceManager resources; // no data folder: the start-up files are missing at once
    qzShaderPakWriter shaders;
    std::vector<uint8_t> shaderPak;
    if (shaders.AddPlainShaders()) shaderPak = shaders.Write();
    qzResourceHandle* shaderHandle =
        shaderPak.empty() ? nullptr
                          : resources.Acquire(qzShaderPakWriter::kPakFileName, shaderPak.data(),
                                              static_cast<uint32_t>(shaderPak.size()));
    qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
    sys::Semaphore frameDone(0, 100000);
    g_frameDone = &frameDone;
    const qzPrintHook previousHook = qzGetPrintHook();
    g_bootError.clear();
    qzSetPrintHook(&KeepBootError);

    {
        qzRenderThread renderThread;
        qzEngine engine;
        engine.frame = &SignalFrame;
        engine.setTitle = nullptr;
        engine.requestQuit = nullptr;
        qzGpuWorker::Start();
        // The render thread waits for the boot before it does anything; the engine thread may already
        // be booting when the threads are listed, so its id comes from the engine.
        const long renderId = StartedThread([&] { return renderThread.Start(); });
        const bool engineStarted = renderId >= 0 && qzEngine::StartEngineThread();
        const long engineId = engineStarted ? static_cast<long>(qzEngine::EngineThreadId()) : -1;
        const long measured = renderThreadSide ? renderId : engineId;
        while (engineStarted && !engine.IsReady()) sys::Sleep(1);
        if (shaderPak.empty()) {
            state.SkipWithError("the shader pak could not be assembled");
        } else if (measured < 0 || engine.BootFailed()) {
            const std::string why = BootError();
            state.SkipWithError(("the engine did not start: " + (why.empty() ? "no message" : why)).c_str());
        } else if (!frameDone.Wait(kFrameTimeoutMs)) {
            state.SkipWithError("the engine started but ran no frame");
        } else {
            long long last = RunTimeNs(measured);
            for (auto _ : state) {
                if (!frameDone.Wait(kFrameTimeoutMs)) {
                    state.SkipWithError("the frames stopped");
                    break;
                }
                const long long now = RunTimeNs(measured);
                state.SetIterationTime(static_cast<double>(now - last) * 1e-9);
                last = now;
            }
        }
        ReleaseEngineText();
        engine.SetQuit();
        qzEngine::JoinEngineThread();
        renderThread.Stop();
        qzGpuWorker::Stop();
        while (frameDone.Wait(0)) {
        }
    }
    qzSetPrintHook(previousHook);
    g_frameDone = nullptr;
    qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
    if (shaderHandle) resources.Release(shaderHandle);
    sys::gpu::InstallFakeDrivers(nullptr);
}

void EmptyFrameEngineThread(benchmark::State& state) {
    MeasureEmptyFrames(state, false);
}

void EmptyFrameRenderThread(benchmark::State& state) {
    MeasureEmptyFrames(state, true);
}

} // namespace

BENCHMARK(EmptyFrameEngineThread)->UseManualTime()->Iterations(kFrames);
BENCHMARK(EmptyFrameRenderThread)->UseManualTime()->Iterations(kFrames);

// The names the benchmark library gives these runs.
QZ_FIGURE_CONST(frameEngine, "empty-frame-engine-thread-share",
                "EmptyFrameEngineThread/iterations:120/manual_time", 1.0 / 60.0, "<0.0065",
                "1/60 s frame budget");
QZ_FIGURE_CONST(frameRender, "empty-frame-render-thread-share",
                "EmptyFrameRenderThread/iterations:120/manual_time", 1.0 / 60.0, "<0.0067",
                "1/60 s frame budget");
