// Messages passed from one thread to another through qzMessageQueue, against a mutex-guarded
// std::deque with a condition variable doing the same.
#include <pthread.h>
#include <sched.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "bench/qzBench.h"
#include "engine/core/qzMessageQueue.h"

namespace {

constexpr int kMessages = 20000;

// The reference: the same hand-over with the standard library's parts.
class MutexDeque {
public:
    void Push(qzMessage* message) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_items.push_back(message);
        }
        m_cv.notify_one();
    }
    qzMessage* Pop() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return !m_items.empty(); });
        qzMessage* message = m_items.front();
        m_items.pop_front();
        return message;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<qzMessage*> m_items;
};

// Pins the calling thread to one core, giving back the cores it had when it goes.
class PinnedToCore {
public:
    explicit PinnedToCore(int core) {
        m_pinned = pthread_getaffinity_np(pthread_self(), sizeof m_before, &m_before) == 0 && Pin(core);
    }
    ~PinnedToCore() {
        if (m_pinned) pthread_setaffinity_np(pthread_self(), sizeof m_before, &m_before);
    }
    PinnedToCore(const PinnedToCore&) = delete;
    PinnedToCore& operator=(const PinnedToCore&) = delete;

    // The n-th core this process may run on (the first when it has fewer).
    static int Core(int n) {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
        int first = -1;
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (!CPU_ISSET(c, &set)) continue;
            if (first < 0) first = c;
            if (n-- == 0) return c;
        }
        return first < 0 ? 0 : first;
    }

private:
    static bool Pin(int core) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(core, &set);
        return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
    }
    cpu_set_t m_before{};
    bool m_pinned = false;
};

// Posts kMessages of one priority from this thread while another receives them all. The two threads
// are pinned to two cores, on both sides alike: left to the scheduler, a run's time changed by up to
// four times from one run to the next.
template <typename Send, typename Receive>
void PassMessages(benchmark::State& state, Send send, Receive receive) {
    const int senderCore = PinnedToCore::Core(0), receiverCore = PinnedToCore::Core(1);
    const PinnedToCore sender(senderCore);
    std::unique_ptr<qzMessage[]> messages(new qzMessage[kMessages]);
    for (int i = 0; i < kMessages; ++i) {
        messages[i].kind = 5;
        messages[i].priority = 50;
        messages[i].arg0 = static_cast<uintptr_t>(i);
    }
    for (auto _ : state) {
        uintptr_t sum = 0;
        std::thread receiver([&] {
            const PinnedToCore pinned(receiverCore);
            for (int i = 0; i < kMessages; ++i) sum += receive()->arg0;
        });
        for (int i = 0; i < kMessages; ++i) send(&messages[i]);
        receiver.join();
        if (sum != static_cast<uintptr_t>(kMessages) * (kMessages - 1) / 2) {
            state.SkipWithError("messages lost");
            break;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMessages);
}

void QueueMessageQueue(benchmark::State& state) {
    qzMessageQueue queue;
    PassMessages(
        state, [&](qzMessage* m) { queue.Post(m); }, [&] { return queue.Receive(); });
}

void QueueMutexDeque(benchmark::State& state) {
    MutexDeque deque;
    PassMessages(
        state, [&](qzMessage* m) { deque.Push(m); }, [&] { return deque.Pop(); });
}

} // namespace

BENCHMARK(QueueMessageQueue)->UseRealTime();
BENCHMARK(QueueMutexDeque)->UseRealTime();

// Pinned, the queue read 0.75 and a queue twice as slow 0.37, run after run.
QZ_FIGURE(messageQueue, "message-queue-vs-mutex-deque", "QueueMutexDeque/real_time",
          "QueueMessageQueue/real_time", ">=0.65", "mutex-guarded deque");
