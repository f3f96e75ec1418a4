#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/app/qzEngine.h"
#include "engine/core/qzAllocator.h"
#include "engine/core/qzServices.h"
#include "engine/input/qzInputManager.h"
#include "engine/platform/GameSuspend.h"
#include "engine/render/qzGpuWorker.h"
#include "engine/render/qzRenderThread.h"
#include "engine/resource/EngineTextTable.h"
#include "engine/resource/qzFileReader.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/state/qzStateManager.h"
#include "sys/gpu/FakeDevice.h"
#include "tests/support/LogCapture.h"
#include "tools/qzControlsWriter.h"
#include "tools/qzPakWriter.h"
#include "tools/qzShaderPakWriter.h"

namespace {

// ---- an injected performance counter, in milliseconds ----

int64_t g_counterMs = 0;
int64_t ReadCounter() {
    return g_counterMs;
}

class InjectedClock {
public:
    InjectedClock() {
        g_counterMs = 0;
        sys::SetClockForTest(&ReadCounter, 1000);
    }
    ~InjectedClock() { sys::SetClockForTest(nullptr, 0); }
};

// ---- what the callbacks saw ----

struct Record {
    std::vector<std::string> events;
    std::vector<bool> pauseChanges;
    int stateUpdates = 0;
    int quitAtFrame = -1;
    int quitRequests = 0;
    bool tableHeldAtShutdown = true;
    bool tearingDownAtShutdown = true;
    std::vector<std::string> titles;
};
Record g_record;
std::atomic<int> g_frames{0}; // polled by the test thread while the engine thread runs
qzEngine* g_engine = nullptr;

void OnFrame() {
    const int frames = ++g_frames;
    g_record.events.push_back("frame");
    if (frames == g_record.quitAtFrame) g_engine->SetQuit();
}
void OnPauseChange(bool suspended) {
    g_record.pauseChanges.push_back(suspended);
}
void OnShutdown() {
    g_record.events.push_back("shutdown");
    g_record.tableHeldAtShutdown = qzStateManager::StateTable() != nullptr;
    g_record.tearingDownAtShutdown = qzStateManager::IsShuttingDown();
}
void OnInit() {
    g_record.events.push_back("init");
}
void OnRequestQuit() {
    ++g_record.quitRequests;
}
void OnTitle(const char* title) {
    g_record.titles.push_back(title);
}
// Runs every frame, suspended or not: stands in for the GPU worker by giving the frame semaphore back.
void OnStateUpdate() {
    ++g_record.stateUpdates;
    g_engine->FrameSemaphore().Release();
}

// Frames the engine handed to the render thread: the frame messages in its queue, taken out.
int TakeHandOffs(qzRenderThread& renderThread) {
    int count = 0;
    while (qzMessage* message = renderThread.Queue().TryPop()) {
        if (message->kind == qzRenderThread::kKind_Frame) ++count;
        delete message;
    }
    return count;
}

void InstallCallbacks(qzEngine& engine) {
    g_record = Record{};
    g_frames = 0;
    g_engine = &engine;
    engine.frame = &OnFrame;
    engine.pauseChange = &OnPauseChange;
    engine.shutdown = &OnShutdown;
    engine.init = &OnInit;
    engine.requestQuit = &OnRequestQuit;
    engine.setTitle = &OnTitle;
}

} // namespace

// ---- frame step ----

TEST(qzEngineFrameStep, StepFromTheMeasuredFrames) {
    struct Case {
        const char* what;
        bool fixed;
        int64_t lastFrameMs; // measured through the counter
        std::vector<float> samples;
        float expected;
    };
    const Case cases[] = {
        {"fixed stepping ignores the samples", true, 5, {0.005f, 0.05f}, 0.02f},
        {"no samples: 5 ms clamps up", false, 5, {}, 1.0f / 60.0f},
        {"no samples: 50 ms clamps down", false, 50, {}, 1.0f / 30.0f},
        {"no samples: 20 ms stays", false, 20, {}, 0.02f},
        {"5 ms and 50 ms", false, 0, {0.005f, 0.05f}, (1.0f / 60.0f + 1.0f / 30.0f) / 2.0f},
        {"within the clamp", false, 0, {0.02f, 0.025f}, 0.0225f},
    };
    InitMemoryPools();
    for (const Case& c : cases) {
        InjectedClock clock;
        qzEngine engine;
        engine.SetFixedStep(c.fixed, 0.02f);
        engine.ResetFrameClock();
        g_counterMs = c.lastFrameMs;
        engine.MeasureFrameTime();
        EXPECT_FLOAT_EQ(engine.LastFrameTime(), c.lastFrameMs / 1000.0f) << c.what;
        for (float sample : c.samples) engine.AddFrameTime(sample);
        EXPECT_FLOAT_EQ(engine.GetFrameStep(), c.expected) << c.what;
    }
}

TEST(qzEngineFrameStep, TheRingKeepsTheLastFiveFrames) {
    InitMemoryPools();
    qzEngine engine;
    engine.AddFrameTime(1.0f / 30.0f);
    for (int i = 0; i < 4; ++i) engine.AddFrameTime(0.02f);
    EXPECT_EQ(engine.FrameTimeCount(), 5u);
    EXPECT_FLOAT_EQ(engine.GetFrameStep(), (1.0f / 30.0f + 4 * 0.02f) / 5.0f);
    // The sixth sample replaces the first.
    engine.AddFrameTime(0.02f);
    EXPECT_EQ(engine.FrameTimeCount(), 5u);
    EXPECT_FLOAT_EQ(engine.GetFrameStep(), 0.02f);
    engine.AddFrameTime(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(engine.GetFrameStep(), (4 * 0.02f + 1.0f / 60.0f) / 5.0f);
}

// Before the boot has ended the title is only kept: the boot shows it.
TEST(qzEngineTitle, ATitleSetBeforeTheBootEndsIsKeptForIt) {
    InitMemoryPools();
    qzEngine engine;
    InstallCallbacks(engine);
    engine.SetTitleText("Tavinka: Gorvo's Gambit");
    EXPECT_STREQ(engine.TitleText(), "Tavinka: Gorvo's Gambit");
    EXPECT_TRUE(g_record.titles.empty());
    g_engine = nullptr;
}

// ---- the frame loop, run on the test thread with a render thread that is not started ----

class qzEngineFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitMemoryPools();
        qzStateManager::Init();
        qzStateManager::SetActive(true);
        qzStateManager::SetPreUpdateHook(&OnStateUpdate);
        ClearEngineSuspendFlags();
        InstallCallbacks(engine);
    }
    void TearDown() override {
        TakeHandOffs(renderThread);
        qzStateManager::Init();
        ClearEngineSuspendFlags();
        g_engine = nullptr;
    }

    qzResourceManager resources; // no reader: every file is missing at once
    qzRenderThread renderThread;
    qzEngine engine;
};

TEST_F(qzEngineFrameTest, SuspendedFramesSkipTheFrameCallbackButRunInputStatesAndRendering) {
    ASSERT_TRUE(engine.CreateInputManager(&resources));
    qzInputManager& input = *engine.InputManager();

    ASSERT_TRUE(engine.RunFrame());
    SetEngineSuspendFlag(0, true);
    input.PressKey(65);
    input.ReleaseKey(65);
    ASSERT_TRUE(engine.RunFrame());
    ASSERT_TRUE(engine.RunFrame());
    EXPECT_EQ(input.KeyState(65), 0); // the input step ran while suspended
    SetEngineSuspendFlag(1, true);    // both flags: still one suspended state
    ASSERT_TRUE(engine.RunFrame());
    ClearEngineSuspendFlags();
    ASSERT_TRUE(engine.RunFrame());

    EXPECT_EQ(g_frames, 2);
    EXPECT_EQ(g_record.pauseChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(g_record.stateUpdates, 5);
    EXPECT_EQ(TakeHandOffs(renderThread), 5);
}

TEST_F(qzEngineFrameTest, QuitEndsTheLoopAfterThatFramesHandOffAndTheStatesGoFirst) {
    std::vector<uint8_t> table(16, 0);
    qzResourceHandle* held = resources.Acquire(qzStateManager::kStateTableName, table.data(), 16);
    qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
    ASSERT_TRUE(qzStateManager::LoadStateTable());
    ASSERT_EQ(held->RefCount(), 2);

    g_record.quitAtFrame = 3;
    engine.MainLoop();
    EXPECT_EQ(g_frames, 3);
    EXPECT_EQ(TakeHandOffs(renderThread), 3);
    EXPECT_EQ(qzStateManager::StateTable(), nullptr);
    EXPECT_EQ(held->RefCount(), 1);

    engine.Shutdown();
    EXPECT_FALSE(g_record.tableHeldAtShutdown);
    EXPECT_FALSE(g_record.tearingDownAtShutdown);
    qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
    resources.Release(held);
}

TEST_F(qzEngineFrameTest, TheIdleCallbackRunsWhileTheFrameSemaphoreIsTaken) {
    static int idles;
    idles = 0;
    engine.idle = [] {
        if (++idles == 3) g_engine->FrameSemaphore().Release();
    };
    qzStateManager::SetPreUpdateHook(nullptr);
    // Two frames ahead are allowed; the third waits, polling the idle callback, until a frame is done.
    ASSERT_TRUE(engine.RunFrame());
    ASSERT_TRUE(engine.RunFrame());
    EXPECT_EQ(idles, 0);
    ASSERT_TRUE(engine.RunFrame());
    EXPECT_EQ(idles, 3);
    EXPECT_EQ(engine.FrameSemaphore().Count(), 0);
}

// ---- boot and the whole engine thread, with the render thread and GPU worker on the fake device ----

class qzEngineThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitMemoryPools();
        qzStateManager::Init();
        ClearEngineSuspendFlags();
        sys::gpu::InstallFakeDrivers(&control);
        qzRenderConfig config;
        config.word480p = true;
        qzRenderThread::Configure(config);
        const char* base = std::getenv("QZ_TEST_TMP");
        folder = std::string(base && *base ? base : "/tmp") + "/qzEngineTest_" + std::to_string(getpid());
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(sys::CreateDirectories(folder.c_str()));
    }
    void TearDown() override {
        sys::gpu::InstallFakeDrivers(nullptr);
        qzStateManager::Init();
        std::filesystem::remove_all(folder);
        g_engine = nullptr;
    }

    sys::gpu::FakeControl control;
    std::string folder;
};

TEST_F(qzEngineThreadTest, BootEndsWithAClearMessageWhenTheDeviceFails) {
    LogCapture log;
    control.extendedAvailable = false;
    control.createResult = sys::gpu::Result::kNotAvailable;
    qzRenderThread renderThread;
    qzEngine engine;
    InstallCallbacks(engine);
    ASSERT_TRUE(renderThread.Start());

    EXPECT_FALSE(engine.Boot());
    EXPECT_TRUE(engine.BootFailed());
    EXPECT_TRUE(engine.IsReady()); // nobody keeps waiting for it
    EXPECT_EQ(g_record.quitRequests, 1);
    EXPECT_TRUE(log.Contains("qzEngine::Boot(ERROR) : the render device could not be created"));
    EXPECT_EQ(engine.InputManager(), nullptr);
    EXPECT_TRUE(g_record.events.empty()); // no init callback

    engine.Shutdown();
    EXPECT_TRUE(g_record.events.empty()); // nor a shutdown callback for a game that never started
    renderThread.Stop();
}

TEST_F(qzEngineThreadTest, BootEndsWithAClearMessageWhenTheShaderPakIsMissing) {
    LogCapture log;
    qzResourceManager noFiles; // no reader: every file is missing at once
    qzServices::Set(qzServices::kSlot_ResourceManager, &noFiles);
    qzRenderThread renderThread;
    qzEngine engine;
    InstallCallbacks(engine);
    ASSERT_TRUE(qzGpuWorker::Start());
    ASSERT_TRUE(renderThread.Start());
    ASSERT_TRUE(qzEngine::StartEngineThread());
    while (!engine.IsReady()) sys::Sleep(1);
    // The boot went on with the device while the render thread failed to load its shaders: it must
    // neither find the device destroyed under it nor wait for ever.
    EXPECT_TRUE(engine.BootFailed());
    ReleaseEngineText();
    qzEngine::JoinEngineThread();
    EXPECT_TRUE(log.Contains("qzEngine::Boot(ERROR) : the render thread could not load its shaders"));
    EXPECT_EQ(g_record.quitRequests, 1);
    EXPECT_TRUE(g_record.events.empty()); // neither init nor shutdown of a game that never started
    renderThread.Stop();
    EXPECT_EQ(qzRenderDevice::Instance(), nullptr);
    qzGpuWorker::Stop();
    qzServices::ClearIf(qzServices::kSlot_ResourceManager, &noFiles);
}

TEST_F(qzEngineThreadTest, BootsRunsFramesAndShutsDownOnTheEngineThread) {
    LogCapture log;
    qzPakWriter autoload, global;
    const std::vector<uint8_t> controls = qzControlsWriter({6, 5}, {13, 27}).Write();
    autoload.Add(std::string("autoload:default_controls.acts"), controls);
    global.Add("global:readme.txt", std::string("start-up archive"));
    ASSERT_TRUE(autoload.WriteFile((folder + "/autoload.pak").c_str()));
    ASSERT_TRUE(global.WriteFile((folder + "/global.pak").c_str()));
    qzShaderPakWriter shaders; // the render thread is ready once it has loaded them
    ASSERT_TRUE(shaders.AddPlainShaders());
    ASSERT_TRUE(shaders.WriteFile((folder + "/" + qzShaderPakWriter::kPakFileName).c_str()));
    qzFileReader reader({true, folder});
    ASSERT_TRUE(reader.StartThread());
    qzRenderThread renderThread;
    qzEngine engine;
    InstallCallbacks(engine);
    engine.SetFixedStep(true, 1.0f / 60.0f);
    ASSERT_TRUE(qzGpuWorker::Start());
    ASSERT_TRUE(renderThread.Start());
    ASSERT_TRUE(qzEngine::StartEngineThread());
    EXPECT_NE(qzEngine::EngineThreadId(), 0xFFFFFFFFu);

    while (!engine.IsReady()) sys::Sleep(1);
    ASSERT_FALSE(engine.BootFailed());
    EXPECT_NE(engine.InputManager(), nullptr);
    // The boot waited for the start-up paks: the controls came out of one.
    EXPECT_TRUE(engine.InputManager()->ControlsParsed());
    EXPECT_EQ(engine.InputManager()->Map(0).ActionCount(), 2u);
    EXPECT_FLOAT_EQ(engine.GetFrameStep(), 1.0f / 60.0f); // frame-rate mode 1
    while (g_frames.load() < 3) sys::Sleep(1);
    // A state that names the window after the boot shows its title at once.
    engine.SetTitleText("Tavinka: Gorvo's Gambit");

    // As the launcher's shutdown does it.
    ReleaseEngineText();
    engine.SetQuit();
    qzEngine::JoinEngineThread();
    EXPECT_EQ(qzEngine::EngineThreadId(), 0xFFFFFFFFu);
    renderThread.Stop();
    qzGpuWorker::Stop();
    reader.StopThread();

    ASSERT_GE(g_record.events.size(), 5u);
    EXPECT_EQ(g_record.events.front(), "init");
    EXPECT_EQ(g_record.events.back(), "shutdown");
    EXPECT_EQ(g_record.quitRequests, 0);
    // No state had set a title by the end of the boot; the one set later is shown.
    EXPECT_EQ(g_record.titles, (std::vector<std::string>{"", "Tavinka: Gorvo's Gambit"}));
    EXPECT_EQ(engine.InputManager(), nullptr);
    // Other lines may name files of this test's folder, whose name begins the same way.
    for (const std::string& line : log.Lines()) EXPECT_NE(line.rfind("qzEngine", 0), 0u) << line;
}
