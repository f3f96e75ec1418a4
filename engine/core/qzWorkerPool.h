// A pool of worker threads taking jobs from one shared list; one quit node sends them all home.
#pragma once

#include <cstdint>

#include "sys/os/os.h"

// A job is a record whose first member is the function the worker calls. The function takes no
// argument: it finds its record through qzWorkerPool::CurrentJob() and casts it to its own type,
// which derives from qzJob. The poster owns the record; it must outlive the call.
struct qzJob {
    void (*function)();
};

class qzWorkerPool {
public:
    static constexpr uint32_t kMaxThreads = 12;
    static constexpr uint32_t kStackSize = 0x8000;

    static constexpr int32_t kNodeJob = 0;
    static constexpr int32_t kNodeQuit = 3;

    // threadCount is the engine's worker count, clamped to 1..12.
    explicit qzWorkerPool(uint32_t threadCount);
    // Stops the workers if they still run and frees the nodes left in the list.
    virtual ~qzWorkerPool();
    qzWorkerPool(const qzWorkerPool&) = delete;
    qzWorkerPool& operator=(const qzWorkerPool&) = delete;

    // Starts the workers. False (with a log line) when one cannot be started; the ones already
    // running are stopped again.
    bool Start();
    // Appends the quit node behind every job posted so far, so those jobs still run; joins every
    // worker and takes the done count each one left. Jobs posted afterwards are refused.
    void Stop();

    // Appends a job at the tail and counts it for the workers. Jobs posted before Start wait for it.
    bool Post(qzJob* job);

    // The job the calling worker is running, or none outside a job.
    static qzJob* CurrentJob();

    uint32_t ThreadCount() const { return m_threadCount; }

private:
    struct Node {
        Node* prev;
        Node* next;
        int32_t kind;
        qzJob* job;
    };
    struct ThreadSlot {
        uint32_t id;
        sys::Thread* handle;
    };

    void Append(Node* node);
    static void ThreadProc(void* pool);
    void Serve();

    uint32_t m_threadCount;
    uint32_t m_started = 0;
    bool m_stopped = false;
    ThreadSlot m_threads[kMaxThreads];
    sys::CriticalSection m_lock; // guards the job list
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    uint32_t m_count = 0;
    sys::Semaphore m_work;
    sys::Semaphore m_done;
    Node* m_quitNode = nullptr; // kept after Stop: it stays at the head for anyone still looking
};
