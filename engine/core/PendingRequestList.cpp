/*
 * Requests wait in a singly linked list in the order they were added, on nodes borrowed from a
 * shared fixed pool, which must outlive its lists. CompletionPass first delivers completed
 * requests, then, if asked, unlinks and deletes those not in progress. The list owns a request
 * from a successful Add on, so the same request must not be added twice.
 */
#include "engine/core/PendingRequestList.h"

#include "engine/core/qzLog.h"
#include "sys/os/os.h"

PendingRequestList::Pool::Pool() {
    // Giving the nodes back to front leaves m_nodes[0] at the head of the free list.
    for (uint32_t i = kPoolNodes; i-- > 0;) Give(&m_nodes[i]);
}

PendingRequestList::Node* PendingRequestList::Pool::Take() {
    Node* node = m_free;
    if (!node) return nullptr;
    m_free = node->next;
    --m_freeCount;
    node->next = nullptr;
    return node;
}

void PendingRequestList::Pool::Give(Node* node) {
    node->request = nullptr;
    node->next = m_free;
    m_free = node;
    ++m_freeCount;
}

PendingRequestList::~PendingRequestList() {
    Clear();
}

bool PendingRequestList::Add(PendingRequest* request) {
    if (!request) return false;
    Node* node = m_pool.Take();
    if (!node) {
        qzPrintf("PendingRequestList::Add(ERROR) : all %u request nodes are in use\n", kPoolNodes);
        return false;
    }
    node->request = request;
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    ++m_count;
    return true;
}

void PendingRequestList::CompletionPass(bool dropFinished) {
    for (Node* node = m_head; node; node = node->next) {
        PendingRequest* request = node->request;
        // The state is loaded atomically before the result fields are read, as another thread may
        // be writing them until it says completed.
        if (sys::AtomicLoad(request->state) != PendingRequest::kCompleted) continue;
        const uint8_t* data = nullptr;
        uint32_t size = request->size;
        if (request->error == 0) {
            if (request->kind == 1 || request->kind == 2) {
                data = request->buffer;
            } else if (request->kind == 3 && request->buffer && size >= PendingRequest::kKind3HeaderBytes) {
                // A kind-3 result of 1000 bytes is delivered as 572 bytes starting at offset 428.
                data = request->buffer + PendingRequest::kKind3HeaderBytes;
                size -= PendingRequest::kKind3HeaderBytes;
            }
        }
        // Without data the size is still the request's own, so a callback has to test data, not
        // size.
        if (request->completion) request->completion(request->user, data, size, request->error);
        // Back to idle only after the callback, so that a later pass does not deliver the same
        // result again.
        sys::AtomicStore(request->state, uint32_t(PendingRequest::kIdle));
    }
    if (!dropFinished) return;
    Node* previous = nullptr;
    for (Node* node = m_head; node;) {
        Node* next = node->next;
        if (sys::AtomicLoad(node->request->state) == PendingRequest::kInProgress) {
            previous = node;
        } else {
            if (previous)
                previous->next = next;
            else
                m_head = next;
            // Dropping the last node moves the tail back; previous is null when none remain, and
            // Add then starts a new head.
            if (m_tail == node) m_tail = previous;
            delete node->request;
            m_pool.Give(node);
            --m_count;
        }
        node = next;
    }
}

// Deletes requests in any state, so nothing may still be serving one when this or the destructor
// runs.
void PendingRequestList::Clear() {
    for (Node* node = m_head; node;) {
        Node* next = node->next;
        delete node->request;
        m_pool.Give(node);
        node = next;
    }
    m_head = m_tail = nullptr;
    m_count = 0;
}
