// What the file-reader thread and the asynchronous loaders say to each other: the message kinds, the
// open file's holder, the pieces of a scatter read, and the loader's side the reader serves (its open
// file and its reply queue).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/qzMessageQueue.h"
#include "sys/os/os.h"

struct qzGpuHandleSlot;

// Message kinds of the file reader's queue.
constexpr int32_t kMsgQuit = 2;
constexpr int32_t kMsgOpenFile = 6;
constexpr int32_t kMsgScatterRead = 7;
constexpr int32_t kMsgHeaderThenBody = 8;
constexpr int32_t kMsgCloseFile = 9;
constexpr int32_t kQuitPriority = -1000;
constexpr int32_t kCloseFilePriority = 50;

// One open file, owned by whoever holds the holder; the reader closes it on a close message.
struct qzFileHolder {
    sys::File* file = nullptr;
    std::string path; // as opened, for the read-error line
};

// One positioned read into buffer (size bytes, owned by the piece) for a GPU-handle slot.
struct qzAsyncPiece {
    uint32_t fileOffset = 0;
    uint32_t size = 0;
    uint8_t* buffer = nullptr;
    qzGpuHandleSlot* slot = nullptr; // the renderer's slot, one reference held by the piece
    qzAsyncPiece* next = nullptr;
    bool read = false; // set by the reader when every byte arrived
};

// Requests and replies of kinds 6, 7 and 8: arg0 the loader; arg1 the file name (6), the piece list
// (7), or the header size asked for and then the buffer read (8).
struct qzAsyncMessage : qzMessage {
    using qzMessage::qzMessage;
    uint32_t bytes = 0; // kind 8 reply: bytes in the buffer
};

// What the reader needs of a loader; a request's arg0 is one of these.
class qzAsyncReadTarget {
public:
    qzFileHolder* OpenFile() const { return sys::AtomicLoad(m_file); }
    void SetOpenFile(qzFileHolder* holder) { sys::AtomicStore(m_file, holder); }
    qzMessageQueue& Replies() { return m_replies; }

protected:
    qzAsyncReadTarget() = default;
    ~qzAsyncReadTarget() = default;

private:
    qzFileHolder* m_file = nullptr;
    qzMessageQueue m_replies;
};
