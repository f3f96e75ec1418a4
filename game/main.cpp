// The program's entry. Until the application frame is in place it finds the data folder, mounts the
// start-up paks through the file reader, lists what they hold and unpacks their compressed entries.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/qzFileReader.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzLz.h"
#include "engine/core/qzLzDecompressor.h"
#include "engine/core/qzPakArchive.h"
#include "engine/core/qzRelocation.h"
#include "sys/os/os.h"

namespace {

void PrintToStderr(const char* text) {
    std::fputs(text, stderr);
}

const char* const kDataFolders[] = {"../data", "./pc32/build/data", "../../../build/pc32/data",
                                    "../../build/pc32/data", "./data"};

// The executable's folder, then the first data folder that exists below it.
bool EnterDataFolder() {
    std::string base = sys::ExecutableDirectory();
    for (const char* folder : kDataFolders) {
        std::string path = base + "/" + folder;
        if (sys::SetWorkingDirectory(path.c_str())) return true;
    }
    std::fprintf(stderr, "No data folder found. Tried, below %s:\n", base.c_str());
    for (const char* folder : kDataFolders) std::fprintf(stderr, "  %s\n", folder);
    return false;
}

void WaitLoaded(qzResourceHandle* handle) {
    while (handle && !handle->IsLoaded()) sys::Sleep(1);
}

struct Unpacked {
    sys::Semaphore done{0, 1};
    qzLzStatus status = kLzPending;
    uint32_t size = 0;
};

void OnUnpacked(qzLzRequest* request) {
    auto* result = reinterpret_cast<Unpacked*>(request->userWord);
    result->status = request->status;
    result->size = request->decompressedSize;
    if (request->status == kLzDone) qzLzDecompressor::FreeOutput(request->output);
    result->done.Release();
}

// Relocates a table blob {u32 count, u32 0, entry of a table of name entries} and prints the names.
void PrintNameTable(qzResourceHandle* handle) {
    bool ok = qzRelocateResourceOnce(handle, [](uint8_t* data, size_t size) {
        if (size < 16) return false;
        uint32_t count, table;
        std::memcpy(&count, data, 4);
        std::memcpy(&table, data + 8, 4);
        return qzRelocateOffsetTable(data, size, table, count, 0) && qzRelocateOffsetField(data, size, 8, 0);
    });
    if (!ok) {
        std::printf("    (not a name table)\n");
        return;
    }
    uint32_t count;
    std::memcpy(&count, handle->data, 4);
    const uint8_t* table = qzSlotPointer(handle->data + 8);
    for (uint32_t i = 0; i < count; ++i) std::printf("    %u: %s\n", i, qzTableEntry<const char>(table, i));
}

} // namespace

int main() {
    qzSetPrintHook(PrintToStderr);
    if (!EnterDataFolder()) return 1;

    qzFileReader reader;
    if (!StartFileReaderThread(&reader)) return 1;
    qzLzDecompressor lz;
    uint32_t workers = sys::ProcessorCount();
    lz.StartDecompressionThread(workers < 2 ? 2 : (workers > 10 ? 10 : workers));

    int status = 0;
    for (uint32_t i = 0; i < 2; ++i) {
        qzResourceHandle* pak = reader.StartupPak(i);
        WaitLoaded(pak);
        std::vector<qzPakEntryView> entries;
        if (!pak || !pak->data ||
            !qzPakArchive::Parse(pak->data, pak->size, kResourceNameMax - 1, pak->name, &entries)) {
            std::printf("%s: missing or broken\n", qzFileReader::kStartupPaks[i]);
            status = 1;
            continue;
        }
        std::printf("%s: %zu entries\n", pak->name, entries.size());
        for (const qzPakEntryView& entry : entries) {
            std::string name(entry.name, entry.nameLength);
            std::printf("  %-28s %8u bytes\n", name.c_str(), entry.size);
            qzResourceHandle* handle = reader.Resources().Acquire(name.c_str());
            if (!handle) continue;
            WaitLoaded(handle);
            if (name.ends_with(".qzlz") || name.ends_with(".zlzq")) {
                Unpacked result;
                qzLzRequest request;
                request.userWord = reinterpret_cast<uintptr_t>(&result);
                request.source = handle->data;
                request.sourceSize = handle->size;
                request.completion = OnUnpacked;
                if (lz.Submit(request) != kLzSubmitRefused) result.done.Wait();
                if (result.status == kLzDone) {
                    std::printf("    unpacks to %u bytes\n", result.size);
                }
                else {
                    std::printf("    does not unpack\n");
                    status = 1;
                }
            } else if (name.ends_with(".bin")) {
                PrintNameTable(handle);
            }
            reader.Resources().Release(handle);
        }
    }

    lz.StopDecompressionThread();
    StopFileReaderThread(&reader);
    return status;
}
