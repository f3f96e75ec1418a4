// A small pool of threads serving a fixed ring of 16 posted entries: task objects, plain functions
// and quit entries.
#pragma once

#include <cstdint>

#include "sys/os/os.h"

// Base of posted tasks. A new task holds one reference, its creator's; Post takes that reference
// over, and the pool thread drops it after Run, deleting the task at 0. A creator that wants to
// look at the task after posting (IsDone, WaitDone) takes a reference of its own first.
class qzTask {
public:
    qzTask();
    virtual ~qzTask();
    qzTask(const qzTask&) = delete;
    qzTask& operator=(const qzTask&) = delete;

    virtual void Run() = 0;

    void AddRef();
    // Drops one reference; deletes the task when it was the last.
    void Release();

    bool IsDone() const;
    // Waits for the done event, which is set once Run has returned.
    bool WaitDone(uint32_t timeoutMs = sys::kInfinite);

private:
    friend class qzTaskPool;
    void MarkDone();

    int32_t m_refCount = 1;
    int32_t m_done = 0;
    sys::Event m_doneEvent;
};

using qzTaskFunction = void (*)(void* argument);

class qzTaskPool {
public:
    static constexpr uint32_t kMaxThreads = 12;
    static constexpr uint32_t kRingSize = 16;
    static constexpr uint32_t kStackSize = 0x8000;

    // Entry flags.
    static constexpr uint32_t kEntryFunction = 0;
    static constexpr uint32_t kEntryTask = 1;
    static constexpr uint32_t kEntryQuit = 2;

    // Serves the ring with min(threadCount, 12) threads once started.
    explicit qzTaskPool(uint32_t threadCount);
    // Stops the threads if they still run.
    ~qzTaskPool();
    qzTaskPool(const qzTaskPool&) = delete;
    qzTaskPool& operator=(const qzTaskPool&) = delete;

    // Starts the threads one after the other. False (with a log line) when a thread cannot be
    // started; the threads already running are stopped again.
    bool Start();
    // One quit entry per thread, then joins them in table order. Entries posted before it run first.
    void Stop();

    // The ring never overwrites an unread entry: when 16 entries wait, Post refuses with a log line
    // and returns false instead of blocking the poster. A refused task loses the reference Post took
    // over, like a run one. Posting before Start queues; posting after Stop is refused.
    bool Post(qzTask* task);
    bool Post(qzTaskFunction function, void* argument);

    uint32_t ThreadCount() const { return m_threadCount; }
    bool IsStarted() const { return m_threads != nullptr; }

private:
    struct Entry {
        uint32_t flags;
        qzTaskFunction function;
        void* argument;
    };
    struct ThreadSlot {
        uint32_t id;
        sys::Thread* handle;
    };

    // Writes an entry at the write index when one is free (waiting for one when wait is set).
    bool PostEntry(uint32_t flags, qzTaskFunction function, void* argument, bool wait);
    static void ThreadProc(void* pool);
    void Serve();

    uint32_t m_threadCount;
    ThreadSlot* m_threads = nullptr;
    bool m_stopped = false;
    sys::CriticalSection m_lock;
    sys::Semaphore m_semaphore;   // entries waiting to be read
    sys::Semaphore m_freeEntries; // entries free to write
    Entry m_ring[kRingSize] = {};
    uint32_t m_writeIndex = 0;
    uint32_t m_readIndex = 0;
};
