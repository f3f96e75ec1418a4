// Prioritised message queues between engine threads.
#pragma once

#include <cstdint>

#include "sys/os/os.h"

class qzMessageQueue;

// Every counting semaphore of the engine has this maximum; every lock this spin count.
constexpr int32_t kQueueSemaphoreMax = 100000;
constexpr uint32_t kEngineLockSpinCount = 0x80000400u;

// A message between threads. Its owner allocates and deletes it; deleting a message that is still
// queued unlinks it first.
struct qzMessage {
    qzMessage() = default;
    qzMessage(int32_t kind, int32_t priority, uintptr_t arg0 = 0, uintptr_t arg1 = 0)
        : kind(kind), priority(priority), arg0(arg0), arg1(arg1) {}
    qzMessage(const qzMessage&) = delete;
    qzMessage& operator=(const qzMessage&) = delete;
    virtual ~qzMessage();

    int32_t kind = 0;
    int32_t priority = 0; // higher runs first
    uintptr_t arg0 = 0;   // payload: a pointer or a number
    uintptr_t arg1 = 0;

    // List link; owner is the queue the message is linked into, or none.
    qzMessageQueue* owner = nullptr;
    qzMessage* prev = nullptr;
    qzMessage* next = nullptr;
};

class qzMessageQueue {
public:
    qzMessageQueue();
    ~qzMessageQueue();
    qzMessageQueue(const qzMessageQueue&) = delete;
    qzMessageQueue& operator=(const qzMessageQueue&) = delete;

    // Inserts before the first message of lower priority (equal priorities keep arrival order) and
    // counts it on the semaphore. Refused with a log line when the queue already holds the maximum or
    // the message is still linked into a queue.
    bool Post(qzMessage* message);
    // The head message, or none at once when nothing is queued.
    qzMessage* TryPop();
    // Waits without time-out and returns the head message.
    qzMessage* Receive();
    // Waits asleep up to timeoutMs for a message and returns the head one; none when the time ran out.
    qzMessage* Receive(uint32_t timeoutMs);
    // Takes the message out of this queue if it is still linked here (its count stays on the semaphore
    // and is consumed by a later receive finding the list empty).
    void Unlink(qzMessage* message);
    uint32_t Count() const;

private:
    qzMessage* TakeHead();

    sys::Semaphore m_semaphore;
    mutable sys::CriticalSection m_lock;
    qzMessage* m_head = nullptr;
    qzMessage* m_tail = nullptr;
    uint32_t m_count = 0;
};
