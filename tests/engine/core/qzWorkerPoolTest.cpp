/*
 * Checks how qzWorkerPool hands out jobs, ends its workers and refuses late posts. A job is a
 * record owned by the test: Post takes its address, and its static Proc finds the record again
 * through CurrentJob. The records therefore have to stay in place until Stop returns, which is
 * after the queued jobs have run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

#include "engine/core/qzWorkerPool.h"
#include "tests/support/LogCapture.h"

namespace {

// Proc takes no argument, so CurrentJob is its only way to the record. The hits of a job can be a
// plain int because one worker runs it once, while runs is shared by all workers and has to be
// atomic.
struct CountJob : qzJob {
    std::atomic<int>* runs = nullptr;
    int hits = 0;

    static void Proc() {
        auto* job = static_cast<CountJob*>(qzWorkerPool::CurrentJob());
        ++job->hits;
        job->runs->fetch_add(1);
    }
};

// Every barrier job waits until all of them run at once, so each holds a worker of its own.
struct Barrier {
    std::mutex mutex;
    std::condition_variable cv;
    int arrived = 0;
    int needed = 0;
    std::set<uint32_t> threads;
};

struct BarrierJob : qzJob {
    Barrier* barrier = nullptr;

    static void Proc() {
        Barrier* b = static_cast<BarrierJob*>(qzWorkerPool::CurrentJob())->barrier;
        std::unique_lock<std::mutex> lock(b->mutex);
        b->threads.insert(sys::CurrentThreadId());
        ++b->arrived;
        b->cv.notify_all();
        // The wait gives up the mutex so that the other jobs can arrive. With needed at 3, the
        // first two sleep here and the third wakes them.
        b->cv.wait(lock, [b] { return b->arrived >= b->needed; });
    }
};

} // namespace

TEST(qzWorkerPool, ThreadCountIsClampedToOneThroughTwelve) {
    const struct { uint32_t requested, expected; } cases[] = {{0, 1}, {4, 4}, {12, 12}, {20, 12}};
    for (const auto& c : cases) {
        qzWorkerPool pool(c.requested);
        EXPECT_EQ(pool.ThreadCount(), c.expected);
    }
}

TEST(qzWorkerPool, RunsEveryJobWithItsOwnRecordAsCurrentJob) {
    std::atomic<int> runs{0};
    // Sized once and never grown, because the pool holds pointers to the elements.
    std::vector<CountJob> jobs(500);
    qzWorkerPool pool(4);
    // Half before the start, half while running.
    for (size_t i = 0; i < jobs.size(); ++i) {
        jobs[i].function = CountJob::Proc;
        jobs[i].runs = &runs;
        // At i = 250 the jobs 0 to 249 are already queued, and the rest are posted while the
        // workers run.
        if (i == jobs.size() / 2) {
            ASSERT_TRUE(pool.Start());
        }
        ASSERT_TRUE(pool.Post(&jobs[i]));
    }
    pool.Stop(); // jobs queued before the quit node still run
    EXPECT_EQ(runs.load(), 500);
    for (const CountJob& job : jobs) EXPECT_EQ(job.hits, 1);
    // The test's own thread is not running a job, so it has no current one.
    EXPECT_EQ(qzWorkerPool::CurrentJob(), nullptr);
}

TEST(qzWorkerPool, OneQuitNodeEndsEveryWorker) {
    for (uint32_t workers : {1u, 3u, 12u}) {
        SCOPED_TRACE(workers);
        Barrier barrier;
        // One job per worker: a job cannot leave the barrier before all have arrived, so no worker
        // can take two and the set ends up with one thread id for each.
        barrier.needed = static_cast<int>(workers);
        std::vector<BarrierJob> jobs(workers);
        qzWorkerPool pool(workers);
        ASSERT_TRUE(pool.Start());
        for (BarrierJob& job : jobs) {
            job.function = BarrierJob::Proc;
            job.barrier = &barrier;
            ASSERT_TRUE(pool.Post(&job));
        }
        pool.Stop(); // returns only once every worker has seen the quit node and ended
        EXPECT_EQ(barrier.threads.size(), workers);
    }
}

TEST(qzWorkerPool, PostAfterStopIsRefused) {
    LogCapture log;
    std::atomic<int> runs{0};
    CountJob job;
    job.function = CountJob::Proc;
    job.runs = &runs;
    qzWorkerPool pool(2);
    ASSERT_TRUE(pool.Start());
    pool.Stop();
    EXPECT_FALSE(pool.Post(&job));
    EXPECT_TRUE(log.Contains("qzWorkerPool::Post(ERROR)"));
    EXPECT_EQ(runs.load(), 0);
}
