#include "engine/render/qzAnimBankCache.h"

#include <cstring>

#include "engine/core/qzHash.h"
#include "engine/render/qzAnimBank.h"

namespace {

struct Bucket {
    qzAnimBank* head = nullptr;
    qzAnimBank* tail = nullptr;
    uint32_t count = 0;
};
Bucket g_buckets[qzAnimBankCache::kBucketCount];
uint32_t g_count = 0;

Bucket& BucketOf(uint32_t hash) {
    return g_buckets[hash & (qzAnimBankCache::kBucketCount - 1)];
}

} // namespace

qzAnimBank* qzAnimBankCache::Find(const char* name) {
    if (!name) return nullptr;
    const uint32_t hash = HashString(name, std::strlen(name));
    for (qzAnimBank* bank = BucketOf(hash).head; bank; bank = bank->m_bucketNext) {
        // Two names may share a hash: the name decides.
        if (bank->m_nameHash == hash && std::strcmp(bank->m_name, name) == 0) return bank;
    }
    return nullptr;
}

qzAnimBank* qzAnimBankCache::GetOrLoad(const char* name, uint32_t category) {
    if (!name) return nullptr;
    if (qzAnimBank* bank = Find(name)) {
        bank->AddRef();
        return bank;
    }
    qzAnimBank* bank = new qzAnimBank(name, category);
    Link(bank);
    bank->AddRef(); // the cache's own
    return bank;
}

uint32_t qzAnimBankCache::Count() {
    return g_count;
}

void qzAnimBankCache::Link(qzAnimBank* bank) {
    if (bank->m_inBucket) return;
    Bucket& bucket = BucketOf(bank->m_nameHash);
    bank->m_bucketPrev = bucket.tail;
    bank->m_bucketNext = nullptr;
    if (bucket.tail)
        bucket.tail->m_bucketNext = bank;
    else
        bucket.head = bank;
    bucket.tail = bank;
    ++bucket.count;
    ++g_count;
    bank->m_inBucket = true;
}

void qzAnimBankCache::Unlink(qzAnimBank* bank) {
    if (!bank->m_inBucket) return;
    Bucket& bucket = BucketOf(bank->m_nameHash);
    if (bank->m_bucketPrev)
        bank->m_bucketPrev->m_bucketNext = bank->m_bucketNext;
    else
        bucket.head = bank->m_bucketNext;
    if (bank->m_bucketNext)
        bank->m_bucketNext->m_bucketPrev = bank->m_bucketPrev;
    else
        bucket.tail = bank->m_bucketPrev;
    bank->m_bucketPrev = bank->m_bucketNext = nullptr;
    --bucket.count;
    --g_count;
    bank->m_inBucket = false;
}
