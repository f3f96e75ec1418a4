// Maps resource names ("pak:file", or a plain file name in the data folder) to reference-counted
// handles. A name that a loaded pak registered points into the pak's bytes; any other name becomes a
// read request to the file reader, which completes the handle later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/qzIntrusiveList.h"
#include "engine/resource/qzResourceHandle.h"
#include "sys/os/os.h"

class qzMessageQueue;
class qzResourceManager;
class qzResourceHandleSlot;

// May change the name to read (a 128-byte buffer) and the caller data; an emptied name refuses the
// request.
using qzNameRewriteFn = void (*)(char* name, uint8_t** callerData, uint32_t* size);
// Runs when the data is present, before the loaded flag is set, outside the manager's lock.
using qzResourceLoadedFn = void (*)(qzResourceManager* manager, qzResourceHandle* handle);
// Runs when the last reference goes.
using qzResourceReleaseFn = void (*)(qzResourceManager* manager, qzResourceHandle* handle);

// Read requests: kind 5 with the handle and a 128-byte name copy (operator new[]) that the reader frees.
constexpr int32_t kMsgReadWholeFile = 5;
constexpr int32_t kReadWholeFilePriority = 50;

class qzResourceManager {
public:
    static constexpr uint32_t kBucketCount = 256;
    static constexpr uint32_t kMaxLoaders = 8;
    // Paks inside paks are mounted from memory; deeper nesting than this is refused.
    static constexpr int kMaxPakNesting = 4;

    // readQueue receives the read requests (the file reader's queue). Without one, a request for a
    // name no pak registered completes at once as a missing file.
    explicit qzResourceManager(qzMessageQueue* readQueue = nullptr);
    // Frees every handle; slots still holding one are emptied first (qzResourceHandleSlot).
    ~qzResourceManager();
    qzResourceManager(const qzResourceManager&) = delete;
    qzResourceManager& operator=(const qzResourceManager&) = delete;

    // One more reference to the handle of name, created on first use. With caller data the handle is
    // loaded on return and the data stays the caller's; without, a read is requested. None for a
    // refused name.
    qzResourceHandle* Acquire(const char* name, uint8_t* callerData = nullptr, uint32_t size = 0);
    // Remaining references; 0 when the handle was removed.
    int32_t Release(qzResourceHandle* handle);
    // Registering an extension again replaces its callbacks. False when the registry is full.
    bool RegisterLoader(const char* extension, qzNameRewriteFn rewrite, qzResourceLoadedFn loaded,
                        qzResourceReleaseFn release);

    // The reader's side: runs the extension's loaded callback, then sets the loaded flag.
    void CompleteLoad(qzResourceHandle* handle);

    // The "pak" loader.
    void OnPakLoaded(qzResourceHandle* pak);
    void OnPakReleased(qzResourceHandle* pak);

    // Whether a handle of name is in the table; takes no reference and requests nothing.
    bool HasHandle(const char* name) const;

    // Handles currently in the table.
    uint32_t HandleCount() const;

    // False for names that would leave the data folder: absolute paths and ".." parts (either slash,
    // and after the pak's colon).
    static bool IsSafeName(const char* name);
    // The text after the last dot, at most 7 characters, as one zero-padded 64-bit value.
    static uint64_t ExtensionOf(const char* name);
    static uint64_t ExtensionOf(const char* name, size_t length);

private:
    friend class qzResourceHandleSlot;
    // Under the lock: the slot holds handle, or holds nothing of this manager any more.
    void AttachSlot(qzResourceHandleSlot* slot, qzResourceHandle* handle);
    void DetachSlot(qzResourceHandleSlot* slot);

    // The bytes a pak read from a file shares with the entries it registered: freed when the last of
    // them (the pak's handle included) is gone, so an entry held past its pak never dangles.
    struct Backing {
        uint8_t* buffer;
        uint32_t users;
    };
    // The link fields come first, so a bucket walk reads one cache line per node; the name copy
    // follows the node in the same block.
    struct Node {
        uint32_t hash = 0;
        Node* next = nullptr;
        Node* prev = nullptr;
        Backing* backing = nullptr;
        bool mounted = false; // has an entry in m_mounts
        qzResourceHandle handle;
    };
    static Node* NodeOf(qzResourceHandle* handle);
    struct Loader {
        uint64_t extension;
        qzNameRewriteFn rewrite;
        qzResourceLoadedFn loaded;
        qzResourceReleaseFn release;
    };

    qzResourceHandle* AcquireChecked(const char* name, size_t length, uint8_t* callerData, uint32_t size,
                                     Backing* backing);
    Node* FindLocked(uint32_t hash, const char* name) const;
    const Loader* FindLoaderLocked(uint64_t extension) const;
    qzResourceLoadedFn LoadedCallback(uint64_t extension) const;
    void UnlinkLocked(Node* node);
    void FreeNodeLocked(Node* node);
    void CompleteWithoutReader(qzResourceHandle* handle);

    mutable sys::CriticalSection m_lock;
    qzMessageQueue* m_readQueue;
    Node* m_buckets[kBucketCount] = {};
    uint32_t m_handleCount = 0;
    uint32_t m_loaderCount = 0;
    Loader m_loaders[kMaxLoaders] = {};
    // Handles each mounted pak registered (entries and "global:" aliases), keyed by the pak's handle;
    // the pak's own bytes are never written.
    std::unordered_map<const qzResourceHandle*, std::vector<qzResourceHandle*>> m_mounts;
    // Slots holding a handle of this manager.
    qzIntrusiveList<qzResourceHandleSlot> m_slots;
};
