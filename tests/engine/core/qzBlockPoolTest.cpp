/*
 * Checks the block classes that InitMemoryPools creates: their sizes and counts, and how the live
 * count follows allocation and freeing. The pools are shared by the whole process, so a live count
 * is compared with its starting value and the blocks taken are returned.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/core/qzAllocator.h"
#include "engine/core/qzBlockPool.h"
#include "tests/support/LogCapture.h"

TEST(qzBlockPool, ClassesHaveTheirBlockSizes) {
    InitMemoryPools();
    struct Case {
        uint32_t order, blockSize, blockCount;
    };
    const Case cases[] = {
        {1, 148, 2048}, {2, 384, 2048}, {3, 52, 2048}, {4, 128, 8192}, {5, 408, 1024},
        {6, 64, 8192},  {7, 56, 8192},  {8, 36, 4096}, {9, 56, 512},
    };
    for (const Case& c : cases) {
        qzBlockPool* pool = GetBlockPool(c.order);
        ASSERT_NE(pool, nullptr) << "class " << c.order;
        EXPECT_EQ(pool->BlockSize(), c.blockSize) << "class " << c.order;
        EXPECT_EQ(pool->BlockCount(), c.blockCount) << "class " << c.order;
    }
    // Classes are numbered from 1 to 9, so the numbers on either side of that range give null.
    EXPECT_EQ(GetBlockPool(0), nullptr);
    EXPECT_EQ(GetBlockPool(10), nullptr);
}

TEST(qzBlockPool, BlocksHoldTheBlockSizeAndAreCounted) {
    InitMemoryPools();
    for (uint32_t order = 1; order <= kBlockClassCount; ++order) {
        qzBlockPool* pool = GetBlockPool(order);
        int32_t live = pool->LiveCount();
        void* plain = pool->Alloc();
        void* aligned = pool->AllocAligned();
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(aligned, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % qzBlockPool::kAlignment, 0u);
        // Every byte of the block is the caller's (the sanitizer checks the writes).
        std::memset(plain, 0xAB, pool->BlockSize());
        std::memset(aligned, 0xCD, pool->BlockSize());
        EXPECT_EQ(pool->LiveCount(), live + 2);
        pool->Free(plain);
        pool->Free(aligned);
        // Freeing null must not lower the count: two blocks out and two back end at the starting
        // value.
        pool->Free(nullptr);
        EXPECT_EQ(pool->LiveCount(), live);
    }
}

TEST(qzBlockPool, UncreatedClassGivesNothing) {
    LogCapture log;
    // A default-constructed pool has not been set up for a class, so it returns null and logs
    // instead of allocating.
    qzBlockPool unset;
    EXPECT_EQ(unset.Alloc(), nullptr);
    EXPECT_EQ(unset.AllocAligned(), nullptr);
    EXPECT_EQ(unset.LiveCount(), 0);
    EXPECT_TRUE(log.Contains("qzBlockPool::Alloc(ERROR)"));
}
