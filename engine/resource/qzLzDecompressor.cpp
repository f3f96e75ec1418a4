#include "engine/resource/qzLzDecompressor.h"

#include <new>

#include "engine/core/qzLog.h"
#include "engine/core/qzMessageQueue.h"
#include "engine/core/qzThread.h"
#include "engine/resource/qzLz.h"

qzLzDecompressor::qzLzDecompressor()
    : m_ringLock(kEngineLockSpinCount), m_ready(true, false), m_freeSlots(0, kQueueSemaphoreMax),
      m_ringSemaphore(0, kQueueSemaphoreMax), m_ring(kRingSize), m_finishedLock(kEngineLockSpinCount),
      m_finishedSemaphore(0, kQueueSemaphoreMax), m_postLock(kEngineLockSpinCount) {}

qzLzDecompressor::~qzLzDecompressor() {
    StopDecompressionThread();
}

bool qzLzDecompressor::StartDecompressionThread(uint32_t workerCount) {
    {
        sys::Lock lock(m_ringLock);
        if (m_thread || m_stopped) return false;
        m_workerCount = workerCount < 1                           ? 1
                        : workerCount > qzWorkerPool::kMaxThreads ? qzWorkerPool::kMaxThreads
                                                                  : workerCount;
        sys::AtomicStore(m_quit, 0);
        m_thread = qzStartThread(ThreadProc, this, kStackSize);
        if (!m_thread) {
            qzPrintf(
                "qzLzDecompressor::StartDecompressionThread(ERROR) : the manager thread did not start\n");
            return false;
        }
    }
    // Outside the ring lock: opening the slots takes it.
    m_ready.Wait(sys::kInfinite);
    return true;
}

void qzLzDecompressor::StopDecompressionThread() {
    sys::Thread* thread;
    {
        sys::Lock lock(m_ringLock);
        if (m_stopped) return;
        m_stopped = true;
        sys::AtomicStore(m_quit, 1);
        thread = m_thread;
        m_thread = nullptr;
    }
    if (!thread) return;
    m_finishedSemaphore.Release(1);
    JoinThread(thread);
}

qzLzSubmitResult qzLzDecompressor::Submit(const qzLzRequest& request) {
    {
        sys::Lock lock(m_ringLock);
        if (m_stopped) {
            qzPrintf("qzLzDecompressor::Submit(ERROR) : the manager has stopped, request refused\n");
            return kLzSubmitRefused;
        }
        // Taking a slot and queueing are one step under the ring lock, and the manager hands a slot
        // back under the same lock, so a request never waits in the ring beside a free slot.
        if (!m_freeSlots.Wait(0)) {
            if (m_queued >= kRingSize) {
                qzPrintf("qzLzDecompressor::Submit(ERROR) : %u requests wait already, request refused\n",
                         kRingSize);
                return kLzSubmitRefused;
            }
            m_ring[(m_readIndex + m_queued) % kRingSize] = request;
            ++m_queued;
            m_ringSemaphore.Release(1);
            return kLzSubmitQueued;
        }
    }
    StartStream(request);
    return kLzSubmitStarted;
}

uint32_t qzLzDecompressor::QueuedCount() const {
    sys::Lock lock(m_ringLock);
    return m_queued;
}

void qzLzDecompressor::FreeOutput(uint8_t* output) {
    delete[] output;
}

void qzLzDecompressor::StartStream(const qzLzRequest& request) {
    auto* stream = new StreamJob{this, 0, 0, nullptr, {}, request};
    stream->request.status = kLzPending;
    stream->request.decompressedSize = 0;

    std::vector<qzLzChunk> chunks;
    uint32_t total = 0;
    bool ok = false;
    if (!request.source) {
        qzPrintf("qzLzDecompressor::Submit(ERROR) : request without a source\n");
    } else if (!ParseLzSource(request.source, request.sourceSize, &chunks, &total)) {
        qzPrintf("qzLzDecompressor::Submit(ERROR) : the source (%zu bytes) is no LZ stream\n",
                 request.sourceSize);
    } else if (request.output && request.outputCapacity < total) {
        qzPrintf("qzLzDecompressor::Submit(ERROR) : output of %zu bytes cannot hold %u\n",
                 request.outputCapacity, total);
    } else if (!request.output && !(stream->ownedOutput = new (std::nothrow) uint8_t[total])) {
        qzPrintf("qzLzDecompressor::Submit(ERROR) : no memory for %u bytes of output\n", total);
    } else {
        ok = true;
        if (stream->ownedOutput) stream->request.output = stream->ownedOutput;
        stream->request.decompressedSize = total;
    }

    sys::Lock lock(m_postLock);
    if (m_closed) {
        FreeStream(stream); // the manager has stopped: abandoned like every stream in flight
        return;
    }
    if (!ok) {
        // Completes on the manager thread like any other stream, which passes its slot on.
        stream->failed = 1;
        Finish(stream);
        return;
    }
    const size_t count = chunks.size();
    stream->remaining = static_cast<int32_t>(count);
    stream->chunks.resize(count);
    for (size_t i = 0; i < count; ++i) {
        ChunkJob& job = stream->chunks[i];
        job.function = ChunkJobProc;
        job.block = chunks[i].block;
        job.blockSize = chunks[i].blockSize;
        job.output = stream->request.output + chunks[i].outOffset;
        job.outputSize = chunks[i].outSize;
        job.stream = stream;
    }
    // The last chunk may finish the stream and free it before Post returns: no access to stream
    // after posting it.
    for (size_t i = 0; i < count; ++i) {
        ChunkJob* job = &stream->chunks[i];
        if (!m_pool->Post(job)) {
            sys::AtomicStore(stream->failed, 1);
            ChunkDone(stream);
        }
    }
}

void qzLzDecompressor::ChunkJobProc() {
    auto* job = static_cast<ChunkJob*>(qzWorkerPool::CurrentJob());
    if (!DecompressBlock(job->block, job->blockSize, job->output, job->outputSize))
        sys::AtomicStore(job->stream->failed, 1);
    job->stream->owner->ChunkDone(job->stream);
}

void qzLzDecompressor::ChunkDone(StreamJob* stream) {
    if (sys::AtomicDecrement(stream->remaining) == 0) Finish(stream);
}

void qzLzDecompressor::Finish(StreamJob* stream) {
    {
        sys::Lock lock(m_finishedLock);
        m_finished.push_back(stream);
    }
    m_finishedSemaphore.Release(1);
}

void qzLzDecompressor::Complete(StreamJob* stream) {
    qzLzRequest& request = stream->request;
    if (sys::AtomicLoad(stream->failed)) {
        request.status = kLzFailed;
        if (stream->ownedOutput) {
            delete[] stream->ownedOutput;
            stream->ownedOutput = nullptr;
            request.output = nullptr;
        }
        request.decompressedSize = 0;
    } else {
        request.status = kLzDone;
    }
    if (request.completion) {
        if (request.status == kLzDone) stream->ownedOutput = nullptr; // now the completion function's
        request.completion(&request);
    }
}

void qzLzDecompressor::FreeStream(StreamJob* stream) {
    delete[] stream->ownedOutput;
    delete stream;
}

void qzLzDecompressor::PassSlot() {
    qzLzRequest next;
    {
        sys::Lock lock(m_ringLock);
        // Once the quit flag is up nothing new starts: queued requests are abandoned.
        if (sys::AtomicLoad(m_quit) || !m_ringSemaphore.Wait(0)) {
            m_freeSlots.Release(1);
            return;
        }
        next = m_ring[m_readIndex];
        m_ring[m_readIndex] = {};
        m_readIndex = (m_readIndex + 1) % kRingSize;
        --m_queued;
    }
    StartStream(next);
}

void qzLzDecompressor::ThreadProc(void* manager) {
    static_cast<qzLzDecompressor*>(manager)->DecompressionThreadProc();
}

void qzLzDecompressor::DecompressionThreadProc() {
    auto* pool = new qzWorkerPool(m_workerCount);
    {
        sys::Lock lock(m_postLock);
        m_pool = pool;
        m_closed = false;
    }
    {
        sys::Lock lock(m_finishedLock);
        m_finished.reserve(32);
    }
    // A pool that cannot start refuses its jobs, so its streams fail instead of hanging.
    pool->Start();
    // Requests that arrived before the pool existed take the first slots.
    for (uint32_t i = 0; i < m_workerCount; ++i) PassSlot();
    m_ready.Set();

    for (;;) {
        m_finishedSemaphore.Wait(sys::kInfinite);
        if (sys::AtomicLoad(m_quit)) break;
        StreamJob* stream;
        {
            sys::Lock lock(m_finishedLock);
            if (m_finished.empty()) continue;
            stream = m_finished.front();
            m_finished.erase(m_finished.begin());
        }
        Complete(stream);
        FreeStream(stream);
        PassSlot();
    }

    {
        // Every chunk job posted so far runs before the workers leave, and none is posted after.
        sys::Lock lock(m_postLock);
        m_closed = true;
        pool->Stop();
        delete pool;
        m_pool = nullptr;
    }
    // Abandoned: every stream started is finished by now; nobody hears of them.
    {
        sys::Lock lock(m_finishedLock);
        for (StreamJob* stream : m_finished) FreeStream(stream);
        m_finished.clear();
    }
    {
        sys::Lock lock(m_ringLock);
        for (qzLzRequest& request : m_ring) request = {};
        m_readIndex = m_queued = 0;
        while (m_ringSemaphore.Wait(0)) {
        }
        while (m_freeSlots.Wait(0)) {
        }
    }
    while (m_finishedSemaphore.Wait(0)) {
    }
}
