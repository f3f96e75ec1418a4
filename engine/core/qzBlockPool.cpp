/*
 * Hands out heap blocks sized by class and counts those still out. Until InitBlockPools has copied
 * the table into the pools, the block size is 0 and an allocation ends in a log line and null.
 */
#include "engine/core/qzBlockPool.h"

#include <cstdlib>

#include "engine/core/qzLog.h"
#include "sys/os/os.h"

namespace {

struct ClassSize {
    uint32_t blockSize;
    uint32_t blockCount;
};

// Row i belongs to order i + 1, so the rows must keep the order of qzBlockClass.
constexpr ClassSize kClassSizes[kBlockClassCount] = {
    {148, 2048}, {384, 2048}, {52, 2048}, {128, 8192}, {408, 1024},
    {64, 8192},  {56, 8192},  {36, 4096}, {56, 512},
};

qzBlockPool g_pools[kBlockClassCount];

} // namespace

void InitBlockPools() {
    for (uint32_t i = 0; i < kBlockClassCount; ++i) {
        g_pools[i].m_blockSize = kClassSizes[i].blockSize;
        g_pools[i].m_blockCount = kClassSizes[i].blockCount;
    }
}

qzBlockPool* GetBlockPool(uint32_t order) {
    if (order < 1 || order > kBlockClassCount) return nullptr;
    return &g_pools[order - 1];
}

// Both allocation calls end here, so that only blocks really obtained are counted.
void* qzBlockPool::Take(void* block) {
    if (!block) {
        qzPrintf("qzBlockPool::Alloc(ERROR) : no block of %u bytes\n", m_blockSize);
        return nullptr;
    }
    sys::AtomicIncrement(m_live);
    return block;
}

void* qzBlockPool::Alloc() {
    return Take(m_blockSize ? std::malloc(m_blockSize) : nullptr);
}

void* qzBlockPool::AllocAligned() {
    if (!m_blockSize) return Take(nullptr);
    // aligned_alloc wants a whole number of alignment units.
    size_t bytes = (m_blockSize + kAlignment - 1) / kAlignment * kAlignment;
    // A 52-byte block takes (52 + 15) / 16 * 16 = 64 bytes.
    return Take(std::aligned_alloc(kAlignment, bytes));
}

void qzBlockPool::Free(void* block) {
    if (!block) return;
    std::free(block);
    sys::AtomicDecrement(m_live);
}

int32_t qzBlockPool::LiveCount() const {
    return sys::AtomicLoad(m_live);
}
