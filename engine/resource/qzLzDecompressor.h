// The decompression manager: a thread that takes LZ decompression requests, splits each stream into
// one job per chunk, runs the jobs on its worker pool and calls the requester's completion function
// once every chunk of a stream is done.
//
// At most one stream per worker is in flight; further requests wait in a ring of 1024 in arrival
// order; a request arriving at a full ring is refused with a log line. Completion functions run on
// the manager thread. The source, and a caller's output, must stay alive until the completion
// function is called or the manager has stopped.
//
// Output ownership:
// - A request with an output buffer keeps owning it; outputCapacity must hold the decompressed size.
// - A request without one gets a buffer of the decompressed size from the manager. On success the
//   completion function receives it in request->output and owns it from then on (free it with
//   qzLzDecompressor::FreeOutput). When nobody takes it (the request failed, it has no completion
//   function, or the manager stopped with the stream in flight) the manager frees it itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/qzWorkerPool.h"
#include "sys/os/os.h"

enum qzLzStatus : int32_t {
    kLzPending = 0,
    kLzDone = 1,
    kLzFailed = 2, // broken source (no header, no chunks, a chunk that does not decode) or output too small
};

struct qzLzRequest;
using qzLzCompletion = void (*)(qzLzRequest* request);

// Copied by Submit; the completion function gets a pointer to the copy, valid during the call.
struct qzLzRequest {
    uintptr_t userWord = 0;
    const uint8_t* source = nullptr; // a "ZLZQ" stream or a single "QZLZ" block
    size_t sourceSize = 0;
    uint8_t* output = nullptr; // or none: the manager allocates one (see above)
    size_t outputCapacity = 0; // bytes output holds; ignored when the manager allocates
    qzLzCompletion completion = nullptr;
    uintptr_t userWord2 = 0;
    // Filled in for the completion function.
    qzLzStatus status = kLzPending;
    uint32_t decompressedSize = 0;
};

enum qzLzSubmitResult {
    kLzSubmitStarted, // a free slot was taken: the chunks are on the workers
    kLzSubmitQueued,  // every slot is busy: the request waits in the ring
    kLzSubmitRefused, // the ring is full or the manager has stopped (log line); no completion comes
};

class qzLzDecompressor {
public:
    static constexpr uint32_t kRingSize = 1024;
    static constexpr uint32_t kStackSize = 0x8000;

    qzLzDecompressor();
    // Stops the manager thread if it still runs.
    ~qzLzDecompressor();
    qzLzDecompressor(const qzLzDecompressor&) = delete;
    qzLzDecompressor& operator=(const qzLzDecompressor&) = delete;

    // Starts the manager thread, which builds a worker pool of workerCount threads (1..12) and
    // opens one slot per worker; returns once the slots are open. Requests submitted before it
    // waited in the ring and take the first slots. False when it was started before or the thread
    // cannot start. Call it once per manager.
    bool StartDecompressionThread(uint32_t workerCount);
    // Sets the quit flag, wakes the manager and joins it. The manager lets the chunk jobs already
    // posted finish, then abandons what is in flight or queued: no completion function is called,
    // and the buffers it allocated are freed. Later submissions are refused. Not from a completion
    // function: the manager cannot join itself.
    void StopDecompressionThread();

    // Starts the stream at once when a slot is free, else queues it. A request whose source turns
    // out broken still takes its turn and completes with kLzFailed, which frees its slot.
    qzLzSubmitResult Submit(const qzLzRequest& request);

    // Requests waiting in the ring.
    uint32_t QueuedCount() const;

    static void FreeOutput(uint8_t* output);

private:
    struct StreamJob;
    struct ChunkJob : qzJob {
        const uint8_t* block;
        size_t blockSize;
        uint8_t* output;
        uint32_t outputSize;
        StreamJob* stream;
    };
    struct StreamJob {
        qzLzDecompressor* owner;
        int32_t remaining;    // chunk jobs not yet done (interlocked)
        int32_t failed;       // set by a chunk job that did not decode (interlocked)
        uint8_t* ownedOutput; // allocated here and not yet handed to a completion function
        std::vector<ChunkJob> chunks;
        qzLzRequest request;
    };

    static void ThreadProc(void* manager);
    void DecompressionThreadProc();
    void StartStream(const qzLzRequest& request);
    void Finish(StreamJob* stream);
    void ChunkDone(StreamJob* stream);
    void Complete(StreamJob* stream);
    // Hands the slot of a completed stream to the oldest queued request, or opens it.
    void PassSlot();
    static void FreeStream(StreamJob* stream);
    static void ChunkJobProc();

    // Guards the quit flag, the thread handle and the ring; a slot is taken or handed back only
    // under it, so a request is never queued while a slot sits free.
    mutable sys::CriticalSection m_ringLock;
    sys::Thread* m_thread = nullptr;
    sys::Event m_ready; // set once the manager has opened its slots
    uint32_t m_workerCount = 0;
    int32_t m_quit = 0;
    bool m_stopped = false;
    sys::Semaphore m_freeSlots;
    sys::Semaphore m_ringSemaphore;
    std::vector<qzLzRequest> m_ring;
    uint32_t m_readIndex = 0;
    uint32_t m_queued = 0;

    sys::CriticalSection m_finishedLock;
    sys::Semaphore m_finishedSemaphore; // finished streams, plus one release for quit
    std::vector<StreamJob*> m_finished;

    // Posting to the pool and closing it happen under this lock, so no stream is posted after the
    // pool stopped.
    sys::CriticalSection m_postLock;
    qzWorkerPool* m_pool = nullptr;
    bool m_closed = false;
};
