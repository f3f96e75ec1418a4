/*
 * Sends file requests to a message queue and finishes them when their replies come back, so the
 * caller does not wait for the reads. Open, ReadPieces and ReadHeader each post one message and
 * raise m_pending; ProcessReplies lowers it per reply, frees what the request carried and turns
 * the pieces that were read into objects in their handle slots. Memory handed to a posted request
 * belongs to it until the reply returns it. Shutdown waits for m_pending to reach 0 before it
 * closes the file, because requests under way hold a pointer to this loader.
 */
#include "engine/render/qzAsyncLoader.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/qzLog.h"
#include "engine/render/qzGpuHandleTable.h"
#include "engine/resource/qzResourceHandle.h"
#include "engine/resource/qzResourceManager.h"

qzAsyncLoader::qzAsyncLoader(qzMessageQueue* requests, qzGpuHandleTable* table)
    : m_requests(requests), m_table(table ? table : &qzGpuHandleTable::Global()) {}

qzAsyncLoader::~qzAsyncLoader() {
    Shutdown();
}

bool qzAsyncLoader::IsOpen() const {
    qzFileHolder* holder = OpenFile();
    return holder && holder->file;
}

// True means only that the request was posted; the file is open once IsOpen says so. A second call
// is refused from the moment of posting, through m_opening, until the reply has been processed.
bool qzAsyncLoader::Open(const char* name, int32_t priority) {
    if (m_opening || OpenFile()) {
        qzPrintf("qzAsyncLoader::Open(ERROR) : a file is already open\n");
        return false;
    }
    const size_t length = name ? strnlen(name, kResourceNameMax) : 0;
    // A length equal to kResourceNameMax means no terminator was found within the limit. Refusing
    // it guarantees that the copy below, terminator included, fits.
    if (length == 0 || length >= kResourceNameMax || !qzResourceManager::IsSafeName(name)) {
        qzPrintf("qzAsyncLoader::Open(ERROR) : name refused: %.*s\n", static_cast<int>(length),
                 name ? name : "");
        return false;
    }
    char* copy = new char[kResourceNameMax];
    std::memcpy(copy, name, length + 1);
    // Cast to the base class first: the receiver gets a bare integer, and the base object's
    // address can differ from this.
    auto* request = new qzAsyncMessage(kMsgOpenFile, priority, reinterpret_cast<uintptr_t>(static_cast<qzAsyncReadTarget*>(this)),
                                       reinterpret_cast<uintptr_t>(copy));
    if (!m_requests || !m_requests->Post(request)) {
        delete request;
        delete[] copy;
        return false;
    }
    m_opening = true;
    ++m_pending;
    return true;
}

qzAsyncPiece* qzAsyncLoader::NewPiece(uint32_t fileOffset, uint32_t size, qzGpuHandleSlot* slot) {
    auto* piece = new qzAsyncPiece;
    piece->fileOffset = fileOffset;
    piece->size = size;
    // At least 1 byte, because malloc(0) may return null, which would look like a lack of memory.
    piece->buffer = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (!piece->buffer) {
        qzPrintf("qzAsyncLoader::NewPiece(ERROR) : no memory for %u bytes\n", size);
        delete piece;
        return nullptr;
    }
    piece->slot = slot;
    // Holds the slot while the read is under way; FinishPiece or FreePieces drops this reference.
    m_table->AddRef(slot);
    return piece;
}

void qzAsyncLoader::FreePieces(qzAsyncPiece* list) {
    while (qzAsyncPiece* piece = list) {
        list = piece->next;
        std::free(piece->buffer);
        m_table->Drop(piece->slot);
        delete piece;
    }
}

// Takes over the list whether or not it succeeds: a failed post frees the pieces, so the caller
// must not touch them afterwards.
bool qzAsyncLoader::ReadPieces(qzAsyncPiece* list, int32_t priority) {
    if (!list) return false;
    auto* request = new qzAsyncMessage(kMsgScatterRead, priority, reinterpret_cast<uintptr_t>(static_cast<qzAsyncReadTarget*>(this)),
                                       reinterpret_cast<uintptr_t>(list));
    if (!m_requests || !m_requests->Post(request)) {
        delete request;
        FreePieces(list);
        return false;
    }
    ++m_pending;
    return true;
}

bool qzAsyncLoader::ReadHeader(uint32_t headerSize, int32_t priority) {
    auto* request =
        new qzAsyncMessage(kMsgHeaderThenBody, priority, reinterpret_cast<uintptr_t>(static_cast<qzAsyncReadTarget*>(this)), headerSize);
    if (!m_requests || !m_requests->Post(request)) {
        delete request;
        return false;
    }
    ++m_pending;
    return true;
}

// The piece, its buffer and its slot reference are given up on every path, including a failed
// read. The buffer is freed right after the create function returns, so that function must not
// keep a pointer into it.
void qzAsyncLoader::FinishPiece(qzAsyncPiece* piece) {
    qzGpuHandleSlot* slot = piece->slot;
    const qzGpuHandleDescriptor* descriptor = slot ? slot->descriptor : nullptr;
    if (piece->read && descriptor) {
        const qzGpuHandleTable::CreateFunction* function = m_table->FindCreateFunction(descriptor);
        if (!function) {
            // The new object exists before the old one is released, so a failed create leaves the
            // slot's former content in place.
            qzPrintf("qzAsyncLoader::ProcessReplies(ERROR) : nothing creates kind %u type %u\n",
                     descriptor->kind, descriptor->objectType);
        } else if (void* object = function->create(descriptor, piece->buffer, piece->size)) {
            // A slot filled before (a placeholder) gives its object back first.
            if (slot->data && slot->release) slot->release(slot->data);
            slot->data = object;
            slot->release = function->release;
        }
    }
    std::free(piece->buffer);
    // Comes after the last use of the slot, since this may be the reference that kept it.
    m_table->Drop(slot);
    delete piece;
}

void qzAsyncLoader::ProcessReplies() {
    while (qzMessage* message = Replies().TryPop()) {
        // The cast is unchecked, so only qzAsyncMessage replies may be put on this queue.
        auto* reply = static_cast<qzAsyncMessage*>(message);
        if (m_pending > 0) --m_pending;
        switch (reply->kind) {
        case kMsgOpenFile:
            m_opening = false;
            delete[] reinterpret_cast<char*>(reply->arg1);
            break;
        case kMsgScatterRead:
            for (auto* piece = reinterpret_cast<qzAsyncPiece*>(reply->arg1); piece;) {
                // Read first, because FinishPiece deletes the piece.
                qzAsyncPiece* next = piece->next;
                FinishPiece(piece);
                piece = next;
            }
            break;
        case kMsgHeaderThenBody:
            std::free(m_header);
            // The reply brings the header buffer in the argument that held the size in the
            // request. The loader owns it until the next header or Shutdown frees it, and a null
            // one sets the size to 0.
            m_header = reinterpret_cast<uint8_t*>(reply->arg1);
            m_headerSize = m_header ? reply->bytes : 0;
            break;
        default:
            break;
        }
        delete reply;
    }
}

// Blocks until each request has been answered, so whatever serves the queue must still be running.
// A second call, such as the destructor's after an explicit one, finds nothing pending, no file
// and no header.
void qzAsyncLoader::Shutdown() {
    while (m_pending > 0) {
        ProcessReplies();
        if (m_pending > 0) sys::YieldThread();
    }
    if (qzFileHolder* holder = OpenFile()) {
        SetOpenFile(nullptr);
        // If the close cannot be posted, the holder is still ours, so the file is closed here on
        // the calling thread.
        if (!PostCloseFileMessage(m_requests, holder)) {
            sys::CloseFile(holder->file);
            delete holder;
        }
    }
    std::free(m_header);
    m_header = nullptr;
    m_headerSize = 0;
    m_table->SetLoader(ReturnEmptyHandle, nullptr);
}

// On true the holder belongs to the message; on false it stays with the caller, who must close the
// file and delete it.
bool PostCloseFileMessage(qzMessageQueue* requests, qzFileHolder* holder) {
    if (!requests || !holder) return false;
    auto* message = new qzMessage(kMsgCloseFile, kCloseFilePriority, reinterpret_cast<uintptr_t>(holder));
    if (requests->Post(message)) return true;
    delete message;
    return false;
}
