// The file reader: one thread that reads whole files for the resource manager and serves the
// asynchronous loaders' open / scatter-read / header / close requests.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/qzMessageQueue.h"
#include "engine/resource/qzResourceManager.h"
#include "sys/os/os.h"

struct qzFileReaderOptions {
    // Acquire "autoload.pak" and "global.pak" at construction and hold them until destruction.
    bool acquireStartupPaks = true;
    // Resource names are files of this folder; empty: the working folder.
    std::string dataFolder;
};

class qzFileReader {
public:
    static constexpr uint32_t kStackSize = 0x8000;
    static constexpr const char* kStartupPaks[2] = {"autoload.pak", "global.pak"};

    explicit qzFileReader(const qzFileReaderOptions& options = {});
    // Stops the thread if it still runs, releases the start-up paks, frees every handle and clears
    // the resource manager's service slot.
    ~qzFileReader();
    qzFileReader(const qzFileReader&) = delete;
    qzFileReader& operator=(const qzFileReader&) = delete;

    qzResourceManager& Resources() { return m_resources; }
    qzMessageQueue& Queue() { return m_queue; }
    // Requests the two start-up paks (done once; the constructor does it when asked to).
    void AcquireStartupPaks();
    qzResourceHandle* StartupPak(uint32_t index) const { return index < 2 ? m_startupPaks[index] : nullptr; }

    // One positioned read; false with the read-error log line, naming path, when not every byte arrived.
    static bool Read(sys::File* file, void* buffer, uint32_t bytes, uint64_t offset, const char* path);
    // Opens a file of the data folder for reading; none, with the read-error log line, on failure.
    // *path receives the path as opened.
    sys::File* OpenDataFile(const char* name, std::string* path) const;
    // Bytes this reader has asked of files (whole files, headers, pieces) since it was made.
    uint64_t BytesRequested() const { return sys::AtomicLoad(m_bytesRequested); }

    // Kind 5: reads the named file into the handle, runs its loaded callback, sets it loaded and drops
    // the reader's reference. Frees the message and the name copy.
    void ReadWholeFile(qzMessage* message);
    // Handles one message of the queue other than quit.
    void Dispatch(qzMessage* message);
    static void ThreadProc(void* reader);

    bool StartThread();
    // Posts the quit message behind every queued request and joins the thread.
    void StopThread();
    bool IsThreadRunning() const { return m_thread != nullptr; }

private:
    bool ReadCounted(sys::File* file, void* buffer, uint32_t bytes, uint64_t offset, const char* path);
    // Reads a whole pak, its header first: a file that is not a pak is refused before its body is read.
    uint8_t* ReadPak(sys::File* file, uint64_t fileSize, const char* name, const char* path);
    void ServeOpen(qzMessage* message);
    void ServeScatterRead(qzMessage* message);
    void ServeHeader(qzMessage* message);
    void ServeClose(qzMessage* message);
    void DiscardPending();

    std::string m_dataFolder;
    qzMessageQueue m_queue;
    qzResourceManager m_resources;
    qzResourceHandle* m_startupPaks[2] = {};
    sys::Thread* m_thread = nullptr;
    uint64_t m_bytesRequested = 0;
};

bool StartFileReaderThread(qzFileReader* reader);
void StopFileReaderThread(qzFileReader* reader);
