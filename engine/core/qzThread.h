// Every engine thread starts through one trampoline and is joined by polling its exit code.
#pragma once

#include <cstdint>

#include "sys/os/os.h"

using qzThreadProc = void (*)(void* arg);

// Allocated and freed by the starter; the new thread fills in its id and then sets started.
struct qzThreadStartRecord {
    qzThreadProc procedure;
    void* argument;
    uint32_t threadId;
    sys::Event started{true, false};
};

// Common entry of every engine thread: reads the record, publishes its id, runs the procedure, exits 0.
uint32_t ThreadTrampoline(void* startRecord);

// Blocks (without spinning: on a loaded machine a spinning starter takes the processor the new thread
// needs) until the trampoline has published the id in record; returns it.
uint32_t qzWaitForThreadStart(qzThreadStartRecord& record);

// Starts procedure(argument) through the trampoline and returns once the thread has published its id.
// Null on failure (or without a procedure); *threadId (optional) receives the new thread's id.
sys::Thread* qzStartThread(qzThreadProc procedure, void* argument, uint32_t stackSize,
                           uint32_t* threadId = nullptr);

// Polls the exit code every 1 ms until the thread has ended, then closes the handle.
void JoinThread(sys::Thread* thread);
