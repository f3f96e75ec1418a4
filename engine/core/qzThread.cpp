#include "engine/core/qzThread.h"

uint32_t ThreadTrampoline(void* startRecord) {
    auto* record = static_cast<qzThreadStartRecord*>(startRecord);
    // Read everything first: the starter frees the record as soon as the id is non-zero.
    qzThreadProc procedure = record->procedure;
    void* argument = record->argument;
    sys::AtomicStore(record->threadId, sys::CurrentThreadId());
    procedure(argument);
    return 0;
}

sys::Thread* qzStartThread(qzThreadProc procedure, void* argument, uint32_t stackSize, uint32_t* threadId) {
    if (!procedure) return nullptr;
    auto* record = new qzThreadStartRecord{procedure, argument, 0};
    sys::Thread* thread = sys::StartThread(ThreadTrampoline, record, stackSize);
    if (!thread) {
        delete record;
        return nullptr;
    }
    uint32_t id;
    while ((id = sys::AtomicLoad(record->threadId)) == 0) sys::YieldThread();
    delete record;
    if (threadId) *threadId = id;
    return thread;
}

void JoinThread(sys::Thread* thread) {
    if (!thread) return;
    while (sys::GetThreadExitCode(thread) == sys::kStillActive) sys::Sleep(1);
    sys::CloseThread(thread);
}
