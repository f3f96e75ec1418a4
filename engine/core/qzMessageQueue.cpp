#include "engine/core/qzMessageQueue.h"

#include "engine/core/qzLog.h"

qzMessage::~qzMessage() {
    if (qzMessageQueue* queue = sys::AtomicLoad(owner)) queue->Unlink(this);
}

qzMessageQueue::qzMessageQueue() : m_semaphore(0, kQueueSemaphoreMax), m_lock(kEngineLockSpinCount) {}

qzMessageQueue::~qzMessageQueue() {
    // Messages still queued belong to their senders; only detach them.
    sys::Lock lock(m_lock);
    for (qzMessage* m = m_head; m;) {
        qzMessage* next = m->next;
        sys::AtomicStore(m->owner, static_cast<qzMessageQueue*>(nullptr));
        m->prev = m->next = nullptr;
        m = next;
    }
    m_head = m_tail = nullptr;
    m_count = 0;
}

bool qzMessageQueue::Post(qzMessage* message) {
    {
        sys::Lock lock(m_lock);
        if (m_count >= static_cast<uint32_t>(kQueueSemaphoreMax) || sys::AtomicLoad(message->owner)) {
            qzPrintf("qzMessageQueue::Post(ERROR) : message kind %d refused\n", message->kind);
            return false;
        }
        // Goes behind the last message of higher or equal priority. Searching from the tail keeps a
        // long run of equal priorities (a busy reader's backlog) at one step per post.
        qzMessage* after = m_tail;
        while (after && after->priority < message->priority) after = after->prev;
        qzMessage* before = after ? after->next : m_head;
        message->next = before;
        message->prev = after;
        if (message->prev)
            message->prev->next = message;
        else
            m_head = message;
        if (before)
            before->prev = message;
        else
            m_tail = message;
        sys::AtomicStore(message->owner, this);
        ++m_count;
    }
    m_semaphore.Release(1);
    return true;
}

qzMessage* qzMessageQueue::TakeHead() {
    sys::Lock lock(m_lock);
    qzMessage* message = m_head;
    if (!message) return nullptr;
    m_head = message->next;
    if (m_head)
        m_head->prev = nullptr;
    else
        m_tail = nullptr;
    message->next = message->prev = nullptr;
    sys::AtomicStore(message->owner, static_cast<qzMessageQueue*>(nullptr));
    --m_count;
    return message;
}

qzMessage* qzMessageQueue::TryPop() {
    if (!m_semaphore.Wait(0)) return nullptr;
    return TakeHead();
}

qzMessage* qzMessageQueue::Receive() {
    for (;;) {
        m_semaphore.Wait(sys::kInfinite);
        // A count whose message was unlinked by its owner finds the list empty: wait for the next.
        if (qzMessage* message = TakeHead()) return message;
    }
}

qzMessage* qzMessageQueue::Receive(uint32_t timeoutMs) {
    if (!m_semaphore.Wait(timeoutMs)) return nullptr;
    return TakeHead();
}

void qzMessageQueue::Unlink(qzMessage* message) {
    sys::Lock lock(m_lock);
    if (message->owner != this) return;
    if (message->prev)
        message->prev->next = message->next;
    else
        m_head = message->next;
    if (message->next)
        message->next->prev = message->prev;
    else
        m_tail = message->prev;
    message->next = message->prev = nullptr;
    sys::AtomicStore(message->owner, static_cast<qzMessageQueue*>(nullptr));
    --m_count;
}

uint32_t qzMessageQueue::Count() const {
    sys::Lock lock(m_lock);
    return m_count;
}
