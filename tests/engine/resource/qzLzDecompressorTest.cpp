/*
 * Feeds compressed streams to a decompressor with a set number of workers and checks what the
 * completion callback reports for them. MakeStream produces the input together with the plain
 * bytes it must decode to; Harness builds the requests and records their completions. With hold
 * set, a completion blocks until the test grants a gate permit, which keeps its slot taken and
 * makes started, queued and refused submissions predictable. Results are read only after the
 * manager's thread has been stopped. Sources and harness are declared before the manager because
 * requests carry plain pointers to both.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/resource/qzLzDecompressor.h"
#include "tests/support/LogCapture.h"
#include "tools/qzLzWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Compressible bytes with runs and repeats, different per seed.
Bytes MakeData(size_t size, uint32_t seed) {
    Bytes data(size);
    // The first term changes every 5 bytes and the second with every byte, so the pattern repeats
    // after 105. With seed 1 the data starts 3, 43, 83, because 31 % 7 is 3. Seeds that differ by
    // a multiple of 7 give the same bytes.
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>((i / 5 + seed * 31) % 7 + (i % 3) * 40);
    return data;
}

// A "ZLZQ" stream around ready-made blocks; sizes are their decompressed sizes.
Bytes BuildStream(const std::vector<Bytes>& blocks, const std::vector<uint32_t>& sizes) {
    Bytes out = {'Z', 'L', 'Z', 'Q'};
    Put32(out, 0);
    uint32_t total = 0;
    for (uint32_t s : sizes) total += s;
    Put32(out, total);
    Put32(out, static_cast<uint32_t>(blocks.size()));
    // Offsets count from the start of the stream, and the first block follows the 16-byte header
    // and the table of 4-byte offsets: with three blocks it starts at 16 + 12 = 28. The sizes are
    // stored only as their sum.
    uint32_t offset = static_cast<uint32_t>(16 + 4 * blocks.size());
    for (const Bytes& b : blocks) {
        Put32(out, offset);
        offset += static_cast<uint32_t>(b.size());
    }
    for (const Bytes& b : blocks) out.insert(out.end(), b.begin(), b.end());
    return out;
}

// A stream of independent chunks of the given sizes; *plain receives what it decodes to.
Bytes MakeStream(const std::vector<uint32_t>& sizes, Bytes* plain) {
    std::vector<Bytes> blocks;
    plain->clear();
    for (size_t i = 0; i < sizes.size(); ++i) {
        // Each chunk gets its own seed, so chunks written to each other's place would not match
        // the expected output.
        Bytes data = MakeData(sizes[i], static_cast<uint32_t>(i + 1));
        blocks.push_back(LzCompressBlock(data.data(), data.size()));
        plain->insert(plain->end(), data.begin(), data.end());
    }
    return BuildStream(blocks, sizes);
}

// Records completions; while holding, each completion waits for a gate permit before returning,
// which keeps its slot taken.
struct Harness {
    struct Done {
        uintptr_t id;
        qzLzStatus status;
        uint32_t size;
        bool hadOutput;
        Bytes bytes;
    };

    std::mutex mutex;
    std::vector<Done> done;
    // Ids of requests sent without a buffer. The manager allocates their output, and the
    // completion has to give it back; a caller's buffer must not be freed that way.
    std::set<uintptr_t> managerBuffers;
    bool hold = false;
    sys::Semaphore entered{0, 100000};
    sys::Semaphore gate{0, 100000};
    sys::Semaphore completed{0, 100000};

    qzLzRequest Request(uintptr_t id, const Bytes& source, uint8_t* output = nullptr, size_t capacity = 0) {
        qzLzRequest r;
        r.userWord = id;
        r.source = source.data();
        r.sourceSize = source.size();
        r.output = output;
        r.outputCapacity = capacity;
        r.completion = OnComplete;
        r.userWord2 = reinterpret_cast<uintptr_t>(this);
        if (!output) {
            std::lock_guard<std::mutex> lock(mutex);
            managerBuffers.insert(id);
        }
        return r;
    }

    static void OnComplete(qzLzRequest* r) {
        auto* h = reinterpret_cast<Harness*>(r->userWord2);
        Done d{r->userWord, r->status, r->decompressedSize, r->output != nullptr, {}};
        // Copied before the output is freed below. A failed request is not read at all, as it may
        // have no output.
        if (r->status == kLzDone) d.bytes.assign(r->output, r->output + r->decompressedSize);
        {
            // The lock ends with this block, before the wait at the gate. Request takes the same
            // mutex, so holding it any longer would stop a test from building new requests while a
            // completion is held.
            std::lock_guard<std::mutex> lock(h->mutex);
            if (h->managerBuffers.count(r->userWord)) qzLzDecompressor::FreeOutput(r->output);
            h->done.push_back(std::move(d));
        }
        h->entered.Release(1);
        if (h->hold) h->gate.Wait();
        h->completed.Release(1);
    }

    // A guard against a hang, not a timing check.
    bool WaitCompleted(int count) {
        for (int i = 0; i < count; ++i)
            if (!completed.Wait(20000)) return false;
        return true;
    }
};

} // namespace

TEST(qzLzDecompressor, StreamOfThreeChunksCompletesOnceWithEveryChunkInPlace) {
    Bytes plain;
    const Bytes stream = MakeStream({100, 200, 50}, &plain);
    ASSERT_EQ(plain.size(), 350u);
    for (bool ownBuffer : {false, true}) {
        SCOPED_TRACE(ownBuffer ? "caller's buffer" : "manager's buffer");
        Harness h;
        Bytes buffer(360, 0xEE); // 10 bytes past the output stay untouched
        qzLzDecompressor manager;
        ASSERT_TRUE(manager.StartDecompressionThread(3));
        EXPECT_EQ(manager.Submit(ownBuffer ? h.Request(1, stream, buffer.data(), buffer.size())
                                           : h.Request(1, stream)),
                  kLzSubmitStarted);
        ASSERT_TRUE(h.WaitCompleted(1));
        manager.StopDecompressionThread();
        // A count of 1 shows that the three chunks, which the workers may finish in any order,
        // lead to one completion for the whole stream. No lock is needed, since the thread that
        // runs completions has ended.
        ASSERT_EQ(h.done.size(), 1u);
        EXPECT_EQ(h.done[0].status, kLzDone);
        EXPECT_EQ(h.done[0].size, 350u);
        EXPECT_EQ(h.done[0].bytes, plain);
        if (ownBuffer) {
            EXPECT_TRUE(std::equal(plain.begin(), plain.end(), buffer.begin()));
            EXPECT_EQ(Bytes(buffer.begin() + 350, buffer.end()), Bytes(10, 0xEE));
        }
    }
}

TEST(qzLzDecompressor, SingleBlockIsAStreamOfOneChunk) {
    const Bytes plain = MakeData(1000, 7);
    const Bytes block = LzCompressBlock(plain.data(), plain.size());
    Harness h;
    qzLzDecompressor manager;
    ASSERT_TRUE(manager.StartDecompressionThread(2));
    // The block goes in bare, without the "ZLZQ" header and offset table around it, and the
    // manager has to recognise it as it is.
    manager.Submit(h.Request(1, block));
    ASSERT_TRUE(h.WaitCompleted(1));
    manager.StopDecompressionThread();
    ASSERT_EQ(h.done.size(), 1u);
    EXPECT_EQ(h.done[0].status, kLzDone);
    EXPECT_EQ(h.done[0].bytes, plain);
}

TEST(qzLzDecompressor, WithTwoWorkersAThirdRequestWaitsUntilTheFirstStreamCompletes) {
    Bytes plain[3];
    const Bytes streams[3] = {MakeStream({300, 300}, &plain[0]), MakeStream({64}, &plain[1]),
                              MakeStream({10, 20, 30}, &plain[2])};
    Harness h;
    h.hold = true;
    qzLzDecompressor manager;
    ASSERT_TRUE(manager.StartDecompressionThread(2));
    EXPECT_EQ(manager.Submit(h.Request(0, streams[0])), kLzSubmitStarted);
    EXPECT_EQ(manager.Submit(h.Request(1, streams[1])), kLzSubmitStarted);
    // Both slots stay taken until a held completion returns.
    EXPECT_EQ(manager.Submit(h.Request(2, streams[2])), kLzSubmitQueued);
    EXPECT_EQ(manager.QueuedCount(), 1u);

    h.entered.Wait(); // the first stream to finish is in its completion
    EXPECT_EQ(manager.QueuedCount(), 1u);
    h.gate.Release(1);
    h.entered.Wait(); // the manager handed the slot on before taking the next completion
    EXPECT_EQ(manager.QueuedCount(), 0u);
    h.gate.Release(2);
    ASSERT_TRUE(h.WaitCompleted(3));
    manager.StopDecompressionThread();

    ASSERT_EQ(h.done.size(), 3u);
    // Ids 0 and 1 hold both slots, and the third request starts only after one of their
    // completions has returned.
    EXPECT_NE(h.done[0].id, 2u); // the queued one never completes first
    for (const Harness::Done& d : h.done) {
        EXPECT_EQ(d.status, kLzDone);
        EXPECT_EQ(d.bytes, plain[d.id]);
    }
}

TEST(qzLzDecompressor, BrokenRequestCompletesAsFailedAndPassesItsSlotOn) {
    Bytes plain;
    const Bytes good = MakeStream({120, 80}, &plain);
    Bytes badToken = {'Q', 'Z', 'L', 'Z'};
    Put32(badToken, 0);
    Put32(badToken, 10);
    badToken.insert(badToken.end(), {0, 0, 0, 2, 'a', 'b'});
    badToken.insert(badToken.end(), {50, 0, 4, 0, 0, 0, 0, 0}); // a match 50 bytes before the start
    // A chunk that decodes, placed ahead of the bad one: the failure of a later chunk has to fail
    // the whole request, even though 120 bytes were already good.
    const Bytes goodBlock = LzCompressBlock(plain.data(), 120);
    Bytes noChunks = {'Z', 'L', 'Z', 'Q'};
    Put32(noChunks, 0);
    Put32(noChunks, 0);
    Put32(noChunks, 0);
    Bytes wrongMagic = good;
    wrongMagic[0] = 'X';

    struct Case {
        const char* name;
        Bytes source;
        // 0 keeps the full size of source; another value tells the manager that the source is
        // shorter than it is.
        size_t sourceSize;
        size_t capacity; // 0: the manager allocates
    };
    // The good stream has two chunks, so its header and table take 16 + 8 = 24 bytes; a source
    // size of 20 ends after the first offset. It decodes to 120 + 80 = 200 bytes, so a capacity of
    // 150 is too small. The first byte alone makes the magic wrong.
    const Case cases[] = {
        {"wrong magic", wrongMagic, wrongMagic.size(), 0},
        {"no chunks", noChunks, noChunks.size(), 0},
        {"chunk table cut off", good, 20, 0},
        {"chunk cut off", good, good.size() - 10, 0},
        {"chunk does not decode", BuildStream({goodBlock, badToken}, {120, 10}), 0, 0},
        {"output too small", good, good.size(), 150},
        {"empty source", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Harness h;
        h.hold = true;
        Bytes buffer(c.capacity);
        qzLzDecompressor manager;
        ASSERT_TRUE(manager.StartDecompressionThread(1));
        qzLzRequest broken = h.Request(1, c.source, c.capacity ? buffer.data() : nullptr, c.capacity);
        if (c.sourceSize) broken.sourceSize = c.sourceSize;
        // A broken request is accepted like a good one, and its failure shows only in the
        // completion. With one worker and a held completion it keeps the slot, so the good request
        // behind it has to be queued.
        EXPECT_EQ(manager.Submit(broken), kLzSubmitStarted);
        EXPECT_EQ(manager.Submit(h.Request(2, good)), kLzSubmitQueued);
        h.gate.Release(2);
        ASSERT_TRUE(h.WaitCompleted(2));
        manager.StopDecompressionThread();

        ASSERT_EQ(h.done.size(), 2u);
        EXPECT_EQ(h.done[0].id, 1u);
        EXPECT_EQ(h.done[0].status, kLzFailed);
        EXPECT_EQ(h.done[0].size, 0u);
        EXPECT_EQ(h.done[0].hadOutput, c.capacity != 0); // a buffer of the manager's is gone
        EXPECT_EQ(h.done[1].id, 2u);
        EXPECT_EQ(h.done[1].status, kLzDone);
        EXPECT_EQ(h.done[1].bytes, plain);
        EXPECT_FALSE(log.Lines().empty());
    }
}

TEST(qzLzDecompressor, FullRingRefusesTheNextRequest) {
    LogCapture log;
    Bytes plain;
    const Bytes stream = MakeStream({40}, &plain);
    Harness h;
    h.hold = true;
    qzLzDecompressor manager;
    ASSERT_TRUE(manager.StartDecompressionThread(1));
    EXPECT_EQ(manager.Submit(h.Request(0, stream)), kLzSubmitStarted);
    // The running request does not take a place in the ring, so kRingSize more fit behind it and
    // the next one is refused. That makes kRingSize + 1 completions, which is also the number of
    // gate permits released below.
    for (uintptr_t id = 1; id <= qzLzDecompressor::kRingSize; ++id)
        ASSERT_EQ(manager.Submit(h.Request(id, stream)), kLzSubmitQueued) << id;
    EXPECT_EQ(manager.Submit(h.Request(9999, stream)), kLzSubmitRefused);
    EXPECT_TRUE(log.Contains("qzLzDecompressor::Submit(ERROR)"));
    EXPECT_EQ(manager.QueuedCount(), qzLzDecompressor::kRingSize);

    h.gate.Release(qzLzDecompressor::kRingSize + 1);
    ASSERT_TRUE(h.WaitCompleted(qzLzDecompressor::kRingSize + 1));
    manager.StopDecompressionThread();
    ASSERT_EQ(h.done.size(), qzLzDecompressor::kRingSize + 1);
    for (size_t i = 0; i < h.done.size(); ++i) {
        EXPECT_EQ(h.done[i].id, i); // one worker: arrival order
        EXPECT_EQ(h.done[i].bytes, plain);
    }
}

TEST(qzLzDecompressor, RequestsSubmittedBeforeTheStartRunOnceItIsUp) {
    Bytes plain;
    const Bytes stream = MakeStream({500, 500, 24}, &plain);
    Harness h;
    qzLzDecompressor manager;
    // There is no worker yet and so no free slot, which puts all four in the queue. Starting the
    // thread has to begin on them without another Submit.
    for (uintptr_t id = 0; id < 4; ++id) EXPECT_EQ(manager.Submit(h.Request(id, stream)), kLzSubmitQueued);
    ASSERT_TRUE(manager.StartDecompressionThread(2));
    ASSERT_TRUE(h.WaitCompleted(4));
    manager.StopDecompressionThread();
    ASSERT_EQ(h.done.size(), 4u);
    for (const Harness::Done& d : h.done) EXPECT_EQ(d.bytes, plain);
}

TEST(qzLzDecompressor, EveryRequestFromSeveralThreadsCompletes) {
    // Slots are handed back while requests arrive: none may be left waiting beside a free slot.
    Bytes plain;
    const Bytes stream = MakeStream({64, 64}, &plain);
    Harness h;
    // Filled before the threads start, because they build their requests without Harness::Request.
    // An id missing here would leave the manager's buffer for it unfreed.
    for (uintptr_t id = 0; id < 400; ++id) h.managerBuffers.insert(id);
    qzLzDecompressor manager;
    ASSERT_TRUE(manager.StartDecompressionThread(2));
    auto submit = [&](uintptr_t first) {
        for (uintptr_t id = first; id < first + 200; ++id) {
            qzLzRequest r;
            r.userWord = id;
            r.source = stream.data();
            r.sourceSize = stream.size();
            r.completion = Harness::OnComplete;
            r.userWord2 = reinterpret_cast<uintptr_t>(&h);
            // A refused request never completes, so the wait for 400 completions below could not
            // succeed.
            EXPECT_NE(manager.Submit(r), kLzSubmitRefused);
        }
    };
    std::thread a(submit, 0), b(submit, 200);
    a.join();
    b.join();
    ASSERT_TRUE(h.WaitCompleted(400));
    manager.StopDecompressionThread();
    ASSERT_EQ(h.done.size(), 400u);
    for (const Harness::Done& d : h.done) EXPECT_EQ(d.bytes, plain);
}

TEST(qzLzDecompressor, StopAbandonsWhatIsQueuedAndRefusesLaterRequests) {
    LogCapture log;
    Bytes plain;
    const Bytes stream = MakeStream({2000, 2000}, &plain);
    Harness h;
    h.hold = true;
    qzLzDecompressor manager;
    ASSERT_TRUE(manager.StartDecompressionThread(1));
    EXPECT_EQ(manager.Submit(h.Request(0, stream)), kLzSubmitStarted);
    EXPECT_EQ(manager.Submit(h.Request(1, stream)), kLzSubmitQueued);
    EXPECT_EQ(manager.Submit(h.Request(2, stream)), kLzSubmitQueued);
    h.entered.Wait(); // the manager sits in the first completion

    // Needs a thread of its own, because stopping waits for the held completion to return, and
    // this test opens the gate only after it has seen the refusal. A call from here would block
    // for good.
    std::thread stopper([&] { manager.StopDecompressionThread(); });
    // Once refused, the quit flag is up; only then let the completion return.
    while (manager.Submit(h.Request(3, stream)) != kLzSubmitRefused || !log.Contains("has stopped"))
        sys::YieldThread();
    h.gate.Release(1);
    stopper.join();

    EXPECT_TRUE(log.Contains("has stopped"));
    // Only the request that was already running reports back. Those still in the queue, including
    // any copies of id 3 accepted before the quit flag went up, are dropped without a call to
    // their completion.
    ASSERT_EQ(h.done.size(), 1u);
    EXPECT_EQ(h.done[0].id, 0u);
    EXPECT_EQ(manager.Submit(h.Request(4, stream)), kLzSubmitRefused);
}
