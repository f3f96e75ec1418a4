/*
 * Checks when the quit screen asks the engine to quit: at once with no profile job pending, as
 * soon as the job queue runs empty, or after five seconds of waiting. The tests set a fake clock
 * and step the queue by hand, so time and job progress vary separately, and count the quit
 * requests in g_quits. The first tests update a screen directly; the last two reach it through the
 * state manager and a state table.
 */
#include <gtest/gtest.h>

#include "engine/app/qzApplication.h"
#include "engine/platform/ProfileJobQueue.h"
#include "engine/state/qzQuitScreen.h"
#include "tests/engine/state/EngineStateTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

int64_t g_now = 0;
int g_quits = 0;

int64_t FakeCounter() {
    return g_now;
}

// A job that never finishes until told to.
class SlowJob : public ProfileJob {
public:
    SlowJob() : ProfileJob(kKind_SaveWrite, nullptr) {}
    void Step() override { result = finish ? kResult_Succeeded : kResult_Running; }
    bool finish = false;
};

class qzQuitScreenTest : public EngineStateTest {
protected:
    static constexpr int64_t kFrequency = 1000; // counter ticks are milliseconds

    void SetUp() override {
        EngineStateTest::SetUp();
        g_now = 0;
        g_quits = 0;
        sys::SetClockForTest(&FakeCounter, kFrequency);
        engine.requestQuit = [] { ++g_quits; };
    }
    void TearDown() override {
        // The queue is static and the five-second test ends with its job unfinished, so it is
        // emptied here before the next test.
        ProfileJobQueue::Clear();
        sys::SetClockForTest(nullptr, 0);
        EngineStateTest::TearDown();
    }
};

TEST_F(qzQuitScreenTest, WithNoProfileJobPendingItQuitsAtOnceAndOnlyOnce) {
    LogCapture log;
    // A start other than zero shows that the entry time is read from the clock when the screen is
    // made.
    g_now = 777;
    qzQuitScreen screen(nullptr);
    EXPECT_EQ(screen.EntryTime(), 777);
    screen.UpdateState();
    EXPECT_EQ(g_quits, 1);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"qzQuitScreen::Quit\n"}));
    screen.UpdateState();
    EXPECT_EQ(g_quits, 1);
}

TEST_F(qzQuitScreenTest, APendingJobIsWaitedForFiveSecondsAtMost) {
    SlowJob job;
    ProfileJobQueue::Push(&job);
    qzQuitScreen screen(nullptr);
    // The screen is entered at 0 and 1000 ticks make a second, so 4999 is the last tick before the
    // limit.
    for (int64_t ms : {0, 1000, 4999}) {
        g_now = ms;
        screen.UpdateState();
        EXPECT_EQ(g_quits, 0) << ms;
    }
    // Stepping leaves the job running, so the quit at 5000 comes from the time limit and not from
    // an emptied queue.
    ProfileJobQueue::Step();
    EXPECT_EQ(ProfileJobQueue::Current(), &job) << "still running";
    g_now = 5000;
    screen.UpdateState();
    EXPECT_EQ(g_quits, 1);
}

TEST_F(qzQuitScreenTest, ItQuitsAsSoonAsThePendingJobsHaveFinished) {
    SlowJob first, second;
    ProfileJobQueue::Push(&first);
    ProfileJobQueue::Push(&second);
    qzQuitScreen screen(nullptr);
    // Both jobs may finish now, yet one Step completes just the first; a second Step empties the
    // queue.
    first.finish = second.finish = true;
    ProfileJobQueue::Step();
    screen.UpdateState();
    EXPECT_EQ(g_quits, 0) << "the second job is still queued";
    ProfileJobQueue::Step();
    EXPECT_FALSE(ProfileJobQueue::HasPending());
    // 10 ms is far below five seconds, so the empty queue is what lets this quit through.
    g_now = 10;
    screen.UpdateState();
    EXPECT_EQ(g_quits, 1);
}

TEST_F(qzQuitScreenTest, NothingHappensOnceShutdownRuns) {
    // No job is pending, so without this flag the first update would quit.
    QuitState().shutdownRunning = 1;
    qzQuitScreen screen(nullptr);
    screen.UpdateState();
    QuitState().shutdownRunning = 0;
    EXPECT_EQ(g_quits, 0);
    EXPECT_FALSE(screen.QuitRequested());
}

TEST_F(qzQuitScreenTest, TheQuitStateKindMakesAQuitScreenThatQuitsThroughTheManager) {
    Load({Entry("Quit", kStateKind_Quit)});
    ASSERT_TRUE(qzStateManager::RequestState(0));
    Settle();
    ASSERT_NE(Live(), nullptr);
    EXPECT_EQ(Live()->GetTypeId(), qzClassId::qzQuitScreen);
    EXPECT_EQ(g_quits, 1);
}

// The demo's table: the game's quits ask for "Quit", a wait state that hands over to the quit screen, which
// waits for the save being written before it quits.
TEST_F(qzQuitScreenTest, TheDemosQuitStateHandsOverToAQuitScreenThatWaitsForTheSave) {
    Load(DemoStateTableEntries());
    const int32_t quit = qzStateManager::FindState(qzApplication::kQuitStateName);
    ASSERT_GE(quit, 0);
    EXPECT_EQ(qzStateManager::GetStateRecord(quit).kind, kStateKind_Wait);
    // The wait state's argument is the table index of the state it hands over to.
    const int32_t screen = int32_t(qzStateManager::GetStateRecord(quit).argument);
    EXPECT_EQ(qzStateManager::GetStateRecord(screen).kind, kStateKind_Quit);

    SlowJob save;
    ProfileJobQueue::Push(&save);
    ASSERT_TRUE(qzStateManager::RequestState(quit));
    Settle();
    ASSERT_NE(Live(), nullptr);
    EXPECT_EQ(Live()->GetTypeId(), qzClassId::qzWaitState);
    // The wait state asks for the quit screen from its second frame on.
    for (int i = 0; i < 50 && (!Live() || Live()->GetTypeId() != qzClassId::qzQuitScreen); ++i)
        qzStateManager::Update();
    Settle();
    ASSERT_NE(Live(), nullptr);
    EXPECT_EQ(Live()->GetTypeId(), qzClassId::qzQuitScreen);
    EXPECT_EQ(qzStateManager::CurrentState(), screen);
    // The fake clock still stands at 0, so the five-second limit cannot end the wait during these
    // updates.
    for (int i = 0; i < 5; ++i) qzStateManager::Update();
    EXPECT_EQ(g_quits, 0) << "the save is still being written";
    save.finish = true;
    ProfileJobQueue::Step();
    EXPECT_FALSE(ProfileJobQueue::HasPending());
    qzStateManager::Update();
    EXPECT_EQ(g_quits, 1);
}

} // namespace
