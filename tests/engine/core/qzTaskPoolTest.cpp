/*
 * Runs qzTaskPool through its limits: thread count, a ring of sixteen entries, and posting before
 * Start and after Stop. Work goes in through Post, as a reference-counted qzTask or as a function
 * with a pointer, and runs on the pool's threads. The tasks write to a Journal under its mutex,
 * and its count of destroyed tasks shows whether the pool dropped its references. Each Journal is
 * declared before its pool, so it outlives the tasks the pool still holds.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "engine/core/qzTaskPool.h"
#include "tests/support/LogCapture.h"

namespace {

// Occupies a pool thread until the gate opens.
class GateTask : public qzTask {
public:
    GateTask(sys::Semaphore& started, sys::Event& gate) : m_started(started), m_gate(gate) {}
    void Run() override {
        // Tells the test that a pool thread has taken this task out of the ring. Only then does
        // the thread block on the gate.
        m_started.Release(1);
        m_gate.Wait();
    }

private:
    sys::Semaphore& m_started;
    sys::Event& m_gate;
};

struct Journal {
    std::mutex mutex;
    std::vector<int> order;
    int destroyed = 0;
};

class RecordTask : public qzTask {
public:
    RecordTask(Journal& journal, int index) : m_journal(journal), m_index(index) {}
    // The last reference may be dropped on a pool thread or on the test's thread, so the count
    // needs the lock too.
    ~RecordTask() override {
        std::lock_guard<std::mutex> lock(m_journal.mutex);
        ++m_journal.destroyed;
    }
    void Run() override {
        std::lock_guard<std::mutex> lock(m_journal.mutex);
        m_journal.order.push_back(m_index);
    }

private:
    Journal& m_journal;
    int m_index;
};

void CountCall(void* counter) {
    static_cast<std::atomic<int>*>(counter)->fetch_add(1);
}

} // namespace

TEST(qzTaskPool, ThreadCountIsCappedAtTwelve) {
    const struct { uint32_t requested, expected; } cases[] = {{1, 1}, {4, 4}, {12, 12}, {40, 12}};
    for (const auto& c : cases) {
        qzTaskPool pool(c.requested);
        EXPECT_EQ(pool.ThreadCount(), c.expected);
        ASSERT_TRUE(pool.Start());
        EXPECT_TRUE(pool.IsStarted());
        pool.Stop();
        EXPECT_FALSE(pool.IsStarted());
    }
}

TEST(qzTaskPool, FullRingTakesSixteenEntriesRunsThemInOrderAndRefusesTheSeventeenth) {
    LogCapture log;
    Journal journal;
    sys::Semaphore started(0, 10);
    sys::Event gate(true, false);
    qzTaskPool pool(1);
    ASSERT_TRUE(pool.Start());
    ASSERT_TRUE(pool.Post(new GateTask(started, gate)));
    started.Wait(); // the only thread is busy and the ring is empty

    std::vector<RecordTask*> tasks;
    for (int i = 0; i < 16; ++i) {
        auto* task = new RecordTask(journal, i);
        // The pool drops its reference after the run, so without this second one the task could be
        // gone before WaitDone.
        task->AddRef(); // kept to wait on
        tasks.push_back(task);
        EXPECT_TRUE(pool.Post(task)) << i;
    }
    auto* extra = new RecordTask(journal, 16);
    extra->AddRef();
    // The only thread sits in the gate and has taken nothing since, so the sixteen entries still
    // fill the ring.
    EXPECT_FALSE(pool.Post(extra));
    EXPECT_TRUE(log.Contains("qzTaskPool::Post(ERROR)"));
    EXPECT_FALSE(extra->IsDone());
    // Creation and AddRef made two references. The refused Post dropped one and this drops the
    // other, which destroys the task.
    extra->Release();
    EXPECT_EQ(journal.destroyed, 1); // the refused task lost both references

    gate.Set();
    for (RecordTask* task : tasks) {
        EXPECT_TRUE(task->WaitDone());
        EXPECT_TRUE(task->IsDone());
        task->Release();
    }
    std::vector<int> expected;
    for (int i = 0; i < 16; ++i) expected.push_back(i);
    // With a single thread, the order of the runs is the order of the posts: 0 to 15.
    EXPECT_EQ(journal.order, expected);

    // The drained ring takes entries again.
    std::atomic<int> calls{0};
    EXPECT_TRUE(pool.Post(CountCall, &calls));
    pool.Stop();
    EXPECT_EQ(calls.load(), 1);
    // Sixteen tasks that ran and the one refused make 17.
    EXPECT_EQ(journal.destroyed, 17);
}

TEST(qzTaskPool, EntriesPostedBeforeStartAndBeforeStopAllRun) {
    Journal journal;
    std::atomic<int> calls{0};
    qzTaskPool pool(3);
    // Five calls and five tasks make ten entries, which fit the ring of sixteen while no thread is
    // there to empty it.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(pool.Post(CountCall, &calls));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(pool.Post(new RecordTask(journal, i)));
    ASSERT_TRUE(pool.Start());
    pool.Stop();
    EXPECT_EQ(calls.load(), 5);
    EXPECT_EQ(journal.order.size(), 5u);
    EXPECT_EQ(journal.destroyed, 5); // each task dropped after its run
}

TEST(qzTaskPool, PostAfterStopIsRefusedAndTheTaskReleased) {
    LogCapture log;
    Journal journal;
    qzTaskPool pool(2);
    ASSERT_TRUE(pool.Start());
    pool.Stop();
    // The test keeps no pointer to the task, so Post has to drop the reference even when it
    // refuses.
    EXPECT_FALSE(pool.Post(new RecordTask(journal, 0)));
    std::atomic<int> calls{0};
    EXPECT_FALSE(pool.Post(CountCall, &calls));
    EXPECT_TRUE(log.Contains("qzTaskPool::Post(ERROR)"));
    EXPECT_EQ(journal.destroyed, 1);
    EXPECT_TRUE(journal.order.empty());
    EXPECT_EQ(calls.load(), 0);
}

TEST(qzTaskPool, TasksOfAPoolThatNeverStartedAreReleased) {
    Journal journal;
    {
        // The inner scope ends the pool without Start or Stop, so its destructor has to release
        // the two queued tasks without running them.
        qzTaskPool pool(2);
        ASSERT_TRUE(pool.Post(new RecordTask(journal, 0)));
        ASSERT_TRUE(pool.Post(new RecordTask(journal, 1)));
    }
    EXPECT_TRUE(journal.order.empty());
    EXPECT_EQ(journal.destroyed, 2);
}
