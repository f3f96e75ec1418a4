// Messages passed from one thread to another through qzMessageQueue, against a mutex-guarded
// std::deque with a condition variable doing the same.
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

// Posts kMessages of one priority from this thread while another receives them all.
template <typename Send, typename Receive>
void PassMessages(benchmark::State& state, Send send, Receive receive) {
    std::unique_ptr<qzMessage[]> messages(new qzMessage[kMessages]);
    for (int i = 0; i < kMessages; ++i) {
        messages[i].kind = 5;
        messages[i].priority = 50;
        messages[i].arg0 = static_cast<uintptr_t>(i);
    }
    for (auto _ : state) {
        uintptr_t sum = 0;
        std::thread receiver([&] {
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

// The queue hands messages over at least as fast as the mutex and deque on a quiet machine, where a queue
// twice as slow still read 0.5 and more; on a loaded machine the queue read 0.79 (0.51-1.01) and one twice
// as slow 0.40 (0.28-0.42).
QZ_FIGURE(messageQueue, "message-queue-vs-mutex-deque", "QueueMutexDeque/real_time",
          "QueueMessageQueue/real_time", ">=0.75", "mutex-guarded deque");
