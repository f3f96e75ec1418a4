/*
 * Exercises qzRenderDevice and the vertex format tables against fake drivers that log calls as
 * text, so most expectations are strings and call counts. InstallFakeDrivers hooks up a
 * FakeControl, which steers what creation returns and remembers the last device made; it has to be
 * in place before Create and is taken out again with nullptr. FakeRenderDevice bundles a ready
 * device with its fake for tests that do not examine creation themselves. The clock, the sleep
 * function and the GPU worker queue are shared by the whole process, so the tests that touch them
 * put them back.
 */
#include "engine/render/qzRenderDevice.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "engine/render/qzGpuWorker.h"
#include "engine/render/qzVertexFormats.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace sys::gpu;
using render_test::FakeRenderDevice;

// The device-creation line the fake driver logged.
std::string CreateLine(const FakeControl& control) {
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test.
    // The first match is returned; a second creation would not show here.
    for (const std::string& line : control.driverCalls)
        if (line.rfind("CreateDevice(", 0) == 0) return line;
    // An empty result lets the caller's comparison fail with a readable message when no device
    // creation was logged.
    return "";
}

struct SizeCase {
    const char* name;
    qzRenderConfig config;
    // Kept apart from config because it is a member of the device, not of the configuration, and
    // is set before Create.
    uint32_t frameRateMode;
    const char* expected;
};
// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

// A width and height of 0 stand for no start-up window size, so only the words can then decide the
// back-buffer size.
qzRenderConfig Words(bool p480, bool p720, bool v, uint32_t width = 0, uint32_t height = 0) {
    qzRenderConfig config;
    config.word480p = p480;
    config.word720p = p720;
    config.wordV = v;
    config.windowWidth = width;
    config.windowHeight = height;
    return config;
}

// The rows fix the precedence: word480p beats word720p, and either word beats the window size, so
// 800 x 600 with word720p still gives 1280 x 720. The fourth logged argument is 0x0 only when
// wordV is set and the mode is 1 or 2; mode 3, or no wordV, gives 0x80000000.
const SizeCase kSizeCases[] = {
    {"Word480p", Words(true, false, false), 1, "CreateDevice(ex, 640, 480, 0x80000000, 0x44)"},
    {"Word720p", Words(false, true, false), 1, "CreateDevice(ex, 1280, 720, 0x80000000, 0x44)"},
    {"BothWordsGive480p", Words(true, true, false), 1, "CreateDevice(ex, 640, 480, 0x80000000, 0x44)"},
    {"WindowSizeFromStartUp", Words(false, false, false, 800, 600), 1,
     "CreateDevice(ex, 800, 600, 0x80000000, 0x44)"},
    {"WordsOverrideTheWindowSize", Words(false, true, false, 800, 600), 1,
     "CreateDevice(ex, 1280, 720, 0x80000000, 0x44)"},
    {"WordVSynchronisesAt60", Words(true, false, true), 1, "CreateDevice(ex, 640, 480, 0x0, 0x44)"},
    {"WordVSynchronisesAt30", Words(true, false, true), 2, "CreateDevice(ex, 640, 480, 0x0, 0x44)"},
    {"WordVDoesNotSynchroniseAt50", Words(true, false, true), 3,
     "CreateDevice(ex, 640, 480, 0x80000000, 0x44)"},
};

class DeviceSizeTest : public ::testing::TestWithParam<SizeCase> {};

// Runs one table row through Create and compares the whole logged line. The size must also agree
// in the three places that hold it: back buffer, window and present parameters.
TEST_P(DeviceSizeTest, BackBufferAndWindowSizeFollowTheWords) {
    FakeControl control;
    InstallFakeDrivers(&control);
    qzRenderDevice device;
    // The mode has to be set before Create, since it helps choose the fourth argument of the
    // creation call.
    device.frameRateMode = GetParam().frameRateMode;
    ASSERT_TRUE(device.Create(GetParam().config));
    EXPECT_EQ(CreateLine(control), GetParam().expected);
    EXPECT_EQ(device.backBufferWidth, device.windowWidth);
    EXPECT_EQ(device.backBufferHeight, device.windowHeight);
    EXPECT_EQ(device.PresentParams().backBufferWidth, device.backBufferWidth);
    device.Release();
    // Detaches the fake before control, a local that the drivers point to, goes out of scope.
    InstallFakeDrivers(nullptr);
}

// GoogleTest allows only letters, digits and underscores in these names, and they must be unique,
// so row names are written as single words.
INSTANTIATE_TEST_SUITE_P(Sizes, DeviceSizeTest, ::testing::ValuesIn(kSizeCases),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

TEST(qzRenderDevice, WithoutWordsOrWindowSizeTheBackBufferIsTheClientArea) {
    // The last argument 0 keeps a driver already chosen in the environment. This must come before
    // SDL_InitSubSystem, which reads the variable when it picks the video driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("qzEngine", 0, 0, 320, 200, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    FakeControl control;
    InstallFakeDrivers(&control);
    qzRenderConfig config;
    config.window = window;
    {
        qzRenderDevice device;
        ASSERT_TRUE(device.Create(config));
        EXPECT_EQ(CreateLine(control), "CreateDevice(ex, 320, 200, 0x80000000, 0x44)");
        device.Release();
    }
    // Releasing the device closes the engine window the way the user would.
    SDL_Event event;
    // The loop drains the whole queue and remembers a quit seen anywhere in it, so window events
    // ahead of it do not matter and nothing is left for later tests.
    bool quit = false;
    while (SDL_PollEvent(&event)) quit = quit || event.type == SDL_QUIT;
    EXPECT_TRUE(quit);
    InstallFakeDrivers(nullptr);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(qzRenderDevice, NoSizeAndNoWindowFailsWithALogLine) {
    LogCapture log;
    FakeControl control;
    InstallFakeDrivers(&control);
    qzRenderDevice device;
    // A default configuration gives Create nothing to derive a size from: no word, no window size
    // and no window.
    EXPECT_FALSE(device.Create(qzRenderConfig{}));
    EXPECT_EQ(device.Device(), nullptr);
    EXPECT_TRUE(log.Contains("no back-buffer size"));
    InstallFakeDrivers(nullptr);
}

TEST(qzRenderDevice, CreationSetsUpTheDevice) {
    FakeControl control;
    InstallFakeDrivers(&control);
    qzRenderDevice device;
    // Starts from a value other than 0.5, so the check further down proves that Create writes it.
    device.brightness = 0.0f;
    ASSERT_TRUE(device.Create(render_test::Config480p()));
    FakeDevice* fake = control.lastDevice;
    ASSERT_EQ(device.Device(), fake);
    EXPECT_TRUE(device.IsExtended());
    const std::vector<std::string> calls = fake->Calls();
    ASSERT_GE(calls.size(), 2u);
    // Only the prefix is compared because the name after the arrow is given out by the fake.
    // MadeBy extracts that name, and the next line shows that the same surface is then bound.
    EXPECT_EQ(calls[0].rfind("CreateDepthStencilSurface(640, 480, 75, 0) -> ", 0), 0u);
    EXPECT_EQ(calls[1], "SetDepthStencilSurface(" + render_test::MadeBy(calls[0]) + ")");
    EXPECT_EQ(fake->CountCalls("CreateVertexDeclaration"), size_t(qzVertexFormats::kCount));
    EXPECT_EQ(fake->CountCalls("CreateQuery"), 1u);
    const uint32_t linear = uint32_t(TextureFilter::kLinear), point = uint32_t(TextureFilter::kPoint);
    // Samplers 0 and 15 are sampled from one group, which filters linearly and wraps; the loop
    // after it checks the vertex samplers, which use point filtering without mip levels and clamp.
    for (uint32_t s : {0u, 15u}) {
        EXPECT_EQ(fake->SamplerStateValue(s, SamplerState::kMinFilter), linear);
        EXPECT_EQ(fake->SamplerStateValue(s, SamplerState::kMagFilter), linear);
        EXPECT_EQ(fake->SamplerStateValue(s, SamplerState::kMipFilter), linear);
        EXPECT_EQ(fake->SamplerStateValue(s, SamplerState::kAddressU), address::kWrap);
        EXPECT_EQ(fake->SamplerStateValue(s, SamplerState::kAddressV), address::kWrap);
    }
    for (uint32_t s : {kVertexSampler0, kVertexSampler0 + 3}) {
        EXPECT_EQ(fake->SamplerStateValue(s, SamplerState::kMinFilter), point);
        EXPECT_EQ(fake->SamplerStateValue(s, SamplerState::kMagFilter), point);
        EXPECT_EQ(fake->SamplerStateValue(s, SamplerState::kMipFilter), uint32_t(TextureFilter::kNone));
        EXPECT_EQ(fake->SamplerStateValue(s, SamplerState::kAddressU), address::kClamp);
    }
    EXPECT_EQ(fake->RenderStateValue(RenderState::kSeparateAlphaBlendEnable), 1u);
    // An exact count: another render state set during creation fails here and needs this number
    // changed.
    EXPECT_EQ(fake->CountCalls("SetRenderState"), 2u);
    EXPECT_EQ(device.brightness, 0.5f);
    // The two frame indices start one apart, 1 for rendering and 0 for updating.
    EXPECT_EQ(device.renderFrameIndex, 1u);
    EXPECT_EQ(device.updateFrameIndex, 0u);
    EXPECT_EQ(device.boundTargets[0], -1);
    device.Release();
    InstallFakeDrivers(nullptr);
}

TEST(qzRenderDevice, ReleaseLetsGoOfEverythingItMade) {
    FakeRenderDevice rd;
    ASSERT_TRUE(rd.created);
    FakeDevice* fake = rd.fake;
    // The extra reference keeps the fake and its log readable after the device drops its own; the
    // Release at the end of the test balances it.
    fake->AddRef(); // to look at it afterwards
    // Two different format pairs, so two pair declarations exist by the time of the release and
    // count towards the 37 destroyed objects: 34 + 2 + 1.
    rd.device.SetPairDeclaration(5, 18);
    rd.device.SetPairDeclaration(0, 18);
    rd.device.BeginFrame();
    rd.device.Release();
    EXPECT_EQ(rd.device.Device(), nullptr);
    const std::vector<std::string> calls = fake->Calls();
    // Together with the next check this means that texture stage 0 alone is unbound.
    EXPECT_EQ(fake->CountCalls("SetTexture"), 1u);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetTexture(0, null)"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetVertexDeclaration(null)"), calls.end());
    // 34 format and 2 pair declarations and the query; the depth-stencil surface stays bound to the
    // device until the device itself goes.
    EXPECT_EQ(fake->CountCalls("Destroyed"), 37u);
    EXPECT_EQ(fake->LiveObjects(), 2u);
    fake->Release();
}

TEST(qzRenderDevice, MissingExtendedDriverFallsBackToThePlainOne) {
    FakeControl control;
    control.extendedAvailable = false;
    InstallFakeDrivers(&control);
    qzRenderDevice device;
    ASSERT_TRUE(device.Create(render_test::Config480p()));
    EXPECT_FALSE(device.IsExtended());
    // The whole log is compared, so the order counts: the extended driver is tried first, and no
    // device creation is attempted between the two drivers.
    EXPECT_EQ(control.driverCalls,
              (std::vector<std::string>{"CreateDriverEx()", "CreateDriver()",
                                        "CreateDevice(plain, 640, 480, 0x80000000, 0x44)"}));
    device.frameRateMode = 0;
    // Empties the log of the creation calls, so that what remains is the work of Present alone. A
    // plain device gets Present, where an extended one gets PresentEx.
    control.lastDevice->TakeCalls();
    device.Present();
    EXPECT_EQ(control.lastDevice->Calls(), std::vector<std::string>{"Present(null)"});
    device.Release();
    InstallFakeDrivers(nullptr);
}

TEST(qzRenderDevice, RefusedExtendedDeviceFallsBackToThePlainOne) {
    LogCapture log;
    FakeControl control;
    // Here the extended driver exists but refuses the device, a later point of failure than in the
    // previous test; the fallback must start from there too.
    control.createExResult = Result::kNotAvailable;
    InstallFakeDrivers(&control);
    qzRenderDevice device;
    ASSERT_TRUE(device.Create(render_test::Config480p()));
    EXPECT_FALSE(device.IsExtended());
    EXPECT_EQ(control.driverCalls.back(), "CreateDevice(plain, 640, 480, 0x80000000, 0x44)");
    EXPECT_TRUE(log.Contains("trying the plain one"));
    device.Release();
    InstallFakeDrivers(nullptr);
}

TEST(qzRenderDevice, NoDeviceAtAllFailsWithALogLine) {
    LogCapture log;
    FakeControl control;
    // Both routes are refused, so Create runs out of fallbacks and must leave a null device
    // behind.
    control.createExResult = Result::kNotAvailable;
    control.createResult = Result::kOutOfMemory;
    InstallFakeDrivers(&control);
    qzRenderDevice device;
    EXPECT_FALSE(device.Create(render_test::Config480p()));
    EXPECT_EQ(device.Device(), nullptr);
    EXPECT_EQ(control.lastDevice, nullptr);
    EXPECT_TRUE(log.Contains("could not be created"));
    // Nothing of the frame touches a device that is not there.
    device.BeginFrame();
    device.frameRateMode = 0;
    device.Present();
    InstallFakeDrivers(nullptr);
}

TEST(qzRenderDevice, EndFramePollsTheFenceUntilDoneAndReportsTheGpuTime) {
    // Static, because a lambda without captures, which converts to a plain function pointer, can
    // still read it.
    static int64_t s_now;
    s_now = 1000 + 250000;
    // One million ticks a second: from the start at 1000 to now at 251000 are 250000 ticks, hence
    // the 0.25 expected below.
    sys::SetClockForTest([] { return s_now; }, 1000000);
    FakeRenderDevice rd;
    ASSERT_TRUE(rd.created);
    // Three polls answer not ready and the fourth answers done. With EndScene and Issue that makes
    // six calls, the polls being entries 2 to 5.
    rd.fake->SetQueryPolls(3);
    rd.device.BeginFrame();
    rd.Take();
    // The queue outlives single tests, so the check compares against the count before EndFrame and
    // not against zero.
    const uint32_t queued = qzGpuWorker::Queue().Count();
    EXPECT_FLOAT_EQ(rd.device.EndFrame(1000), 0.25f);
    const std::vector<std::string> calls = rd.Take();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0], "EndScene()");
    EXPECT_EQ(calls[1].rfind("Issue(", 0), 0u);
    for (size_t i = 2; i < 6; ++i) EXPECT_EQ(calls[i].rfind("GetData(", 0), 0u);
    // The GPU worker hears of the finished frame.
    EXPECT_EQ(qzGpuWorker::Queue().Count(), queued + 1);
    // No worker runs to take the message, so the test removes and deletes it.
    delete qzGpuWorker::Queue().TryPop();
    sys::SetClockForTest(nullptr, 0);
}

TEST(qzRenderDevice, AFailingFenceEndsTheWaitWithALogLine) {
    LogCapture log;
    FakeRenderDevice rd;
    ASSERT_TRUE(rd.created);
    // With a fence that never signals, the failing GetData is the one way out of the wait; without
    // that exit EndFrame would poll forever.
    rd.fake->SetQueryPolls(-1); // never signalled
    rd.fake->FailCall("GetData", Result::kDeviceLost);
    rd.device.BeginFrame();
    rd.device.EndFrame(sys::QueryPerformanceCounter());
    EXPECT_EQ(rd.fake->CountCalls("GetData"), 1u);
    EXPECT_TRUE(log.Contains("fence failed"));
    delete qzGpuWorker::Queue().TryPop();
}

// ---- pacing ------------------------------------------------------------------------------------------

int64_t g_now;
// The requested sleeps in order, zeros included.
std::vector<uint32_t> g_sleeps;

// A sleep of n ms moves the clock n ms on; a 0 ms sleep moves it by a tenth of a millisecond.
void FakeSleep(uint32_t milliseconds) {
    g_sleeps.push_back(milliseconds);
    // A zero sleep has to move the clock as well, or a loop waiting for the last part of a
    // millisecond would never end.
    g_now += milliseconds ? int64_t(milliseconds) * 1000 : 100;
}

// m_rd is built before SetUp and destroyed after TearDown, so the device is created and destroyed
// outside the fake clock and sleep; only the test body runs under them.
class PacingTest : public ::testing::Test {
protected:
    // The clock and the sleep list are globals and keep their values between tests, so they are
    // reset here.
    void SetUp() override {
        g_now = 0;
        g_sleeps.clear();
        sys::SetClockForTest([] { return g_now; }, 1000000); // 1000 ticks per millisecond
        qzRenderDevice::SetSleepForTest(FakeSleep);
        ASSERT_TRUE(m_rd.created);
    }
    void TearDown() override {
        qzRenderDevice::SetSleepForTest(nullptr);
        sys::SetClockForTest(nullptr, 0);
    }
    FakeRenderDevice m_rd;
};

TEST_F(PacingTest, FirstPresentDoesNotWaitAndLaterOnesSleepTowardTheInterval) {
    m_rd.device.Present();
    EXPECT_TRUE(g_sleeps.empty());
    // A 5 ms frame at 60 per second: 11 whole milliseconds, then short sleeps while under one remains,
    // until 1/60 s (16666 ticks) has passed since the last present.
    g_now += 5000;
    m_rd.device.Present();
    // At 5000 ticks 11666 remain, which gives one sleep of 11 ms and brings the clock to 16000.
    // Seven zero sleeps of 100 ticks then pass 16666 and stop at 16700.
    EXPECT_EQ(g_sleeps, (std::vector<uint32_t>{11, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(g_now, 16700);
    // A frame longer than the interval presents at once.
    g_sleeps.clear();
    g_now += 20000;
    m_rd.device.Present();
    EXPECT_TRUE(g_sleeps.empty());
    EXPECT_EQ(m_rd.fake->CountCalls("PresentEx"), 3u);
}

TEST_F(PacingTest, EachModeHasItsInterval) {
    struct Case {
        uint32_t mode;
        std::vector<uint32_t> firstSleeps; // after a 5 ms frame
    };
    // Less the 5 ms frame, 1/60 s leaves 11.67 ms, 1/30 s leaves 28.33 ms and 1/50 s leaves 15 ms,
    // of which the whole part is slept. Modes 0 and 4 sleep no whole milliseconds.
    const Case cases[] = {{1, {11}}, {2, {28}}, {3, {15}}, {0, {}}, {4, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // A new device for each mode, so its first Present has no earlier one to wait for and sets
        // the starting point.
        FakeRenderDevice rd;
        rd.device.frameRateMode = c.mode;
        g_sleeps.clear();
        rd.device.Present();
        g_now += 5000;
        rd.device.Present();
        std::vector<uint32_t> whole;
        for (uint32_t ms : g_sleeps)
            if (ms) whole.push_back(ms);
        EXPECT_EQ(whole, c.firstSleeps);
    }
}

// ---- vertex formats ----------------------------------------------------------------------------------

TEST(qzVertexFormats, ElementsFollowEachOtherAndSumToTheStride) {
    // Indexed by format number. A changed vertex layout must be changed here too.
    const uint32_t kStrides[qzVertexFormats::kCount] = {12, 12, 16, 8,  24, 20, 28, 12, 24, 24, 28, 40,
                                                        44, 16, 28, 28, 52, 24, 84, 36, 32, 48, 36, 52,
                                                        28, 44, 32, 48, 20, 40, 4,  8,  16, 4};
    for (uint32_t format = 0; format < qzVertexFormats::kCount; ++format) {
        SCOPED_TRACE(format);
        uint32_t count = 0;
        const VertexElement* elements = qzVertexFormats::Elements(format, &count);
        ASSERT_NE(elements, nullptr);
        uint32_t offset = 0;
        for (uint32_t i = 0; i < count; ++i) {
            // Each element starts where the one before it ended, so a gap or an overlap in a table
            // shows up at once.
            EXPECT_EQ(elements[i].offset, offset);
            EXPECT_EQ(elements[i].stream, 0u);
            offset += DeclTypeSize(elements[i].type);
        }
        EXPECT_EQ(qzVertexFormats::Stride(format), kStrides[format]);
    }
    // 34 is one past the last format; the count pointer may be null here.
    EXPECT_EQ(qzVertexFormats::Elements(34, nullptr), nullptr);
}

TEST(qzVertexFormats, PairPutsTheInstanceElementsInStreamOne) {
    // Room for the longest two formats plus the end marker.
    VertexElement list[2 * qzVertexFormats::kMaxElements + 1];
    ASSERT_TRUE(qzVertexFormats::BuildPair(5, 13, list));
    // Formats 5 and 13 have two elements each. The second format's offsets start again at 0
    // because stream 1 is a buffer of its own, and the entry with stream 0xFF closes the list.
    const uint16_t streams[] = {0, 0, 1, 1, 0xFF};
    const uint16_t offsets[] = {0, 12, 0, 12, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list[i].stream, streams[i]);
        EXPECT_EQ(list[i].offset, offsets[i]);
    }
    EXPECT_FALSE(qzVertexFormats::BuildPair(5, 40, list));
}

} // namespace
