#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/qzThread.h"
#include "tests/support/ThreadState.h"

namespace {

struct Probe {
    std::atomic<uint32_t> seenId{0};
    std::atomic<bool> ended{false};
    void* argument = nullptr;
    sys::Event release{true, false};
};

void ProbeProc(void* arg) {
    auto* probe = static_cast<Probe*>(arg);
    probe->argument = arg;
    probe->seenId = sys::CurrentThreadId();
    probe->release.Wait();
    // Lingers so that a join that did not wait for the end would find ended still false.
    sys::Sleep(20);
    probe->ended = true;
}

const qzThreadStartRecord* g_record = nullptr;
uint32_t g_idSeenByProcedure = 0;
void* g_argumentSeen = nullptr;

void SeeRecordProc(void* arg) {
    g_argumentSeen = arg;
    g_idSeenByProcedure = g_record->threadId;
}

void NothingProc(void*) {}

} // namespace

// The starter waits for the new thread asleep: one that spun would hold a processor the new thread may
// need, and is never seen asleep. The test plays the new thread itself, after it has seen the starter
// sleep, and the starter then returns the id the trampoline published.
TEST(qzThread, TheStarterSleepsUntilTheNewThreadHasStarted) {
    qzThreadStartRecord record{NothingProc, nullptr, 0};
    std::atomic<uint32_t> starterId{0}, returned{0};
    std::atomic<bool> back{false};
    std::thread starter([&] {
        starterId = sys::CurrentThreadId();
        returned = qzWaitForThreadStart(record);
        back = true;
    });
    EXPECT_TRUE(thread_state::SeenAsleep(starterId)) << "the starter never slept while it waited";
    EXPECT_FALSE(back.load()) << "the starter returned before the thread started";
    EXPECT_EQ(ThreadTrampoline(&record), 0u);
    starter.join();
    EXPECT_EQ(returned.load(), sys::CurrentThreadId());
}

TEST(qzThread, TrampolinePublishesTheIdBeforeRunningTheProcedure) {
    int token = 0;
    qzThreadStartRecord record{SeeRecordProc, &token, 0};
    g_record = &record;
    EXPECT_EQ(ThreadTrampoline(&record), 0u);
    EXPECT_EQ(g_idSeenByProcedure, sys::CurrentThreadId());
    EXPECT_EQ(g_argumentSeen, &token);
}

TEST(qzThread, StartedThreadRunsWithItsIdAndJoinWaitsForItsEnd) {
    Probe probe;
    uint32_t id = 0;
    sys::Thread* thread = qzStartThread(ProbeProc, &probe, 0x8000, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, sys::CurrentThreadId());
    probe.release.Set();
    JoinThread(thread);
    EXPECT_TRUE(probe.ended.load());
    EXPECT_EQ(probe.seenId.load(), id);
    EXPECT_EQ(probe.argument, &probe);
}
