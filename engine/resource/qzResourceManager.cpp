/*
 * Keeps resource handles in a hash table by name and frees each one with its last reference.
 * Acquire finds or creates a node, whose bytes come from the caller or from a read request posted
 * to the queue; both routes end in CompleteLoad, which runs the extension's callback and then sets
 * the loaded flag. For a pak, that callback feeds the entries back through AcquireChecked as
 * memory inside the pak, so nested paks mount recursively on one thread. The table, loaders,
 * mounts and slots share m_lock, which a thread may take again while holding it, so it must be
 * re-entrant.
 */
#include "engine/resource/qzResourceManager.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/qzHash.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzMessageQueue.h"
#include "engine/resource/qzLoadSignal.h"
#include "engine/resource/qzPakArchive.h"
#include "engine/resource/qzResourceHandleSlot.h"

namespace {

constexpr const char kGlobalPrefix[] = "global:";
static_assert(sizeof(kGlobalPrefix) - 1 == kPakGlobalPrefixLength);

// The key is the raw characters in memory order: "pak" gives 0x6B6170 on a little-endian machine.
// Extensions that agree in their first seven characters share a key, and an empty one gives 0, the
// same as a name without a dot.
uint64_t PackExtension(const char* text, size_t length) {
    uint64_t value = 0;
    std::memcpy(&value, text, length < 7 ? length : 7);
    return value;
}

bool HasGlobalPrefix(const char* name) {
    return std::strncmp(name, kGlobalPrefix, kPakGlobalPrefixLength) == 0;
}

// Paks being mounted on this thread, outermost first: a pak inside a pak is mounted from memory
// while its outer pak is still registering.
thread_local const char* t_mounting[qzResourceManager::kMaxPakNesting];
thread_local int t_pakDepth = 0;

// An entry naming a pak that is being mounted would hold that pak forever.
bool NamesMountingPak(const char* name) {
    // Only the first t_pakDepth pointers count; those above may be left from mounts that have
    // ended.
    for (int i = 0; i < t_pakDepth; ++i)
        if (std::strcmp(t_mounting[i], name) == 0) return true;
    return false;
}

} // namespace

qzResourceManager::qzResourceManager(qzMessageQueue* readQueue)
    : m_lock(kEngineLockSpinCount), m_readQueue(readQueue) {
    RegisterLoader(
        "pak", nullptr, [](qzResourceManager* manager, qzResourceHandle* pak) { manager->OnPakLoaded(pak); },
        [](qzResourceManager* manager, qzResourceHandle* pak) { manager->OnPakReleased(pak); });
}

// Reference counts are ignored and no release callback runs. A shared pak buffer is still freed
// once, because each node gives up its own use of the backing.
qzResourceManager::~qzResourceManager() {
    sys::Lock lock(m_lock);
    // The handles go with this manager: their slots must not release them through it later.
    while (qzListLink<qzResourceHandleSlot>* link = m_slots.head) {
        qzResourceHandleSlot* slot = link->item;
        m_slots.Unlink(link);
        slot->m_owner = nullptr;
        slot->m_handle = nullptr;
    }
    // Must precede the node loop: with no release callbacks, mounted nodes keep their flag, and
    // FreeNodeLocked's erase then simply finds nothing.
    m_mounts.clear();
    for (Node*& bucket : m_buckets) {
        while (Node* node = bucket) {
            bucket = node->next;
            FreeNodeLocked(node);
        }
    }
}

void qzResourceManager::AttachSlot(qzResourceHandleSlot* slot, qzResourceHandle* handle) {
    sys::Lock lock(m_lock);
    slot->m_owner = this;
    slot->m_handle = handle;
    m_slots.PushBack(&slot->m_link, slot);
}

// Leaves the reference count alone; the slot's Hold drops the old reference afterwards, once the
// new handle is attached.
void qzResourceManager::DetachSlot(qzResourceHandleSlot* slot) {
    sys::Lock lock(m_lock);
    m_slots.Unlink(&slot->m_link);
    slot->m_owner = nullptr;
    slot->m_handle = nullptr;
}

bool qzResourceManager::IsSafeName(const char* name) {
    if (!name || name[0] == '/' || name[0] == '\\') return false;
    const char* part = name;
    for (const char* p = name;; ++p) {
        const char c = *p;
        // A colon ends a part like a slash does, so "a.pak:../b" is refused at its second part.
        // Only a part of exactly two dots counts: "a..b" and "..." pass.
        if (c == '/' || c == '\\' || c == ':' || c == 0) {
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (c == 0) return true;
            part = p + 1;
        }
    }
}

uint64_t qzResourceManager::ExtensionOf(const char* name) {
    return name ? ExtensionOf(name, std::strlen(name)) : 0;
}

// Searches backwards, so the last dot decides: "base.pak:ui.tex" yields "tex" and goes to that
// loader, not to the pak's. Testing name[i - 1] lets the unsigned index stop at 0 without
// wrapping.
uint64_t qzResourceManager::ExtensionOf(const char* name, size_t length) {
    for (size_t i = length; i > 0; --i)
        if (name[i - 1] == '.') return PackExtension(name + i, length - i);
    return 0;
}

bool qzResourceManager::RegisterLoader(const char* extension, qzNameRewriteFn rewrite,
                                       qzResourceLoadedFn loaded, qzResourceReleaseFn release) {
    const uint64_t key = PackExtension(extension, std::strlen(extension));
    sys::Lock lock(m_lock);
    for (uint32_t i = 0; i < m_loaderCount; ++i) {
        if (m_loaders[i].extension == key) {
            m_loaders[i] = {key, rewrite, loaded, release};
            return true;
        }
    }
    if (m_loaderCount >= kMaxLoaders) {
        qzPrintf("qzResourceManager::RegisterLoader(ERROR) : no room for extension %s\n", extension);
        return false;
    }
    m_loaders[m_loaderCount++] = {key, rewrite, loaded, release};
    return true;
}

const qzResourceManager::Loader* qzResourceManager::FindLoaderLocked(uint64_t extension) const {
    for (uint32_t i = 0; i < m_loaderCount; ++i)
        if (m_loaders[i].extension == extension) return &m_loaders[i];
    return nullptr;
}

// Copies the pointer out under the lock so that CompleteLoad can call it with the lock released.
qzResourceLoadedFn qzResourceManager::LoadedCallback(uint64_t extension) const {
    sys::Lock lock(m_lock);
    const Loader* loader = FindLoaderLocked(extension);
    return loader ? loader->loaded : nullptr;
}

// Steps back from the embedded handle to the node around it, so the handle must be one that a
// manager created, never a free-standing qzResourceHandle.
qzResourceManager::Node* qzResourceManager::NodeOf(qzResourceHandle* handle) {
    return reinterpret_cast<Node*>(reinterpret_cast<char*>(handle) - offsetof(Node, handle));
}

qzResourceManager::Node* qzResourceManager::FindLocked(uint32_t hash, const char* name) const {
    // Equal hashes are not enough: names that collide keep handles of their own.
    for (Node* node = m_buckets[hash & (kBucketCount - 1)]; node; node = node->next)
        if (node->hash == hash && std::strcmp(node->handle.name, name) == 0) return node;
    return nullptr;
}

bool qzResourceManager::HasHandle(const char* name) const {
    if (!name) return false;
    // The bounded scan reads at most 128 characters, so an overlong name is rejected without
    // looking for its end.
    const size_t length = strnlen(name, kResourceNameMax);
    if (length == 0 || length >= kResourceNameMax) return false;
    const uint32_t hash = HashString(name, length);
    sys::Lock lock(m_lock);
    return FindLocked(hash, name) != nullptr;
}

qzResourceHandle* qzResourceManager::Acquire(const char* name, uint8_t* callerData, uint32_t size) {
    if (!name) return nullptr;
    const size_t length = strnlen(name, kResourceNameMax);
    if (length == 0 || length >= kResourceNameMax) {
        qzPrintf("qzResourceManager::Acquire(ERROR) : name empty or longer than %u characters\n",
                 kResourceNameMax - 1);
        return nullptr;
    }
    if (!IsSafeName(name)) {
        qzPrintf("qzResourceManager::Acquire(ERROR) : name leaves the data folder: %s\n", name);
        return nullptr;
    }
    return AcquireChecked(name, length, callerData, size, nullptr);
}

// Expects a name already checked, of at most 127 characters, with its NUL at name[length], since
// length + 1 bytes are copied. The caller receives one reference.
qzResourceHandle* qzResourceManager::AcquireChecked(const char* name, size_t length, uint8_t* callerData,
                                                    uint32_t size, Backing* backing) {
    const uint32_t hash = HashString(name, length);
    const uint64_t extension = ExtensionOf(name, length);
    char* readName = nullptr;
    Node* node = nullptr;
    {
        sys::Lock lock(m_lock);
        // An existing handle wins and the caller data passed in is ignored. A name listed twice in
        // a pak therefore yields the same handle with two references, matching its two places in
        // the mount's list.
        if (Node* found = FindLocked(hash, name)) {
            sys::AtomicIncrement(found->handle.refCount);
            return &found->handle;
        }
        const Loader* loader = FindLoaderLocked(extension);
        if (loader && loader->rewrite) {
            char buffer[kResourceNameMax];
            std::memcpy(buffer, name, length + 1);
            // Runs with the lock held. It changes only what is read: the handle keeps the
            // requested name, so later lookups of that name still find it.
            loader->rewrite(buffer, &callerData, &size);
            buffer[kResourceNameMax - 1] = 0;
            // Nothing has been allocated or linked yet, so refusing here needs no cleanup.
            if (buffer[0] == 0) return nullptr;
            // A rewritten name is checked again because it is about to become a path to read; when
            // the rewrite supplies data, no file is opened.
            if (!callerData && !IsSafeName(buffer)) {
                qzPrintf("qzResourceManager::Acquire(ERROR) : name leaves the data folder: %s\n", buffer);
                return nullptr;
            }
            if (!callerData) {
                readName = new char[kResourceNameMax];
                std::memcpy(readName, buffer, kResourceNameMax);
            }
        } else if (!callerData) {
            readName = new char[kResourceNameMax];
            std::memcpy(readName, name, length + 1);
        }

        // One block for the node and its name copy: half the heap calls, and the name sits beside the
        // fields a lookup reads.
        node = new (::operator new(sizeof(Node) + length + 1)) Node;
        node->hash = hash;
        qzResourceHandle& handle = node->handle;
        handle.extension = extension;
        handle.refCount = 1;
        handle.flags = callerData ? kResourceCallerOwned : 0;
        handle.name = reinterpret_cast<char*>(node + 1);
        std::memcpy(handle.name, name, length + 1);
        if (callerData) {
            handle.data = callerData;
            handle.size = size;
            node->backing = backing;
            if (backing) ++backing->users;
        } else {
            // The reader's reference, taken before anyone else can see the handle.
            handle.refCount = 2;
        }
        // Linked under the same lock as the lookup above, so two threads asking for one name
        // cannot both create a node. From here others can find the handle before it is loaded, and
        // must wait for the flag.
        Node*& bucket = m_buckets[hash & (kBucketCount - 1)];
        node->next = bucket;
        if (bucket) bucket->prev = node;
        bucket = node;
        ++m_handleCount;
    }

    qzResourceHandle* handle = &node->handle;
    // Outside the lock scope, because the loaded callback may register further handles or take
    // long.
    if (callerData) {
        CompleteLoad(handle);
        return handle;
    }
    if (!m_readQueue) {
        delete[] readName;
        CompleteWithoutReader(handle);
        return handle;
    }
    auto* request = new qzMessage(kMsgReadWholeFile, kReadWholeFilePriority,
                                  reinterpret_cast<uintptr_t>(handle), reinterpret_cast<uintptr_t>(readName));
    // A successful post hands the request and the name to the reader; after a failed one both are
    // still owned here.
    if (!m_readQueue->Post(request)) {
        delete request;
        delete[] readName;
        CompleteWithoutReader(handle);
    }
    return handle;
}

// Plays the reader's part for a handle created with two references: it finishes the load with null
// data and size 0, then drops the reader's reference, leaving the caller's.
void qzResourceManager::CompleteWithoutReader(qzResourceHandle* handle) {
    qzPrintf("qzResourceManager::Acquire(ERROR) : no reader for %s\n", handle->name);
    CompleteLoad(handle);
    Release(handle);
}

void qzResourceManager::CompleteLoad(qzResourceHandle* handle) {
    if (qzResourceLoadedFn loaded = LoadedCallback(handle->extension)) loaded(this, handle);
    // Set only after the callback, so whoever sees a pak as loaded also finds its entries
    // registered. The notification follows the flag for the same reason: a waiter that looks again
    // must find it set.
    AtomicOrFlags(&handle->flags, kResourceLoaded);
    qzLoadSignal::Notify();
}

int32_t qzResourceManager::Release(qzResourceHandle* handle) {
    if (!handle) return 0;
    Node* node = NodeOf(handle);
    // Counts above 1 drop without the lock; the last reference is dropped under it, so a concurrent
    // Acquire of the name either sees the handle alive or no longer finds it.
    for (;;) {
        const int32_t count = sys::AtomicLoad(handle->refCount);
        if (count <= 1) break;
        // With a count of 3 this stores 2 and returns 2. If another thread changed the count in
        // between, nothing is stored and the loop reads it again.
        if (sys::AtomicCompareExchange(handle->refCount, count - 1, count) == count) return count - 1;
    }
    sys::Lock lock(m_lock);
    // The count may have risen while waiting for the lock: if an Acquire made it 2, this leaves 1
    // and the handle stays in the table.
    const int32_t left = sys::AtomicDecrement(handle->refCount);
    if (left != 0) return left > 0 ? left : 0;
    // Out of the table first: a callback that acquires the same name gets a new handle.
    UnlinkLocked(node);
    if (const Loader* loader = FindLoaderLocked(handle->extension))
        if (loader->release) loader->release(this, handle);
    FreeNodeLocked(node);
    return 0;
}

// A node without a predecessor is the head of its bucket, so the bucket itself must be moved on to
// the next node.
void qzResourceManager::UnlinkLocked(Node* node) {
    if (node->prev)
        node->prev->next = node->next;
    else
        m_buckets[node->hash & (kBucketCount - 1)] = node->next;
    if (node->next) node->next->prev = node->prev;
    node->prev = node->next = nullptr;
}

void qzResourceManager::FreeNodeLocked(Node* node) {
    // Normally the release callback took the pak's registrations already; a replaced "pak" loader
    // leaves them, and they must not be found under a later node at the same address.
    if (node->mounted) m_mounts.erase(&node->handle);
    // The backing is tested before the caller-owned flag because pak entries carry both: their
    // data points into the shared buffer and must not be freed by itself. Data with neither goes
    // to std::free, so the reader has to allocate it with malloc.
    if (Backing* backing = node->backing) {
        if (--backing->users == 0) {
            std::free(backing->buffer);
            delete backing;
        }
    } else if (!(node->handle.flags & kResourceCallerOwned)) {
        std::free(node->handle.data);
    }
    // The node was built by placement new in a larger raw block, so destruction and deallocation
    // are separate steps; the name goes with the block.
    node->~Node();
    ::operator delete(node);
    --m_handleCount;
}

uint32_t qzResourceManager::HandleCount() const {
    sys::Lock lock(m_lock);
    return m_handleCount;
}

void qzResourceManager::OnPakLoaded(qzResourceHandle* pak) {
    if (!pak->data) return; // a missing pak registers nothing; its read already logged
    if (t_pakDepth >= kMaxPakNesting) {
        qzPrintf("qzResourceManager::OnPakLoaded(ERROR) : %s: paks nested too deep\n", pak->name);
        return;
    }
    std::vector<qzPakEntryView> entries;
    if (!qzPakArchive::Parse(pak->data, pak->size, kResourceNameMax - 1, pak->name, &entries)) return;
    // All entries are checked before the first is registered, so one refused name leaves the whole
    // pak unmounted with nothing to undo. A pak listing itself would hold a reference to itself
    // and never reach zero.
    for (const qzPakEntryView& entry : entries) {
        const bool global = HasGlobalPrefix(entry.name);
        const char* shortName = global ? entry.name + kPakGlobalPrefixLength : nullptr;
        if (!IsSafeName(entry.name) || (global && *shortName == 0) ||
            std::strcmp(entry.name, pak->name) == 0 || (global && std::strcmp(shortName, pak->name) == 0) ||
            NamesMountingPak(entry.name) || (global && NamesMountingPak(shortName))) {
            qzPrintf("qzResourceManager::OnPakLoaded(ERROR) : %s: entry name refused: %s\n", pak->name,
                     entry.name);
            return;
        }
    }

    Backing* backing = nullptr;
    {
        sys::Lock lock(m_lock);
        Node* node = NodeOf(pak);
        // A pak completed a second time keeps its first mount; registering again would take
        // references that no release gives back.
        if (m_mounts.count(pak)) return;
        if (node->backing) {
            backing = node->backing; // a pak inside a pak: its entries share the outer bytes
        } else if (!(pak->flags & kResourceCallerOwned)) {
            // The count starts at 1 for the pak itself, and each new entry handle adds one: two
            // new entries, one with a "global:" alias, make 4. Bytes owned by a caller get no
            // backing, so that caller must keep them alive as long as any entry is in use.
            backing = new Backing{pak->data, 1};
            node->backing = backing;
        }
    }

    std::vector<qzResourceHandle*> registered;
    // Doubled for the case where each entry also has an alias.
    registered.reserve(entries.size() * 2);
    // Pushed before the loop because an entry that is itself a pak mounts inside AcquireChecked
    // and checks its names against this stack. The depth test above keeps the index in range.
    t_mounting[t_pakDepth++] = pak->name;
    for (const qzPakEntryView& entry : entries) {
        if (qzResourceHandle* handle =
                AcquireChecked(entry.name, entry.nameLength, entry.data, entry.size, backing))
            registered.push_back(handle);
        // "global:" files answer to their short name too.
        if (HasGlobalPrefix(entry.name)) {
            const char* shortName = entry.name + kPakGlobalPrefixLength;
            if (qzResourceHandle* alias = AcquireChecked(shortName, entry.nameLength - kPakGlobalPrefixLength,
                                                         entry.data, entry.size, backing))
                registered.push_back(alias);
        }
    }
    --t_pakDepth;

    sys::Lock lock(m_lock);
    NodeOf(pak)->mounted = true;
    m_mounts.emplace(pak, std::move(registered));
}

void qzResourceManager::OnPakReleased(qzResourceHandle* pak) {
    std::vector<qzResourceHandle*> registered;
    {
        sys::Lock lock(m_lock);
        auto it = m_mounts.find(pak);
        if (it == m_mounts.end()) return;
        // The list is moved out and its mount erased before any release, since releasing a nested
        // pak comes back here and changes m_mounts.
        registered = std::move(it->second);
        m_mounts.erase(it);
        NodeOf(pak)->mounted = false;
    }
    // Drops only the mount's own references; an entry still held elsewhere lives on, and its use
    // of the backing keeps a file-read pak's bytes allocated.
    for (qzResourceHandle* handle : registered) Release(handle);
}
