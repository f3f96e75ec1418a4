// The cache of named textures: ".tex" resources shared by the user interface and the particle
// effects, counted by reference and kept after their last release until the memory budget needs the
// room.
//
// A ".tex" file: u32 format index, u32 width, u32 height, 20 bytes the cache does not read, then level
// 0's rows tightly packed as one LZ block (or stream). A file that does not fit its header (short,
// unknown format, no size, pixels that do not decode to exactly the rows) gives a log line and a
// missing texture: a record that is ready and has no device texture, so it draws as nothing.
//
// Acquire, Release and FinishUploads run under the cache lock, normally on the engine thread.
// Eviction queues the texture into the update-side frame's release list; the record is freed only
// when the GPU worker runs that list, after the GPU has finished the frame. Only idle textures whose
// upload has finished are evicted; when nothing more can go, the cache stays over its budget and says
// so in the log.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/qzIntrusiveList.h"
#include "engine/render/qzTexture.h"
#include "sys/os/os.h"

class qzResourceManager;
struct qzResourceHandle;

struct qzTextureCacheEntry {
    qzListLink<qzTextureCacheEntry> bucketLink;
    qzListLink<qzTextureCacheEntry> pendingLink;
    qzListLink<qzTextureCacheEntry> idleLink;
    uint32_t hash = 0;
    int32_t references = 0;
    qzTexture* texture = nullptr;
    qzResourceHandle* handle = nullptr; // held until the upload has finished
    qzResourceManager* owner = nullptr; // the manager the handle came from
    uint64_t bytes = 0;                 // what the entry counts toward the byte total
    bool started = false;               // the texture was made from the file (or found missing)
    std::string name;
};

class qzTextureCache {
public:
    static constexpr uint32_t kBucketCount = 64;
    static constexpr uint64_t kDefaultBudget = 0x1E00000;
    static constexpr uint32_t kHeaderSize = 32;

    // The process's cache; it uses the resource manager of the service table.
    static qzTextureCache& Instance();

    // resources: where names are acquired; none: the service table's resource manager at each call.
    explicit qzTextureCache(qzResourceManager* resources = nullptr);
    // Releases every texture at once (the GPU must be done with them) and every resource handle held.
    ~qzTextureCache();
    qzTextureCache(const qzTextureCache&) = delete;
    qzTextureCache& operator=(const qzTextureCache&) = delete;

    // The texture of a ".tex" resource ("pak:file.tex") with one more reference. A new texture is not
    // ready yet: its file may still be loading and its pixels decoding; FinishUploads completes it.
    // None only for a name that is empty or too long.
    qzTexture* Acquire(const char* name);
    // Drops one reference; at none the texture becomes idle (kept, and evicted first when it was
    // released longest ago). A name that is not cached, or not referenced, is left alone.
    void Release(const char* name);
    // Engine thread, once per frame: starts textures whose file has arrived and hands finished decodes
    // to the device; a finished texture's file is released.
    void FinishUploads();
    // Queues every idle texture that has finished uploading for release, as the budget would; a host
    // that lets its device go calls it first, as a texture's device objects go with the device. A name
    // acquired again is made again from its file.
    void ReleaseIdle();

    void SetBudget(uint64_t bytes);
    uint64_t Budget() const;
    uint64_t ByteTotal() const;
    uint32_t EntryCount() const;
    uint32_t PendingCount() const;
    uint32_t IdleCount() const;
    // References of a cached name; -1 when it is not cached.
    int32_t References(const char* name) const;

private:
    qzResourceManager* Resources() const;
    qzTextureCacheEntry* FindLocked(uint32_t hash, const char* name) const;
    // Makes the texture from the loaded file (or a missing one) and enforces the budget. True while
    // the entry is still uploading; false when it is done (and may have been evicted already).
    bool StartLocked(qzTextureCacheEntry* entry);
    void EvictLocked();
    // Unlinks the entry from every list and drops its resource handle; the texture is not touched.
    // Queues an idle entry's texture for release and forgets the entry; false when it cannot be queued.
    bool ReleaseEntry(qzTextureCacheEntry* entry);
    void DestroyEntry(qzTextureCacheEntry* entry);

    mutable sys::CriticalSection m_lock;
    qzResourceManager* m_resources;
    qzIntrusiveList<qzTextureCacheEntry> m_buckets[kBucketCount];
    qzIntrusiveList<qzTextureCacheEntry> m_pending;
    qzIntrusiveList<qzTextureCacheEntry> m_idle;
    uint64_t m_byteTotal = 0;
    uint64_t m_budget = kDefaultBudget;
    uint32_t m_entryCount = 0;
};
