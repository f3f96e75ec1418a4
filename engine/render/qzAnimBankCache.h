// The process-wide cache of animation banks: 64 buckets keyed by the name hash AND 63. A bank is found
// by its name hash and its name (two names with the same hash are different banks). Engine thread.
#pragma once

#include <cstdint>

class qzAnimBank;

class qzAnimBankCache {
public:
    static constexpr uint32_t kBucketCount = 64;

    // The bank of name with one more reference for the caller: the cached one, or a new bank (made
    // with category, 0-3) that the cache holds a reference on too. None only for a null name.
    static qzAnimBank* GetOrLoad(const char* name, uint32_t category);
    // The cached bank of name without adding a reference, or none.
    static qzAnimBank* Find(const char* name);
    // Banks in the cache.
    static uint32_t Count();

private:
    friend class qzAnimBank;
    static void Link(qzAnimBank* bank);
    static void Unlink(qzAnimBank* bank);
};
