/*
 * Runs posted jobs on a fixed set of threads that share one linked list under m_lock. Post links a
 * node at the tail and then releases one count of m_work; a worker takes a count, unlinks the head
 * and calls the job outside the lock, so jobs run side by side. Stop links a quit node that is
 * never unlinked, wakes every worker with a count of its own and joins them.
 */
#include "engine/core/qzWorkerPool.h"

#include "engine/core/qzLog.h"
#include "engine/core/qzMessageQueue.h"
#include "engine/core/qzThread.h"

namespace {
// One pointer per thread, so a job sees its own record while other workers run theirs.
thread_local qzJob* t_currentJob = nullptr;
}

qzWorkerPool::qzWorkerPool(uint32_t threadCount)
    : m_threadCount(threadCount < 1             ? 1
                    : threadCount > kMaxThreads ? kMaxThreads
                                                : threadCount),
      m_lock(kEngineLockSpinCount), m_work(0, kQueueSemaphoreMax), m_done(0, kQueueSemaphoreMax) {
    for (ThreadSlot& slot : m_threads) slot = {0xFFFFFFFFu, nullptr};
}

qzWorkerPool::~qzWorkerPool() {
    Stop();
    sys::Lock lock(m_lock);
    // What is left: the quit node, and jobs of a pool that never started (they never run).
    for (Node* node = m_head; node;) {
        Node* next = node->next;
        delete node;
        node = next;
    }
    m_head = m_tail = m_quitNode = nullptr;
    m_count = 0;
}

bool qzWorkerPool::Start() {
    // Nothing resets m_stopped, so a pool cannot start again after Stop or after a failed Start.
    if (m_started || m_stopped) return false;
    for (uint32_t i = 0; i < m_threadCount; ++i) {
        uint32_t id = 0;
        sys::Thread* handle = qzStartThread(ThreadProc, this, kStackSize, &id);
        if (!handle) {
            qzPrintf("qzWorkerPool::Start(ERROR) : worker %u of %u did not start\n", i + 1, m_threadCount);
            // m_started counts only the threads that run, so Stop wakes and joins exactly those.
            Stop();
            return false;
        }
        m_threads[i] = {id, handle};
        ++m_started;
    }
    return true;
}

void qzWorkerPool::Stop() {
    {
        sys::Lock lock(m_lock);
        if (m_stopped) return;
        m_stopped = true;
        m_quitNode = new Node{nullptr, nullptr, kNodeQuit, nullptr};
        Append(m_quitNode);
    }
    if (m_started == 0) return;
    // One node, one count per worker: every worker finds it at the head once the jobs before it ran.
    m_work.Release(static_cast<int32_t>(m_started));
    for (uint32_t i = 0; i < m_started; ++i) {
        JoinThread(m_threads[i].handle);
        m_threads[i] = {0xFFFFFFFFu, nullptr};
    }
    // Each worker releases m_done before its thread ends, so after the joins these waits find
    // their counts ready.
    for (uint32_t i = 0; i < m_started; ++i) m_done.Wait(sys::kInfinite);
    m_started = 0;
}

bool qzWorkerPool::Post(qzJob* job) {
    if (!job || !job->function) return false;
    {
        sys::Lock lock(m_lock);
        if (m_stopped) {
            qzPrintf("qzWorkerPool::Post(ERROR) : pool stopped, job refused\n");
            return false;
        }
        Append(new Node{nullptr, nullptr, kNodeJob, job});
    }
    // Released after the append, so that the worker it wakes finds the node in the list.
    m_work.Release(1);
    return true;
}

qzJob* qzWorkerPool::CurrentJob() {
    return t_currentJob;
}

void qzWorkerPool::Append(Node* node) {
    node->prev = m_tail;
    node->next = nullptr;
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    ++m_count;
}

void qzWorkerPool::ThreadProc(void* pool) {
    static_cast<qzWorkerPool*>(pool)->Serve();
}

void qzWorkerPool::Serve() {
    for (;;) {
        m_work.Wait(sys::kInfinite);
        Node* node;
        {
            sys::Lock lock(m_lock);
            node = m_head;
            if (!node) continue;
            // With 3 jobs and 2 workers m_work gets 3 + 2 counts: three are spent on jobs, and the
            // last two each bring a worker to this node.
            if (node->kind == kNodeQuit) break; // stays at the head for the other workers
            m_head = node->next;
            if (m_head)
                m_head->prev = nullptr;
            else
                m_tail = nullptr;
            --m_count;
        }
        t_currentJob = node->job;
        node->job->function();
        t_currentJob = nullptr;
        delete node;
    }
    m_done.Release(1);
}
