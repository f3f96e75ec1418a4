/*
 * Drives PendingRequestList with hand-built requests and checks which of them a completion pass
 * calls back, with what data, and which it removes. The requests carry Record as their completion,
 * which appends its arguments to the shared g_calls, so a test that reads g_calls clears it before
 * the pass it checks. Lists draw their nodes from a Pool passed to them, so the pool is declared
 * first and outlives them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/PendingRequestList.h"
#include "tests/support/LogCapture.h"

namespace {

struct Call {
    int id;
    const uint8_t* data;
    uint32_t size;
    int32_t error;
};
std::vector<Call> g_calls;

// The id travels inside the user pointer: MakeRequest casts the integer to a pointer and this
// casts it back, so nothing is dereferenced.
void Record(void* user, const uint8_t* data, uint32_t size, int32_t error) {
    g_calls.push_back({static_cast<int>(reinterpret_cast<intptr_t>(user)), data, size, error});
}

// Returns a heap request with a zeroed buffer, or a null buffer for size 0. A list that accepts
// the request takes it over; the tests delete only the one that Add refused.
PendingRequest* MakeRequest(int id, uint32_t kind, uint32_t state, uint32_t size, int32_t error = 0) {
    auto* request = new PendingRequest;
    request->kind = kind;
    request->state = state;
    request->size = size;
    request->error = error;
    request->buffer = size ? new uint8_t[size]() : nullptr;
    request->completion = &Record;
    request->user = reinterpret_cast<void*>(intptr_t(id));
    return request;
}

} // namespace

TEST(PendingRequestList, CompletionPassHandsOverTheDataByKind) {
    struct Case {
        const char* what;
        uint32_t kind;
        uint32_t size;
        int32_t error;
        int dataOffset; // -1: no data
        uint32_t sizeSeen;
    };
    // Kind 3 skips 428 bytes, so of 500 bytes 72 are handed over. With 100 bytes the header does
    // not fit: the data is null and the size stays 100. An error withholds the data even for kind
    // 1.
    const Case cases[] = {
        {"kind 1", 1, 64, 0, 0, 64},
        {"kind 2", 2, 64, 0, 0, 64},
        {"kind 3 after its header", 3, 500, 0, 428, 72},
        {"kind 3 shorter than its header", 3, 100, 0, -1, 100},
        {"other kind", 7, 64, 0, -1, 64},
        {"error", 1, 64, 5, -1, 64},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        PendingRequestList::Pool pool;
        PendingRequestList list(pool);
        PendingRequest* request = MakeRequest(1, c.kind, PendingRequest::kCompleted, c.size, c.error);
        ASSERT_TRUE(list.Add(request));
        list.CompletionPass(false);
        ASSERT_EQ(g_calls.size(), 1u) << c.what;
        // The request can still be read after the pass, because passing false keeps finished
        // requests on the list.
        const uint8_t* expected = c.dataOffset < 0 ? nullptr : request->buffer + c.dataOffset;
        EXPECT_EQ(g_calls[0].data, expected) << c.what;
        EXPECT_EQ(g_calls[0].size, c.sizeSeen) << c.what;
        EXPECT_EQ(g_calls[0].error, c.error) << c.what;
        EXPECT_EQ(request->state, PendingRequest::kIdle) << c.what;
        // Idle now: the next pass calls nothing.
        list.CompletionPass(false);
        EXPECT_EQ(g_calls.size(), 1u) << c.what;
    }
}

TEST(PendingRequestList, OnlyCompletedRequestsAreCalledAndFinishedOnesAreDropped) {
    g_calls.clear();
    PendingRequestList::Pool pool;
    PendingRequestList kept(pool), dropped(pool);
    ASSERT_TRUE(kept.Add(MakeRequest(1, 1, PendingRequest::kCompleted, 8)));
    ASSERT_TRUE(kept.Add(MakeRequest(2, 1, PendingRequest::kInProgress, 8)));
    ASSERT_TRUE(dropped.Add(MakeRequest(3, 1, PendingRequest::kIdle, 8)));
    PendingRequest* running = MakeRequest(4, 1, PendingRequest::kInProgress, 8);
    ASSERT_TRUE(dropped.Add(running));
    ASSERT_TRUE(dropped.Add(MakeRequest(5, 2, PendingRequest::kCompleted, 8)));
    EXPECT_EQ(pool.FreeCount(), PendingRequestList::kPoolNodes - 5);

    kept.CompletionPass(false);
    // Passing true drops request 3, which was idle and gets no call, and request 5 after its call.
    dropped.CompletionPass(true);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].id, 1);
    EXPECT_EQ(g_calls[1].id, 5);
    EXPECT_EQ(kept.Count(), 2u);
    // Only the request still in progress stays on the second list.
    EXPECT_EQ(dropped.Count(), 1u);
    // Two nodes on the first list and one on the second remain in use.
    EXPECT_EQ(pool.FreeCount(), PendingRequestList::kPoolNodes - 3);

    // It completes later and is called, then dropped; a request added afterwards goes to the tail.
    running->state = PendingRequest::kCompleted;
    ASSERT_TRUE(dropped.Add(MakeRequest(6, 1, PendingRequest::kCompleted, 8)));
    g_calls.clear();
    dropped.CompletionPass(true);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].id, 4);
    EXPECT_EQ(g_calls[1].id, 6);
    EXPECT_EQ(dropped.Count(), 0u);

    kept.Clear();
    EXPECT_EQ(kept.Count(), 0u);
    EXPECT_EQ(pool.FreeCount(), PendingRequestList::kPoolNodes);
}

TEST(PendingRequestList, TheTwentyNodesAreShared) {
    LogCapture log;
    PendingRequestList::Pool pool;
    PendingRequestList a(pool), b(pool);
    // Odd numbers go to a and even ones to b, so each list takes half the nodes and the pool is
    // then empty for both.
    for (uint32_t i = 0; i < PendingRequestList::kPoolNodes; ++i)
        ASSERT_TRUE((i % 2 ? a : b).Add(MakeRequest(int(i), 1, PendingRequest::kIdle, 0)));
    PendingRequest* extra = MakeRequest(99, 1, PendingRequest::kIdle, 0);
    EXPECT_FALSE(a.Add(extra));
    EXPECT_TRUE(log.Contains("PendingRequestList::Add(ERROR)"));
    delete extra;
    b.Clear();
    EXPECT_EQ(pool.FreeCount(), PendingRequestList::kPoolNodes / 2);
    // The lists' destructors free the rest.
}
