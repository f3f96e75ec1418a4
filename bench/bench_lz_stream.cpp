// A "ZLZQ" stream of 64 chunks of level-like data decoded by the decompression manager on a
// two-worker pool, against the same chunks decoded one after the other on one thread.
#include <algorithm>
#include <vector>

#include "bench/qzBench.h"
#include "engine/resource/qzLz.h"
#include "engine/resource/qzLzDecompressor.h"
#include "tools/qzLzWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kChunks = 64;
constexpr size_t kChunkSize = size_t{512} << 10; // 32 MiB in all

uint32_t g_seed = 12345;
uint32_t Rand(uint32_t below) {
    g_seed = g_seed * 214013u + 2531011u;
    return ((g_seed >> 16) & 0x7FFF) % below;
}

// Rows of 16-bit tile indices: a wandering ground line with a fill pattern below, sparse
// decorations and platforms above, a new tile set every few hundred rows.
Bytes LevelData(size_t bytes) {
    Bytes out;
    out.reserve(bytes);
    constexpr size_t kWidth = 256;
    size_t ground = 40, row = 0;
    uint16_t base = 0x100;
    std::vector<uint16_t> line(kWidth);
    while (out.size() < bytes) {
        if (row % 300 == 0) base = static_cast<uint16_t>(0x40 * (1 + Rand(32)));
        if (Rand(4) == 0) ground = std::clamp<size_t>(ground + Rand(3) - 1, 8, 120);
        const size_t y = row % 128;
        for (size_t x = 0; x < kWidth; ++x) {
            uint16_t tile = 0;
            if (y == ground)
                tile = static_cast<uint16_t>(base + 1 + x % 3);
            else if (y > ground)
                tile = static_cast<uint16_t>(base + 4 + ((x + y) & 1) + (Rand(40) == 0 ? 2 + Rand(3) : 0));
            else if (Rand(60) == 0)
                tile = static_cast<uint16_t>(base + 16 + Rand(8));
            line[x] = tile;
        }
        for (uint16_t t : line) {
            out.push_back(static_cast<uint8_t>(t));
            out.push_back(static_cast<uint8_t>(t >> 8));
        }
        ++row;
    }
    out.resize(bytes);
    return out;
}

struct StreamData {
    Bytes raw;
    Bytes stream;
    std::vector<qzLzChunk> chunks;
    uint32_t total = 0;
    bool ok = false;
};

const StreamData& Data() {
    static const StreamData data = [] {
        StreamData d;
        d.raw = LevelData(kChunks * kChunkSize);
        d.stream = LzCompressStream(d.raw.data(), d.raw.size(), kChunkSize);
        d.ok = ParseLzSource(d.stream.data(), d.stream.size(), &d.chunks, &d.total) &&
               d.chunks.size() == kChunks && d.total == d.raw.size();
        return d;
    }();
    return data;
}

// The pool a two-core machine starts: a pool as wide as the machine would make the figure, and the
// goal that a pool twice as slow misses, depend on how many cores the machine has.
constexpr uint32_t kWorkers = 2;

void Finish(benchmark::State& state, const StreamData& d) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(d.raw.size()));
    state.counters["ratio"] = static_cast<double>(d.raw.size()) / static_cast<double>(d.stream.size());
}

void LzStreamOneThread(benchmark::State& state) {
    const StreamData& d = Data();
    if (!d.ok) {
        state.SkipWithError("the stream did not parse");
        return;
    }
    Bytes out(d.total);
    for (auto _ : state) {
        for (const qzLzChunk& c : d.chunks) {
            if (!DecompressBlock(c.block, c.blockSize, out.data() + c.outOffset, c.outSize)) {
                state.SkipWithError("DecompressBlock failed");
                return;
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (out != d.raw) state.SkipWithError("wrong output");
    Finish(state, d);
}

struct Waiter {
    sys::Semaphore done{0, 100000};
    qzLzStatus status = kLzPending;
    static void OnComplete(qzLzRequest* request) {
        auto* w = reinterpret_cast<Waiter*>(request->userWord);
        w->status = request->status;
        w->done.Release(1);
    }
};

void LzStreamPool(benchmark::State& state) {
    const StreamData& d = Data();
    if (!d.ok) {
        state.SkipWithError("the stream did not parse");
        return;
    }
    Bytes out(d.total);
    Waiter waiter;
    qzLzRequest request;
    request.userWord = reinterpret_cast<uintptr_t>(&waiter);
    request.source = d.stream.data();
    request.sourceSize = d.stream.size();
    request.output = out.data();
    request.outputCapacity = out.size();
    request.completion = Waiter::OnComplete;
    qzLzDecompressor manager;
    if (!manager.StartDecompressionThread(kWorkers)) {
        state.SkipWithError("the manager did not start");
        return;
    }
    for (auto _ : state) {
        manager.Submit(request);
        waiter.done.Wait();
        if (waiter.status != kLzDone) {
            state.SkipWithError("the stream failed");
            break;
        }
        benchmark::ClobberMemory();
    }
    manager.StopDecompressionThread();
    if (out != d.raw) state.SkipWithError("wrong output");
    state.counters["workers"] = kWorkers;
    Finish(state, d);
}

} // namespace

BENCHMARK(LzStreamOneThread)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LzStreamPool)->UseRealTime()->Unit(benchmark::kMillisecond);

QZ_FIGURE(lzStream, "lz-stream-pool-vs-one-thread", "LzStreamOneThread/real_time", "LzStreamPool/real_time",
          ">=1.2", "one thread");
