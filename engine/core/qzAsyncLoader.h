// Streams pieces of one open file through the file-reader thread: open, scatter reads into GPU-handle
// slots, a header-then-body read, close. Requests go to the reader's queue; the reader posts them back
// to the loader's reply queue, which its owner drains once per frame on the engine thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/qzMessageQueue.h"
#include "sys/os/os.h"

class qzGpuHandleTable;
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
    qzGpuHandleSlot* slot = nullptr; // one reference held by the piece
    qzAsyncPiece* next = nullptr;
    bool read = false; // set by the reader when every byte arrived
};

// Requests and replies of kinds 6, 7 and 8: arg0 the loader; arg1 the file name (6), the piece list
// (7), or the header size asked for and then the buffer read (8).
struct qzAsyncMessage : qzMessage {
    using qzMessage::qzMessage;
    uint32_t bytes = 0; // kind 8 reply: bytes in the buffer
};

class qzAsyncLoader {
public:
    // requests: the file reader's queue; table: the GPU handle table the pieces fill (none: the engine's).
    explicit qzAsyncLoader(qzMessageQueue* requests, qzGpuHandleTable* table = nullptr);
    // Shuts down; waits for the replies still due, so the reader thread must be running then.
    ~qzAsyncLoader();
    qzAsyncLoader(const qzAsyncLoader&) = delete;
    qzAsyncLoader& operator=(const qzAsyncLoader&) = delete;

    // Asks the reader to open a file of the data folder. Refused while a file is open or opening.
    bool Open(const char* name, int32_t priority);
    // A piece reading size bytes at fileOffset for slot (a reference is taken); link pieces through
    // next. None when the buffer cannot be had.
    qzAsyncPiece* NewPiece(uint32_t fileOffset, uint32_t size, qzGpuHandleSlot* slot);
    // Frees a list that was not posted, dropping its references.
    void FreePieces(qzAsyncPiece* list);
    // Posts the list (the loader owns it again when the reply comes back).
    bool ReadPieces(qzAsyncPiece* list, int32_t priority);
    // Reads min(headerSize, file size) bytes from the start; when the word at byte 8 says the header is
    // longer, that many bytes instead.
    bool ReadHeader(uint32_t headerSize, int32_t priority);

    // Engine thread, once per frame: handles the replies that have come back, without waiting.
    void ProcessReplies();
    // Waits for the replies still due, closes the file, frees the header and resets the GPU handle
    // table's loader callback.
    void Shutdown();

    bool IsOpen() const;
    bool IsOpening() const { return m_opening; }
    uint32_t Pending() const { return m_pending; }
    const uint8_t* Header() const { return m_header; }
    uint32_t HeaderSize() const { return m_headerSize; }

    // The reader's side.
    qzFileHolder* OpenFile() const;
    void SetOpenFile(qzFileHolder* holder);
    qzMessageQueue& Replies() { return m_replies; }

private:
    void FinishPiece(qzAsyncPiece* piece);

    qzMessageQueue* m_requests;
    qzGpuHandleTable* m_table;
    qzFileHolder* m_file = nullptr;
    uint32_t m_pending = 0;
    bool m_opening = false;
    qzMessageQueue m_replies;
    uint8_t* m_header = nullptr;
    uint32_t m_headerSize = 0;
};

// Kind 9: the reader closes the file and frees the holder.
bool PostCloseFileMessage(qzMessageQueue* requests, qzFileHolder* holder);
