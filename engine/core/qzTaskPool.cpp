/*
 * Runs tasks and plain functions on a fixed set of threads fed from a ring of entries. One
 * semaphore counts filled entries and wakes the threads, another counts free entries and limits
 * the posts, and the lock guards the ring, its indices and the stop flag. Entries are taken in the
 * order posted, so the quit entries that Stop adds come after all accepted work. A pool runs once:
 * after Stop, Start refuses.
 */
#include "engine/core/qzTaskPool.h"

#include "engine/core/qzLog.h"
#include "engine/core/qzMessageQueue.h"
#include "engine/core/qzThread.h"

qzTask::qzTask() : m_doneEvent(true, false) {}

qzTask::~qzTask() = default;

void qzTask::AddRef() {
    sys::AtomicIncrement(m_refCount);
}

// The caller that brings the count to zero deletes the task, so it must come from new and must not
// be touched after giving up a reference.
void qzTask::Release() {
    if (sys::AtomicDecrement(m_refCount) == 0) delete this;
}

bool qzTask::IsDone() const {
    return sys::AtomicLoad(m_done) != 0;
}

bool qzTask::WaitDone(uint32_t timeoutMs) {
    return m_doneEvent.Wait(timeoutMs);
}

void qzTask::MarkDone() {
    // Stored before the event is set, so a thread woken by WaitDone finds IsDone true.
    sys::AtomicStore(m_done, 1);
    m_doneEvent.Set();
}

qzTaskPool::qzTaskPool(uint32_t threadCount)
    : m_threadCount(threadCount < kMaxThreads ? threadCount : kMaxThreads), m_lock(kEngineLockSpinCount),
      m_semaphore(0, kQueueSemaphoreMax), m_freeEntries(kRingSize, kRingSize) {}

qzTaskPool::~qzTaskPool() {
    Stop();
    // Entries nobody read (posted to a pool that never started): drop the references they hold.
    sys::Lock lock(m_lock);
    for (Entry& entry : m_ring) {
        if (entry.flags & kEntryTask) static_cast<qzTask*>(entry.argument)->Release();
        entry = {};
    }
}

bool qzTaskPool::Start() {
    if (m_threads || m_stopped) return false;
    const uint32_t count = m_threadCount;
    m_threads = new ThreadSlot[count > 0 ? count : 1]{};
    for (uint32_t i = 0; i < count; ++i) {
        m_threads[i].handle = qzStartThread(ThreadProc, this, kStackSize, &m_threads[i].id);
        if (!m_threads[i].handle) {
            qzPrintf("qzTaskPool::Start(ERROR) : thread %u of %u did not start\n", i + 1, count);
            // Only the threads that did start get a quit entry and a join: if the third of four
            // fails, i is 2 and Stop handles two.
            m_threadCount = i;
            Stop();
            return false;
        }
    }
    return true;
}

void qzTaskPool::Stop() {
    {
        sys::Lock lock(m_lock);
        if (m_stopped) return;
        m_stopped = true;
    }
    // A pool that never started has no thread to read quit entries; what is in the ring is left to
    // the destructor.
    if (!m_threads) return;
    // Threads keep draining the ring, so waiting for a free entry always ends.
    for (uint32_t i = 0; i < m_threadCount; ++i) PostEntry(kEntryQuit, nullptr, nullptr, true);
    for (uint32_t i = 0; i < m_threadCount; ++i) JoinThread(m_threads[i].handle);
    delete[] m_threads;
    m_threads = nullptr;
}

// Uses up one reference of the caller, whether the task is accepted or refused. With a count of 1,
// AddRef makes it 2; on success Post drops its own and the thread drops the last, on refusal both
// go here and the task is deleted. A caller that wants to wait on the task needs a further
// reference.
bool qzTaskPool::Post(qzTask* task) {
    if (!task) return false;
    // Keeps the task alive until Post is done with it, even if a thread runs and drops it first.
    task->AddRef();
    bool posted = PostEntry(kEntryTask, nullptr, task, false);
    if (!posted) task->Release(); // the reference handed to the ring
    task->Release();
    return posted;
}

bool qzTaskPool::Post(qzTaskFunction function, void* argument) {
    if (!function) return false;
    return PostEntry(kEntryFunction, function, argument, false);
}

bool qzTaskPool::PostEntry(uint32_t flags, qzTaskFunction function, void* argument, bool wait) {
    // Waits before taking the lock, because a thread needs that lock to empty an entry and free a
    // place.
    if (wait) m_freeEntries.Wait(sys::kInfinite);
    {
        sys::Lock lock(m_lock);
        if (!wait) {
            // Tested under the lock that Stop sets it under, so no ordinary entry can land behind
            // the quit entries.
            if (m_stopped) {
                qzPrintf("qzTaskPool::Post(ERROR) : pool stopped, entry refused\n");
                return false;
            }
            if (!m_freeEntries.Wait(0)) {
                qzPrintf("qzTaskPool::Post(ERROR) : %u entries wait already, entry refused\n", kRingSize);
                return false;
            }
        }
        m_ring[m_writeIndex] = {flags, function, argument};
        m_writeIndex = (m_writeIndex + 1) % kRingSize;
    }
    m_semaphore.Release(1);
    return true;
}

void qzTaskPool::ThreadProc(void* pool) {
    static_cast<qzTaskPool*>(pool)->Serve();
}

void qzTaskPool::Serve() {
    for (;;) {
        m_semaphore.Wait(sys::kInfinite);
        Entry entry;
        {
            sys::Lock lock(m_lock);
            entry = m_ring[m_readIndex];
            // Cleared so that the destructor does not release the same task again.
            m_ring[m_readIndex] = {};
            m_readIndex = (m_readIndex + 1) % kRingSize;
        }
        m_freeEntries.Release(1);
        // Each thread leaves on its first quit entry, so one entry per thread ends them all.
        if (entry.flags & kEntryQuit) return;
        if (entry.flags & kEntryTask) {
            auto* task = static_cast<qzTask*>(entry.argument);
            task->Run();
            // Must come before Release, which may delete the task.
            task->MarkDone();
            task->Release();
        } else if (entry.function) {
            entry.function(entry.argument);
        }
    }
}
