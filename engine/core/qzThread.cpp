/*
 * Starts and joins threads by a handshake over a heap record. The starter allocates the record and
 * waits on its event; the new thread copies out what it needs, publishes its id and signals. Only
 * then may the starter free the record and hand back the thread.
 */
#include "engine/core/qzThread.h"

uint32_t ThreadTrampoline(void* startRecord) {
    auto* record = static_cast<qzThreadStartRecord*>(startRecord);
    // Read everything first: the starter frees the record as soon as started is set.
    qzThreadProc procedure = record->procedure;
    void* argument = record->argument;
    sys::AtomicStore(record->threadId, sys::CurrentThreadId());
    record->started.Set();
    procedure(argument);
    // JoinThread takes kStillActive as "still running", so the value returned here must differ
    // from it.
    return 0;
}

uint32_t qzWaitForThreadStart(qzThreadStartRecord& record) {
    record.started.Wait();
    return sys::AtomicLoad(record.threadId);
}

sys::Thread* qzStartThread(qzThreadProc procedure, void* argument, uint32_t stackSize, uint32_t* threadId) {
    if (!procedure) return nullptr;
    auto* record = new qzThreadStartRecord{procedure, argument, 0};
    sys::Thread* thread = sys::StartThread(ThreadTrampoline, record, stackSize);
    if (!thread) {
        delete record;
        return nullptr;
    }
    const uint32_t id = qzWaitForThreadStart(*record);
    delete record;
    if (threadId) *threadId = id;
    return thread;
}

void JoinThread(sys::Thread* thread) {
    if (!thread) return;
    while (sys::GetThreadExitCode(thread) == sys::kStillActive) sys::Sleep(1);
    sys::CloseThread(thread);
}
