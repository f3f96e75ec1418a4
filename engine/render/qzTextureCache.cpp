/*
 * Maps texture names to shared, reference-counted textures and carries each from its resource file
 * to a finished upload. Acquire makes an entry and puts it on the pending list; StartLocked checks
 * the file's header and starts the decode, either at once or from FinishUploads when the file
 * arrives later. FinishUploads then completes the texture and drops the file handle. Release moves
 * an entry without references to the idle list, from which EvictLocked and ReleaseIdle hand
 * textures to the GPU release list. The functions ending in Locked, ReleaseEntry and DestroyEntry
 * take no lock themselves and rely on the caller for it.
 */
#include "engine/render/qzTextureCache.h"

#include <cstring>

#include "engine/core/qzByteRead.h"
#include "engine/core/qzHash.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzMessageQueue.h"
#include "engine/core/qzServices.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/resource/qzResourceManager.h"

qzTextureCache& qzTextureCache::Instance() {
    static qzTextureCache s_cache;
    return s_cache;
}

qzTextureCache::qzTextureCache(qzResourceManager* resources)
    : m_lock(kEngineLockSpinCount), m_resources(resources) {}

qzTextureCache::~qzTextureCache() {
    // Handles go back only to a manager that still exists: at process exit the service slot is empty.
    qzResourceManager* live = Resources();
    for (qzIntrusiveList<qzTextureCacheEntry>& bucket : m_buckets) {
        while (bucket.head) {
            qzTextureCacheEntry* entry = bucket.head->item;
            // Clearing the handle here keeps DestroyEntry from calling Release on a manager that
            // is gone or has been replaced.
            if (entry->handle && entry->owner != live) entry->handle = nullptr;
            // A decode still writing into the texture keeps it alive.
            if (entry->texture && !entry->texture->IsDecodePending()) delete entry->texture;
            // Unlinking takes the entry off the bucket's head, which is what moves the while loop
            // forward.
            DestroyEntry(entry);
            delete entry;
        }
    }
}

// Without a fixed manager the answer can differ from call to call, so each entry records its owner
// and releases its handle there.
qzResourceManager* qzTextureCache::Resources() const {
    return m_resources ? m_resources : qzServices::ResourceManager();
}

// The caller holds m_lock. The full hash is compared before the name because a bucket mixes
// hashes: 2 and 66 both land in bucket 2 of 64.
qzTextureCacheEntry* qzTextureCache::FindLocked(uint32_t hash, const char* name) const {
    // Names are compared too: two names with one hash are two textures.
    for (const qzListLink<qzTextureCacheEntry>* link = m_buckets[hash % kBucketCount].head; link;
         link = link->next)
        if (link->item->hash == hash && link->item->name == name) return link->item;
    return nullptr;
}

qzTexture* qzTextureCache::Acquire(const char* name) {
    const size_t length = name ? std::strlen(name) : 0;
    if (length == 0 || length >= kResourceNameMax) {
        qzPrintf("qzTextureCache::Acquire(ERROR) : texture name empty or longer than %u characters\n",
                 kResourceNameMax - 1);
        return nullptr;
    }
    const uint32_t hash = HashString(name, length);
    sys::Lock lock(m_lock);
    if (qzTextureCacheEntry* entry = FindLocked(hash, name)) {
        // The entry may be idle or still in use, so this relies on Unlink accepting a link that is
        // in no list. Leaving it idle would let eviction take a texture that is referenced again.
        m_idle.Unlink(&entry->idleLink);
        ++entry->references;
        return entry->texture;
    }

    qzTextureCacheEntry* entry = new qzTextureCacheEntry;
    entry->hash = hash;
    entry->name = name;
    entry->texture = new qzTexture;
    entry->owner = Resources();
    // With no manager, or none that gives a handle, the entry still goes in; StartLocked then
    // turns it into a missing texture, so the caller gets a record rather than null.
    entry->handle = entry->owner ? entry->owner->Acquire(name) : nullptr;
    m_buckets[hash % kBucketCount].PushBack(&entry->bucketLink, entry);
    m_pending.PushBack(&entry->pendingLink, entry);
    ++m_entryCount;
    // Set before StartLocked, which may evict: the new entry is referenced and not on the idle
    // list, so the texture returned below cannot be the victim.
    entry->references = 1;
    // A file that is still being read is started by FinishUploads once it is in.
    if (!entry->handle || entry->handle->IsLoaded()) StartLocked(entry);
    return entry->texture;
}

// Runs once per entry, guarded by started. Each failure ends in MakeMissing, which leaves the
// texture ready, so one path below handles both bad files and textures that CreateAsync could not
// make.
bool qzTextureCache::StartLocked(qzTextureCacheEntry* entry) {
    entry->started = true;
    qzTexture* texture = entry->texture;
    const uint8_t* data = entry->handle ? entry->handle->data : nullptr;
    const uint32_t size = data ? entry->handle->size : 0;
    const char* name = entry->name.c_str();
    // A null handle or null data counts as size 0 and fails here too. The check must come before
    // the three LoadU32 calls, which read the first 12 bytes.
    if (size < kHeaderSize) {
        qzPrintf("qzTextureCache::Acquire(ERROR) : %s is no texture file (%u bytes)\n", name, size);
        texture->MakeMissing();
    } else {
        const uint32_t format = LoadU32(data), width = LoadU32(data + 4), height = LoadU32(data + 8);
        if (format >= kTextureFormatCount) {
            qzPrintf("qzTextureCache::Acquire(ERROR) : %s has the unknown format %u\n", name, format);
            texture->MakeMissing();
        } else if (width == 0 || height == 0 || width > qzTexture::kMaxSide || height > qzTexture::kMaxSide) {
            qzPrintf("qzTextureCache::Acquire(ERROR) : %s is %u x %u pixels\n", name, width, height);
            texture->MakeMissing();
        } else {
            // The decode is given a pointer into the file's bytes, so the handle stays held while
            // the entry is pending. A file of exactly 32 bytes gets this far with 0 bytes of pixel
            // data.
            texture->CreateAsync(data + kHeaderSize, size - kHeaderSize, width, height, format);
            // Only a texture that failed is ready before its upload.
            if (texture->IsReady()) qzPrintf("qzTextureCache::Acquire(ERROR) : %s gives no texture\n", name);
        }
    }
    // Counted as soon as the device texture exists, before its pixels arrive, so the budget also
    // sees uploads in progress. FinishUploads takes the bytes back if the decode fails.
    entry->bytes = texture->deviceTexture ? texture->ByteSize() : 0;
    m_byteTotal += entry->bytes;
    if (texture->IsReady()) {
        // Nothing left to upload: the file is not needed any more.
        if (entry->handle) entry->owner->Release(entry->handle);
        entry->handle = nullptr;
        m_pending.Unlink(&entry->pendingLink);
    }
    // Read before evicting: an idle entry that is done may itself be evicted.
    const bool pending = entry->pendingLink.owner != nullptr;
    EvictLocked();
    return pending;
}

// The caller holds m_lock. With a budget of 100, a total of 130 and two finished idle entries of
// 20 bytes each, both go and the total ends at 90. Each pass removes one entry from the idle list
// or returns, so the loop ends even when victims count 0 bytes.
void qzTextureCache::EvictLocked() {
    while (m_byteTotal > m_budget) {
        // Released longest ago first; a texture still uploading (or not yet collected by
        // FinishUploads) stays.
        qzTextureCacheEntry* victim = nullptr;
        // Release appends at the back, so the first match from the head is the one idle longest. A
        // non-null pendingLink.owner means the entry is still on the pending list.
        for (qzListLink<qzTextureCacheEntry>* link = m_idle.head; link && !victim; link = link->next)
            if (link->item->texture->IsReady() && !link->item->pendingLink.owner) victim = link->item;
        if (!victim) {
            qzPrintf("qzTextureCache::Acquire(WARNING) : %llu texture bytes cached, over the budget of %llu; "
                     "nothing idle to evict\n",
                     static_cast<unsigned long long>(m_byteTotal), static_cast<unsigned long long>(m_budget));
            return;
        }
        if (!ReleaseEntry(victim)) {
            qzPrintf("qzTextureCache::Acquire(WARNING) : %s cannot be queued for release; the cache stays "
                     "over its budget\n",
                     victim->name.c_str());
            return;
        }
    }
}

void qzTextureCache::ReleaseIdle() {
    sys::Lock lock(m_lock);
    for (qzListLink<qzTextureCacheEntry>* link = m_idle.head; link;) {
        qzTextureCacheEntry* entry = link->item;
        // Taken before ReleaseEntry, which deletes the entry together with the link inside it.
        link = link->next;
        if (!entry->texture->IsReady() || entry->pendingLink.owner) continue;
        if (!ReleaseEntry(entry)) {
            qzPrintf("qzTextureCache::ReleaseIdle(WARNING) : %s cannot be queued for release; it stays\n",
                     entry->name.c_str());
            return;
        }
    }
}

// On success the release list has the texture and the entry is deleted, so callers must not touch
// it again. On failure nothing has changed and the entry stays idle. The bytes leave the total at
// once, although the texture itself goes later.
bool qzTextureCache::ReleaseEntry(qzTextureCacheEntry* entry) {
    // The GPU may still draw it this frame: it goes when the frame's release list runs.
    if (!qzGpuReleaseList::Current().Queue(qzGpuReleaseList::kKind_Texture, entry->texture, 0, 0, 1))
        return false;
    m_byteTotal -= entry->bytes;
    entry->texture = nullptr;
    DestroyEntry(entry);
    delete entry;
    return true;
}

// Deals with links, handle and count only. The caller settles the texture first and deletes the
// entry afterwards. Unlinking from all three lists spares callers from knowing which ones hold it.
void qzTextureCache::DestroyEntry(qzTextureCacheEntry* entry) {
    m_buckets[entry->hash % kBucketCount].Unlink(&entry->bucketLink);
    m_pending.Unlink(&entry->pendingLink);
    m_idle.Unlink(&entry->idleLink);
    if (entry->handle) entry->owner->Release(entry->handle);
    entry->handle = nullptr;
    --m_entryCount;
}

void qzTextureCache::Release(const char* name) {
    const size_t length = name ? std::strlen(name) : 0;
    if (length == 0) return;
    sys::Lock lock(m_lock);
    qzTextureCacheEntry* entry = FindLocked(HashString(name, length), name);
    if (!entry) return;
    if (entry->references <= 0) {
        qzPrintf("qzTextureCache::Release(ERROR) : %s released more often than acquired\n", name);
        return;
    }
    // The entry keeps its place in the bucket, so a later Acquire of the name finds the same
    // texture without reading the file again. No eviction happens here, even over budget.
    if (--entry->references == 0) m_idle.PushBack(&entry->idleLink, entry);
}

void qzTextureCache::FinishUploads() {
    sys::Lock lock(m_lock);
    for (qzListLink<qzTextureCacheEntry>* link = m_pending.head; link;) {
        qzTextureCacheEntry* entry = link->item;
        // Eviction never takes an entry from this list, so the next link stays valid.
        link = link->next;
        if (!entry->started) {
            if (entry->handle && !entry->handle->IsLoaded()) continue;
            // False means the entry is finished and may already be deleted: if its name was
            // released while the file loaded, it was idle and open to eviction. It must not be
            // touched after this.
            if (!StartLocked(entry)) continue;
        }
        entry->texture->FinishUpload();
        // Still decoding or uploading: the entry stays on the pending list and is tried again at
        // the next call.
        if (!entry->texture->IsReady()) continue;
        if (!entry->texture->deviceTexture) {
            // The pixels did not decode: the missing texture takes no memory.
            m_byteTotal -= entry->bytes;
            entry->bytes = 0;
        }
        if (entry->handle) entry->owner->Release(entry->handle);
        entry->handle = nullptr;
        m_pending.Unlink(&entry->pendingLink);
    }
}

// Only stores the number. A lower budget takes effect the next time StartLocked runs EvictLocked.
void qzTextureCache::SetBudget(uint64_t bytes) {
    sys::Lock lock(m_lock);
    m_budget = bytes;
}

uint64_t qzTextureCache::Budget() const {
    sys::Lock lock(m_lock);
    return m_budget;
}

uint64_t qzTextureCache::ByteTotal() const {
    sys::Lock lock(m_lock);
    return m_byteTotal;
}

uint32_t qzTextureCache::EntryCount() const {
    sys::Lock lock(m_lock);
    return m_entryCount;
}

uint32_t qzTextureCache::PendingCount() const {
    sys::Lock lock(m_lock);
    return m_pending.count;
}

uint32_t qzTextureCache::IdleCount() const {
    sys::Lock lock(m_lock);
    return m_idle.count;
}

// Returns 0 for a texture that is cached but idle, which differs from the -1 of a name that is not
// cached.
int32_t qzTextureCache::References(const char* name) const {
    const size_t length = name ? std::strlen(name) : 0;
    if (length == 0) return -1;
    sys::Lock lock(m_lock);
    const qzTextureCacheEntry* entry = FindLocked(HashString(name, length), name);
    return entry ? entry->references : -1;
}
