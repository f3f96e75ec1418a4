// Lists of asynchronous requests whose completion callbacks run on the engine thread, once per frame
// (from the game's frame callback). Two lists share one pool of 20 nodes.
#pragma once

#include <cstdint>

struct PendingRequest {
    enum State : uint32_t { kIdle = 0, kInProgress = 1, kCompleted = 2 };
    // A kind-3 result starts with a header of this many bytes that the callback does not get.
    static constexpr uint32_t kKind3HeaderBytes = 428;

    using Completion = void (*)(void* user, const uint8_t* data, uint32_t size, int32_t error);

    PendingRequest() = default;
    // The request owns its buffer (allocated with new[]) and frees it.
    ~PendingRequest() { delete[] buffer; }
    PendingRequest(const PendingRequest&) = delete;
    PendingRequest& operator=(const PendingRequest&) = delete;

    uint32_t state = kIdle; // written by whoever serves the request, read on the engine thread
    int32_t error = 0;
    uint32_t kind = 0;
    uint32_t size = 0; // bytes in buffer
    uint8_t* buffer = nullptr;
    Completion completion = nullptr;
    void* user = nullptr;
};

class PendingRequestList {
public:
    static constexpr uint32_t kPoolNodes = 20;

    struct Node {
        Node* next;
        PendingRequest* request;
    };
    // The nodes the lists share.
    class Pool {
    public:
        Pool();
        Pool(const Pool&) = delete;
        Pool& operator=(const Pool&) = delete;
        Node* Take();
        void Give(Node* node);
        uint32_t FreeCount() const { return m_freeCount; }

    private:
        Node m_nodes[kPoolNodes];
        Node* m_free = nullptr;
        uint32_t m_freeCount = 0;
    };

    explicit PendingRequestList(Pool& pool) : m_pool(pool) {}
    // Clears the list.
    ~PendingRequestList();
    PendingRequestList(const PendingRequestList&) = delete;
    PendingRequestList& operator=(const PendingRequestList&) = delete;

    // Appends a request the list then owns. False, with a log line, when every node is taken (the
    // request stays the caller's).
    bool Add(PendingRequest* request);
    // Each completed request gets its callback and goes back to idle. The data handed over is none
    // when the request has an error; else the buffer for kinds 1 and 2, the buffer after its 428-byte
    // header for kind 3 (with the size less the header; none when the buffer is shorter) and none for
    // other kinds. With dropFinished, every request that is not in progress is then
    // deleted and its node returned to the pool.
    void CompletionPass(bool dropFinished);
    // Deletes every request and returns every node.
    void Clear();
    uint32_t Count() const { return m_count; }

private:
    Pool& m_pool;
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    uint32_t m_count = 0;
};
