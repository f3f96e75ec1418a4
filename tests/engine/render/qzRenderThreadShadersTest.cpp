// The render thread's shader loading at start-up: without a shader pak it never reports ready and ends
// with a clear message, but not before a booting engine has let go of the device; a stop while it waits
// for the pak ends the wait.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/qzMessageQueue.h"
#include "engine/core/qzServices.h"
#include "engine/render/qzGpuWorker.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzRenderThread.h"
#include "engine/render/qzShaderTable.h"
#include "engine/resource/qzResourceManager.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/UnansweredReads.h"

namespace {

using namespace sys::gpu;

bool WaitFor(const std::function<bool()>& pred) {
    for (int i = 0; i < 10000; ++i) {
        if (pred()) return true;
        sys::Sleep(1);
    }
    return pred();
}

class RenderThreadShaders : public ::testing::Test {
protected:
    void SetUp() override {
        InstallFakeDrivers(&control);
        qzRenderThread::Configure(render_test::Config480p());
    }
    void TearDown() override {
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, resources);
        InstallFakeDrivers(nullptr);
    }
    FakeControl control;
    qzResourceManager* resources = nullptr;
};

TEST_F(RenderThreadShaders, WithoutTheShaderPakTheThreadEndsWithAClearMessageAndIsNeverReady) {
    LogCapture log;
    qzResourceManager noFiles; // no reader: the pak is missing at once
    resources = &noFiles;
    qzServices::Set(qzServices::kSlot_ResourceManager, resources);
    qzRenderThread thread;
    ASSERT_TRUE(thread.Start());
    ReleaseRenderGo();
    WaitRenderDone();
    EXPECT_FALSE(RenderDeviceFailed());
    EXPECT_TRUE(WaitFor([&] { return !thread.IsRunning(); }));
    EXPECT_FALSE(qzRenderThread::IsReady());
    EXPECT_FALSE(qzShaderTable::IsLoaded());
    EXPECT_TRUE(
        log.Contains("the shader pak _qzshadersdx9.pak could not be loaded; the engine cannot start"));
    EXPECT_EQ(qzRenderDevice::Instance(), nullptr);
    thread.Stop();
}

TEST_F(RenderThreadShaders, AFailedLoadKeepsTheDeviceAndRunsFramesUntilTheBootLetsGo) {
    LogCapture log;
    qzResourceManager noFiles;
    resources = &noFiles;
    qzServices::Set(qzServices::kSlot_ResourceManager, resources);
    qzRenderThread thread;
    HoldRenderDevice(true);
    ASSERT_TRUE(thread.Start());
    ReleaseRenderGo();
    WaitRenderDone();
    ASSERT_TRUE(WaitFor([] { return RenderShadersFailed(); }));
    FakeDevice* fake = control.lastDevice;
    ASSERT_NE(fake, nullptr);
    // The boot goes on with the device it was handed: it must stay, and the boot's frames must run.
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_NE(qzRenderDevice::Instance(), nullptr);
    EXPECT_FALSE(qzRenderThread::IsReady());
    const size_t presents = fake->CountCalls("PresentEx");
    ASSERT_TRUE(qzRenderList::SubmitFrame());
    EXPECT_TRUE(WaitFor([&] { return fake->CountCalls("PresentEx") == presents + 1; }));
    EXPECT_TRUE(thread.IsRunning());

    HoldRenderDevice(false);
    EXPECT_TRUE(WaitFor([&] { return !thread.IsRunning(); }));
    EXPECT_EQ(qzRenderDevice::Instance(), nullptr);
    EXPECT_EQ(control.lastDevice, nullptr);
    thread.Stop();
    qzGpuWorker::Start(); // drops the frame-done messages nobody served
    qzGpuWorker::Stop();
}

TEST_F(RenderThreadShaders, StoppingAThreadThatServesAHeldDeviceEndsIt) {
    qzResourceManager noFiles;
    resources = &noFiles;
    qzServices::Set(qzServices::kSlot_ResourceManager, resources);
    {
        LogCapture log;
        qzRenderThread thread;
        HoldRenderDevice(true);
        ASSERT_TRUE(thread.Start());
        ReleaseRenderGo();
        WaitRenderDone();
        ASSERT_TRUE(WaitFor([] { return RenderShadersFailed(); }));
        thread.Stop();
        EXPECT_FALSE(thread.IsRunning());
        EXPECT_EQ(qzRenderDevice::Instance(), nullptr);
        HoldRenderDevice(false);
    }
}

TEST_F(RenderThreadShaders, StoppingWhileThePakIsStillBeingReadDoesNotHang) {
    LogCapture log;
    qzMessageQueue unread; // the pak's read request is never served
    qzResourceManager stalled(&unread);
    resources = &stalled;
    qzServices::Set(qzServices::kSlot_ResourceManager, resources);
    {
        qzRenderThread thread;
        ASSERT_TRUE(thread.Start());
        ReleaseRenderGo();
        WaitRenderDone();
        ASSERT_TRUE(WaitFor([&] { return unread.Count() == 1; }));
        thread.Stop();
        EXPECT_FALSE(thread.IsRunning());
        EXPECT_FALSE(qzRenderThread::IsReady());
        EXPECT_TRUE(log.Contains("stopped while waiting for _qzshadersdx9.pak"));
    }
    EndUnansweredReads(unread, stalled);
}

} // namespace
