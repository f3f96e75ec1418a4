// Mounting a 64 MiB pak of 10,000 files through the file reader, against a plain read of the same file.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/qzBench.h"
#include "engine/resource/qzFileReader.h"
#include "tools/qzPakWriter.h"

namespace {

constexpr size_t kPakBytes = size_t{64} << 20;
constexpr int kEntries = 10000;
constexpr const char* kPakName = "bench.pak";

struct PakFixture {
    std::string folder;
    std::string path;
    std::vector<std::string> names;
    bool ok = false;
};

void RemoveFixture();

// Written once per run, removed at exit.
const PakFixture& Fixture() {
    static PakFixture fixture = [] {
        PakFixture f;
        const char* base = std::getenv("QZ_TEST_TMP");
        f.folder = std::string(base && *base ? base : "/tmp") + "/qzbench_pak_" + std::to_string(getpid());
        f.path = f.folder + "/" + kPakName;
        if (!sys::CreateDirectories(f.folder.c_str())) return f;
        qzPakWriter writer;
        uint32_t seed = 12345;
        const size_t fileSize = kPakBytes / kEntries - 64; // leaves room for the table and alignment
        std::vector<uint8_t> bytes(fileSize);
        for (int i = 0; i < kEntries; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "bench:dir%02d/file%05d.bin", i % 37, i);
            f.names.emplace_back(name);
            for (uint8_t& b : bytes) {
                seed = seed * 214013u + 2531011u;
                b = static_cast<uint8_t>(seed >> 16);
            }
            writer.Add(name, bytes);
        }
        f.ok = writer.WriteFile(f.path.c_str());
        return f;
    }();
    // Registered after the fixture is built, so it runs before the fixture is destroyed.
    static const bool removeAtExit = std::atexit(RemoveFixture) == 0;
    (void)removeAtExit;
    return fixture;
}

void RemoveFixture() {
    std::error_code error;
    std::filesystem::remove_all(Fixture().folder, error);
}

void PakPlainRead64M(benchmark::State& state) {
    const PakFixture& f = Fixture();
    if (!f.ok) return state.SkipWithError("the pak could not be written");
    uint64_t bytes = 0;
    for (auto _ : state) {
        sys::File* file = sys::OpenFileForRead(f.path.c_str());
        uint64_t size = 0;
        uint8_t* buffer = nullptr;
        if (!file || !sys::GetFileSize(file, &size) || !(buffer = static_cast<uint8_t*>(std::malloc(size))) ||
            !sys::ReadFileAt(file, buffer, static_cast<uint32_t>(size), 0)) {
            state.SkipWithError("plain read failed");
        }
        benchmark::DoNotOptimize(buffer);
        bytes += size;
        std::free(buffer);
        sys::CloseFile(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void PakMount64M(benchmark::State& state) {
    const PakFixture& f = Fixture();
    if (!f.ok) return state.SkipWithError("the pak could not be written");
    qzFileReader reader(qzFileReaderOptions{false, f.folder});
    if (!reader.StartThread()) return state.SkipWithError("the reader thread did not start");
    qzResourceManager& resources = reader.Resources();
    std::vector<qzResourceHandle*> handles(kEntries);
    uint64_t bytes = 0;
    for (auto _ : state) {
        qzResourceHandle* pak = resources.Acquire(kPakName);
        while (!pak->IsLoaded()) sys::Sleep(1); // polled as the engine boot does, without a busy wait
        for (int i = 0; i < kEntries; ++i) {
            handles[i] = resources.Acquire(f.names[i].c_str());
            if (!handles[i]->IsLoaded() || !handles[i]->data)
                state.SkipWithError("an entry was not registered");
        }
        bytes += pak->size;
        for (qzResourceHandle* handle : handles) resources.Release(handle);
        resources.Release(pak);
    }
    reader.StopThread();
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

} // namespace

// Wall time (the mount waits on the reader thread); two seconds of each keep the ratio steady.
BENCHMARK(PakPlainRead64M)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(PakMount64M)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

QZ_FIGURE(pakMount, "pak-mount-vs-plain-read", "PakMount64M/min_time:2.000/real_time",
          "PakPlainRead64M/min_time:2.000/real_time", "<=1.2", "plain file read");
