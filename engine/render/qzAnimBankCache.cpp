/*
 * Finds animation banks by name in one process-wide hash table and creates them on a miss.
 * GetOrLoad asks Find first and puts a new bank in through Link; Link and Unlink keep the bank's
 * m_inBucket flag in step with the table, so a repeated call does nothing.
 */
#include "engine/render/qzAnimBankCache.h"

#include <cstring>

#include "engine/core/qzHash.h"
#include "engine/core/qzHashNodeCache.h"
#include "engine/render/qzAnimBank.h"

namespace {

HashNodeCache<qzAnimBank, qzAnimBankCache::kBucketCount>& Cache() {
    static HashNodeCache<qzAnimBank, qzAnimBankCache::kBucketCount> cache;
    return cache;
}

} // namespace

qzAnimBank* qzAnimBankCache::Find(const char* name) {
    if (!name) return nullptr;
    const uint32_t hash = HashString(name, std::strlen(name));
    // Two names may share a hash: the name decides.
    return Cache().Find(hash, [&](const qzAnimBank* bank) {
        return bank->key == hash && std::strcmp(bank->m_name, name) == 0;
    });
}

qzAnimBank* qzAnimBankCache::GetOrLoad(const char* name, uint32_t category) {
    if (!name) return nullptr;
    if (qzAnimBank* bank = Find(name)) {
        bank->AddRef();
        return bank;
    }
    qzAnimBank* bank = new qzAnimBank(name, category);
    Link(bank);
    // The constructor's reference goes to the caller, so the count is now 2 and the bank outlives
    // the caller's Release.
    bank->AddRef(); // the cache's own
    return bank;
}

uint32_t qzAnimBankCache::Count() {
    return Cache().Count();
}

void qzAnimBankCache::Link(qzAnimBank* bank) {
    if (bank->m_inBucket) return;
    Cache().Append(bank);
    bank->m_inBucket = true;
}

void qzAnimBankCache::Unlink(qzAnimBank* bank) {
    if (!bank->m_inBucket) return;
    Cache().Unlink(bank);
    bank->m_inBucket = false;
}
