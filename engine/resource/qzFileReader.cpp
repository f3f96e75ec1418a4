/*
 * Serves file requests taken from one message queue, normally on a dedicated thread and, for what
 * is left over at destruction, on the destroying thread. Whole-file reads end in the resource
 * handle: data and size are stored, the load is completed, and the message is freed here. Open,
 * scatter-read and header requests instead go back to the loader's reply queue as the same message
 * object, on failure too, so a loader gets one reply per request. A close request is freed without
 * a reply. An open must be served before the reads that use its holder, and the close comes last
 * because it deletes that holder.
 */
#include "engine/resource/qzFileReader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/core/qzThread.h"
#include "engine/resource/qzAsyncReadTarget.h"
#include "engine/resource/qzPakArchive.h"

namespace {

// Whole files are kept 64-byte aligned, so the aligned records inside paks stay aligned in memory.
constexpr size_t kFileAlignment = 64;

// Rounds the size up to a multiple of 64, which aligned_alloc expects: 100 becomes 163 and then,
// with the low six bits cleared, 128. The padding is not initialised, and the buffer is released
// with std::free.
uint8_t* AllocateFileBuffer(uint64_t size) {
    const uint64_t rounded = (size + kFileAlignment - 1) & ~uint64_t{kFileAlignment - 1};
    return static_cast<uint8_t*>(std::aligned_alloc(kFileAlignment, static_cast<size_t>(rounded)));
}

void LogReadError(uint32_t error, const char* path) {
    qzPrintf("qzFileReader::Read(ERROR) : File not succesful - Error code: %u (%s)\n", error,
             path ? path : "no file name");
}

bool IsPak(const qzResourceHandle* handle) {
    static const uint64_t kPakExtension = qzResourceManager::ExtensionOf(".pak");
    return handle->extension == kPakExtension;
}

} // namespace

qzFileReader::qzFileReader(const qzFileReaderOptions& options)
    : m_dataFolder(options.dataFolder), m_resources(&m_queue) {
    qzServices::Set(qzServices::kSlot_ResourceManager, &m_resources);
    if (options.acquireStartupPaks) AcquireStartupPaks();
}

// The order matters: the thread must be gone before this thread drains the queue, and draining
// still uses the resource manager, so the pak references and the service slot go last.
qzFileReader::~qzFileReader() {
    StopThread();
    DiscardPending();
    for (qzResourceHandle*& pak : m_startupPaks) {
        m_resources.Release(pak);
        pak = nullptr;
    }
    qzServices::ClearIf(qzServices::kSlot_ResourceManager, &m_resources);
}

void qzFileReader::AcquireStartupPaks() {
    for (uint32_t i = 0; i < 2; ++i)
        if (!m_startupPaks[i]) m_startupPaks[i] = m_resources.Acquire(kStartupPaks[i]);
}

bool qzFileReader::Read(sys::File* file, void* buffer, uint32_t bytes, uint64_t offset, const char* path) {
    uint32_t error = 0;
    if (sys::ReadFileAt(file, buffer, bytes, offset, &error)) return true;
    LogReadError(error, path);
    return false;
}

bool qzFileReader::ReadCounted(sys::File* file, void* buffer, uint32_t bytes, uint64_t offset,
                               const char* path) {
    // Counted before the read, so a failed read counts as well. The add is atomic because
    // BytesRequested may be called while the reader thread is working.
    sys::AtomicAdd(m_bytesRequested, uint64_t{bytes});
    return Read(file, buffer, bytes, offset, path);
}

sys::File* qzFileReader::OpenDataFile(const char* name, std::string* path) const {
    uint32_t error = 0;
    sys::File* file = nullptr;
    *path = m_dataFolder.empty() ? std::string(name) : m_dataFolder + "/" + name;
    // The path is already filled in here, so the error line can name it even for a refused name,
    // which never reaches the open call.
    if (!qzResourceManager::IsSafeName(name)) {
        qzPrintf("qzFileReader::OpenDataFile(ERROR) : name leaves the data folder: %s\n", name);
        error = EINVAL;
    } else {
        file = sys::OpenFileForRead(path->c_str(), &error);
    }
    if (!file) LogReadError(error, path->c_str());
    return file;
}

uint8_t* qzFileReader::ReadPak(sys::File* file, uint64_t fileSize, const char* name, const char* path) {
    uint8_t header[sizeof(qzPakHeader)] = {};
    // A file shorter than a header is read as far as it goes and the rest of the header stays
    // zero; an empty file is not read at all. CheckHeader gets the true file size to judge by.
    const uint32_t headerBytes = fileSize < sizeof header ? static_cast<uint32_t>(fileSize) : sizeof header;
    if (headerBytes > 0 && !ReadCounted(file, header, headerBytes, 0, path)) return nullptr;
    if (!qzPakArchive::CheckHeader(header, fileSize, path)) return nullptr;
    // A pak that passed holds at least its header.
    const uint32_t size = static_cast<uint32_t>(fileSize);
    uint8_t* buffer = AllocateFileBuffer(size);
    if (!buffer) {
        qzPrintf("qzFileReader::ReadWholeFile(ERROR) : no memory for %s\n", name);
        return nullptr;
    }
    std::memcpy(buffer, header, headerBytes);
    // The header bytes were copied from the first read, so the second starts right behind them and
    // no byte of the pak is read twice.
    if (!ReadCounted(file, buffer + headerBytes, size - headerBytes, headerBytes, path)) {
        std::free(buffer);
        return nullptr;
    }
    return buffer;
}

void qzFileReader::ReadWholeFile(qzMessage* message) {
    auto* handle = reinterpret_cast<qzResourceHandle*>(message->arg0);
    char* name = reinterpret_cast<char*>(message->arg1);
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    std::string path;
    if (sys::File* file = OpenDataFile(name, &path)) {
        uint64_t fileSize = 0;
        if (!sys::GetFileSize(file, &fileSize)) {
            LogReadError(EIO, path.c_str());
        } else if (fileSize > 0xFFFFFFFFu) {
            // The handle's size and the read length are 32-bit, so a larger file would be silently
            // truncated by the casts below.
            qzPrintf("qzFileReader::ReadWholeFile(ERROR) : %s is larger than 4 GiB\n", path.c_str());
        } else if (IsPak(handle)) {
            buffer = ReadPak(file, fileSize, name, path.c_str());
        } else if (fileSize > 0) {
            buffer = AllocateFileBuffer(fileSize);
            if (!buffer) {
                qzPrintf("qzFileReader::ReadWholeFile(ERROR) : no memory for %s\n", name);
            } else if (!ReadCounted(file, buffer, static_cast<uint32_t>(fileSize), 0, path.c_str())) {
                std::free(buffer);
                buffer = nullptr;
            }
        }
        if (buffer) size = static_cast<uint32_t>(fileSize);
        sys::CloseFile(file);
    }
    // Both fields must be set before CompleteLoad, since the loaded callback and waiters look at
    // them. A failed or empty file still completes, with null data and size 0, so nobody waits
    // forever.
    handle->data = buffer;
    handle->size = size;
    m_resources.CompleteLoad(handle);
    m_resources.Release(handle);
    delete[] name;
    delete message;
}

void qzFileReader::ServeOpen(qzMessage* message) {
    auto* loader = reinterpret_cast<qzAsyncReadTarget*>(message->arg0);
    const char* name = reinterpret_cast<const char*>(message->arg1);
    std::string path;
    // The loader takes over the holder. After a failed open none is set, and the reply alone goes
    // back.
    if (sys::File* file = name ? OpenDataFile(name, &path) : nullptr)
        loader->SetOpenFile(new qzFileHolder{file, std::move(path)});
    loader->Replies().Post(message);
}

void qzFileReader::ServeScatterRead(qzMessage* message) {
    auto* loader = reinterpret_cast<qzAsyncReadTarget*>(message->arg0);
    qzFileHolder* holder = loader->OpenFile();
    sys::File* file = holder ? holder->file : nullptr;
    if (!file) qzPrintf("qzFileReader::ScatterRead(ERROR) : no open file\n");
    // Each piece carries its own result, so one failed piece does not stop the others. Without an
    // open file the whole list is still walked and marked unread.
    for (auto* piece = reinterpret_cast<qzAsyncPiece*>(message->arg1); piece; piece = piece->next)
        piece->read = file && piece->buffer &&
                      ReadCounted(file, piece->buffer, piece->size, piece->fileOffset, holder->path.c_str());
    loader->Replies().Post(message);
}

void qzFileReader::ServeHeader(qzMessage* message) {
    auto* request = static_cast<qzAsyncMessage*>(message);
    auto* loader = reinterpret_cast<qzAsyncReadTarget*>(request->arg0);
    // arg1 is the wanted byte count on the way in and carries the buffer pointer on the way back,
    // so it has to be saved first.
    const uint64_t wanted = request->arg1;
    qzFileHolder* holder = loader->OpenFile();
    sys::File* file = holder ? holder->file : nullptr;
    uint64_t fileSize = 0;
    uint8_t* buffer = nullptr;
    uint32_t bytes = 0;
    if (!file || !sys::GetFileSize(file, &fileSize)) {
        qzPrintf("qzFileReader::ReadHeader(ERROR) : no open file\n");
    } else {
        bytes = static_cast<uint32_t>(wanted < fileSize ? wanted : fileSize);
        buffer = bytes ? AllocateFileBuffer(bytes) : nullptr;
        if (buffer && !ReadCounted(file, buffer, bytes, 0, holder->path.c_str())) {
            std::free(buffer);
            buffer = nullptr;
        }
        if (buffer && bytes >= 12) {
            uint32_t body;
            std::memcpy(&body, buffer + 8, 4);
            // The word at byte 8 is taken as the size needed. With 64 bytes wanted, a size of 200
            // and a 500-byte file, the first 64 bytes are dropped and 200 are read again from
            // offset 0. A size of 40 keeps the 64-byte buffer as it is.
            if (body > bytes) {
                std::free(buffer);
                buffer = nullptr;
                if (body > fileSize) {
                    qzPrintf("qzFileReader::ReadHeader(ERROR) : size %u larger than the file (%llu bytes)\n",
                             body, static_cast<unsigned long long>(fileSize));
                } else {
                    bytes = body;
                    buffer = AllocateFileBuffer(bytes);
                    if (buffer && !ReadCounted(file, buffer, bytes, 0, holder->path.c_str())) {
                        std::free(buffer);
                        buffer = nullptr;
                    }
                }
            }
        }
        if (!buffer) bytes = 0;
    }
    request->arg1 = reinterpret_cast<uintptr_t>(buffer);
    request->bytes = bytes;
    loader->Replies().Post(request);
}

void qzFileReader::ServeClose(qzMessage* message) {
    auto* holder = reinterpret_cast<qzFileHolder*>(message->arg0);
    if (holder) sys::CloseFile(holder->file);
    delete holder;
    delete message;
}

void qzFileReader::Dispatch(qzMessage* message) {
    switch (message->kind) {
    case kMsgReadWholeFile:
        ReadWholeFile(message);
        break;
    case kMsgOpenFile:
        ServeOpen(message);
        break;
    case kMsgScatterRead:
        ServeScatterRead(message);
        break;
    case kMsgHeaderThenBody:
        ServeHeader(message);
        break;
    case kMsgCloseFile:
        ServeClose(message);
        break;
    default:
        // Not ours to free: its sender owns it.
        qzPrintf("qzFileReader::ThreadProc(ERROR) : unknown message kind %d\n", message->kind);
        break;
    }
}

void qzFileReader::ThreadProc(void* reader) {
    auto* self = static_cast<qzFileReader*>(reader);
    for (;;) {
        qzMessage* message = self->m_queue.Receive();
        // The quit message lives on StopThread's stack, so it is neither dispatched nor freed.
        if (message->kind == kMsgQuit) return;
        self->Dispatch(message);
    }
}

bool qzFileReader::StartThread() {
    if (m_thread) return true;
    m_thread = qzStartThread(&qzFileReader::ThreadProc, this, kStackSize);
    if (!m_thread) qzPrintf("qzFileReader::StartThread(ERROR) : the thread did not start\n");
    return m_thread != nullptr;
}

void qzFileReader::StopThread() {
    if (!m_thread) return;
    qzMessage quit(kMsgQuit, kQuitPriority);
    m_queue.Post(&quit);
    JoinThread(m_thread);
    m_thread = nullptr;
    // Unlinked only after the join, when the thread no longer uses the queue, and before this
    // stack frame and the message in it disappear.
    m_queue.Unlink(&quit);
}

void qzFileReader::DiscardPending() {
    // Requests nobody will serve now: whole-file reads are dropped, the loaders' requests are served so
    // their replies and files are accounted for.
    while (qzMessage* message = m_queue.TryPop()) {
        if (message->kind == kMsgReadWholeFile) {
            // Gives back what ReadWholeFile would have: the reader's reference, the name copy and
            // the message.
            m_resources.Release(reinterpret_cast<qzResourceHandle*>(message->arg0));
            delete[] reinterpret_cast<char*>(message->arg1);
            delete message;
        } else if (message->kind != kMsgQuit) {
            // Replies are posted from here, so the loaders that sent these requests must still
            // exist while the reader is destroyed.
            Dispatch(message);
        }
    }
}

bool StartFileReaderThread(qzFileReader* reader) {
    return reader && reader->StartThread();
}

void StopFileReaderThread(qzFileReader* reader) {
    if (reader) reader->StopThread();
}
