// The frame hand-over between a test loop standing in for the engine thread, the render thread and the
// GPU worker, over the fake device.
#include "engine/render/qzRenderThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzGpuWorker.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderList.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ShaderPakService.h"

namespace render_thread_test {

using namespace sys::gpu;

// Polls until pred holds; false after ten seconds (a hang shows as a failure, not a stuck test).
bool WaitFor(const std::function<bool()>& pred) {
    for (int i = 0; i < 10000; ++i) {
        if (pred()) return true;
        sys::Sleep(1);
    }
    return pred();
}

void ClearFrameBuffers() {
    for (uint32_t i = 0; i < 2; ++i) {
        qzRenderContext::Get(i).Rewind();
        qzRenderContext::Get(i).Reset();
        qzGpuReleaseList::Get(i).Rewind();
    }
}

class RenderThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallFakeDrivers(&m_control);
        qzRenderThread::Configure(render_test::Config480p());
        ClearFrameBuffers();
        qzGpuWorker::SetFrameSemaphore(&m_frames);
        ASSERT_TRUE(qzGpuWorker::Start());
        m_thread = std::make_unique<qzRenderThread>();
        ASSERT_TRUE(m_thread->Start());
        ReleaseRenderGo();
        WaitRenderDone();
        ASSERT_FALSE(RenderDeviceFailed());
        m_device = qzRenderDevice::Instance();
        ASSERT_NE(m_device, nullptr);
        m_fake = m_control.lastDevice;
        m_fake->AddRef(); // kept to read its calls after the render thread has let it go
        // Frames follow each other at once; pacing has tests of its own.
        m_device->frameRateMode = 0;
    }
    void TearDown() override {
        if (m_thread) m_thread->Stop();
        qzGpuWorker::Stop();
        qzGpuWorker::SetFrameSemaphore(nullptr);
        m_thread.reset();
        if (m_fake) m_fake->Release();
        InstallFakeDrivers(nullptr);
        ClearFrameBuffers();
    }

    // The engine thread's share of one frame: wait for the frame semaphore, record, post, flip.
    bool EngineFrame(const std::function<void(qzRenderContext&)>& record, uint32_t timeoutMs = 10000) {
        if (!m_frames.Wait(timeoutMs)) return false;
        record(qzRenderContext::Get(m_device->updateFrameIndex));
        EXPECT_TRUE(qzRenderList::SubmitFrame());
        m_device->FlipUpdateFrameIndex();
        return true;
    }
    static void Clear(qzRenderContext& context, uint32_t color) {
        context.WriteClear(true, false, color, 0, 0);
    }

    // The render thread is inside the fence of a frame the fake never finishes.
    bool GpuHeld() {
        return WaitFor([&] { return m_fake->CountCalls("GetData") >= 3; });
    }
    // The GPU gives up on every frame from now on (a lost device ends the fence wait).
    void ReleaseGpu() {
        m_fake->SetQueryPolls(0);
        m_fake->FailCall("GetData", Result::kDeviceLost);
    }

    ShaderPakService m_shaders; // the render thread loads its shaders before it is ready
    FakeControl m_control;
    sys::Semaphore m_frames{2, kQueueSemaphoreMax};
    std::unique_ptr<qzRenderThread> m_thread;
    qzRenderDevice* m_device = nullptr;
    FakeDevice* m_fake = nullptr;
};

TEST_F(RenderThreadTest, TheEngineIsNeverMoreThanTwoFramesAheadOfTheGpu) {
    LogCapture log; // the lost fence is logged
    m_fake->SetQueryPolls(-1);
    ASSERT_TRUE(EngineFrame([](qzRenderContext& c) { Clear(c, 0xFF0000FFu); }));
    ASSERT_TRUE(EngineFrame([](qzRenderContext& c) { Clear(c, 0xFF00FF00u); }));
    ASSERT_TRUE(GpuHeld());
    EXPECT_FALSE(m_frames.Wait(50)) << "a third frame started while the GPU still holds the first";
    ReleaseGpu();
    EXPECT_TRUE(EngineFrame([](qzRenderContext& c) { Clear(c, 0xFFFF0000u); }));
    ASSERT_TRUE(m_frames.Wait(10000));
    ASSERT_TRUE(m_frames.Wait(10000));
    m_fake->ClearFailures();
    // The frames ran in order, each from its own context.
    std::vector<std::string> clears;
    for (const std::string& line : m_fake->Calls())
        if (line.rfind("Clear(", 0) == 0) clears.push_back(line);
    EXPECT_EQ(clears,
              (std::vector<std::string>{"Clear(0, 0x1, 0xff0000ff, 0, 0)", "Clear(0, 0x1, 0xff00ff00, 0, 0)",
                                        "Clear(0, 0x1, 0xffff0000, 0, 0)"}));
}

int g_destroyed = 0;
struct Released : qzGpuReleasable {
    ~Released() override { ++g_destroyed; }
};

TEST_F(RenderThreadTest, TheReleaseListOfAFrameRunsOnceAfterThatFrame) {
    LogCapture log;
    g_destroyed = 0;
    m_fake->SetQueryPolls(-1);
    ASSERT_TRUE(EngineFrame([](qzRenderContext&) {
        EXPECT_TRUE(qzGpuReleaseList::Current().Queue(qzGpuReleaseList::kKind_Object, new Released));
    }));
    ASSERT_TRUE(m_frames.Wait(0)); // the second frame's credit: the next one comes from the worker
    ASSERT_TRUE(GpuHeld());
    EXPECT_EQ(g_destroyed, 0) << "released while the GPU may still use it";
    ReleaseGpu();
    // The worker runs the list before it lets the engine go on.
    ASSERT_TRUE(m_frames.Wait(10000));
    EXPECT_EQ(g_destroyed, 1);
    m_fake->ClearFailures();
    m_frames.Release(2);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(EngineFrame([](qzRenderContext&) {}));
    ASSERT_TRUE(m_frames.Wait(10000));
    ASSERT_TRUE(m_frames.Wait(10000));
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(RenderThreadTest, AQuitBehindTwoQueuedFramesRunsAfterBothAndShowsBlackLast) {
    static sys::Semaphore s_hold(0, kQueueSemaphoreMax);
    static std::atomic<bool> s_inside;
    s_inside = false;
    // The first frame holds the render thread until the second frame and the quit are both queued.
    ASSERT_TRUE(EngineFrame([](qzRenderContext& c) {
        c.WriteCallback(
            [](void*) {
                s_inside = true;
                s_hold.Wait();
            },
            nullptr);
        Clear(c, 0xFF0000FFu);
    }));
    ASSERT_TRUE(WaitFor([] { return s_inside.load(); }));
    ASSERT_TRUE(EngineFrame([](qzRenderContext& c) { Clear(c, 0xFF00FF00u); }));
    std::thread stopper([this] { m_thread->Stop(); });
    ASSERT_TRUE(WaitFor([this] { return m_thread->Queue().Count() == 2; }));
    s_hold.Release(1);
    stopper.join();
    EXPECT_FALSE(m_thread->IsRunning());
    EXPECT_EQ(qzRenderDevice::Instance(), nullptr);
    EXPECT_FALSE(qzRenderThread::IsReady());

    const std::vector<std::string> calls = m_fake->Calls();
    auto last = [&](const std::string& prefix) {
        for (size_t i = calls.size(); i-- > 0;)
            if (calls[i].rfind(prefix, 0) == 0) return int(i);
        return -1;
    };
    auto first = [&](const std::string& text) {
        return int(std::find(calls.begin(), calls.end(), text) - calls.begin());
    };
    const int red = first("Clear(0, 0x1, 0xff0000ff, 0, 0)");
    const int green = first("Clear(0, 0x1, 0xff00ff00, 0, 0)");
    const int black = last("Clear(");
    ASSERT_LT(black, int(calls.size()));
    EXPECT_LT(red, green);
    EXPECT_LT(green, black);
    EXPECT_EQ(calls[black], "Clear(0, 0x1, 0xff000000, 0, 0)");
    EXPECT_EQ(calls[black - 1], "SetRenderTarget(0, backbuffer)");
    EXPECT_GT(last("PresentEx("), black);
    EXPECT_EQ(m_fake->CountCalls("PresentEx"), 3u);
    EXPECT_EQ(last("Draw"), -1);

    // One release of the frame semaphore per executed frame, the black one included.
    qzGpuWorker::Stop();
    EXPECT_EQ(m_frames.Count(), 3);
}

TEST_F(RenderThreadTest, BecomesReadyOnceTheDeviceExists) {
    EXPECT_TRUE(WaitFor([] { return qzRenderThread::IsReady(); }));
    EXPECT_TRUE(m_thread->IsRunning());
    EXPECT_EQ(qzRenderThread::Instance(), m_thread.get());
    ASSERT_TRUE(EngineFrame([](qzRenderContext&) {}));
    ASSERT_TRUE(EngineFrame([](qzRenderContext&) {}));
    ASSERT_TRUE(m_frames.Wait(10000));
    ASSERT_TRUE(m_frames.Wait(10000));
    m_thread->Stop();
    EXPECT_FALSE(qzRenderThread::IsReady());
    EXPECT_FALSE(m_thread->IsRunning());
}

TEST(qzRenderThread, AFailedDeviceIsReportedAndNeverUsed) {
    LogCapture log;
    FakeControl control;
    control.createExResult = Result::kNotAvailable;
    control.createResult = Result::kNotAvailable;
    InstallFakeDrivers(&control);
    qzRenderThread::Configure(render_test::Config480p());
    {
        qzRenderThread thread;
        ASSERT_TRUE(thread.Start());
        ReleaseRenderGo();
        WaitRenderDone();
        EXPECT_TRUE(RenderDeviceFailed());
        EXPECT_EQ(qzRenderDevice::Instance(), nullptr);
        EXPECT_TRUE(WaitFor([&] { return !thread.IsRunning(); }));
        EXPECT_FALSE(qzRenderThread::IsReady());
        EXPECT_TRUE(log.Contains("the render device could not be created"));
        // A frame posted anyway is dropped when the thread is stopped.
        EXPECT_TRUE(qzRenderList::SubmitFrame());
        thread.Stop();
        EXPECT_EQ(thread.Queue().Count(), 0u);
    }
    InstallFakeDrivers(nullptr);
}

TEST(qzRenderThread, StoppingBeforeTheBootLetItGoDoesNotHang) {
    FakeControl control;
    InstallFakeDrivers(&control);
    {
        qzRenderThread thread;
        ASSERT_TRUE(thread.Start());
        thread.Stop();
        EXPECT_FALSE(thread.IsRunning());
        EXPECT_TRUE(RenderDeviceFailed());
        EXPECT_EQ(control.lastDevice, nullptr);
    }
    InstallFakeDrivers(nullptr);
}

} // namespace render_thread_test
