/*
 * Exercises a list of pointers stored in chunks of 64, mostly at the points where a chunk is
 * opened or freed. The tests add numbered pointers, remove some, and compare order, counts and
 * chunk numbers. The last two give the list a block pool and use its live count to see where the
 * chunks come from.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/ChunkedPtrList.h"
#include "engine/core/qzBlockPool.h"
#include "tests/support/LogCapture.h"

namespace {

// Makes distinct, non-null addresses for n from 1 up, such as 1040 for 65. They are only compared,
// never dereferenced.
void* P(uintptr_t n) {
    return reinterpret_cast<void*>(n * 16);
}

std::vector<void*> Contents(const ChunkedPtrList& list) {
    std::vector<void*> out;
    for (void* p : list) out.push_back(p);
    return out;
}

} // namespace

TEST(ChunkedPtrList, SixtyFifthPointerOpensASecondChunkAndItsRemovalFreesIt) {
    ChunkedPtrList list;
    for (uintptr_t i = 1; i <= 64; ++i) ASSERT_TRUE(list.Add(P(i)));
    EXPECT_EQ(list.ChunkCount(), 1u);
    ASSERT_TRUE(list.Add(P(65)));
    EXPECT_EQ(list.ChunkCount(), 2u);
    EXPECT_EQ(list.Count(), 65u);

    EXPECT_EQ(list.Remove(P(65)), 0);
    EXPECT_EQ(list.ChunkCount(), 1u);
    EXPECT_EQ(list.Count(), 64u);
    EXPECT_FALSE(list.Contains(P(65)));
}

TEST(ChunkedPtrList, RemovingAnAbsentPointerChangesNothing) {
    ChunkedPtrList list;
    // 70 pointers fill one chunk and put 6 in a second, so the failed search has to pass through
    // both.
    for (uintptr_t i = 1; i <= 70; ++i) list.Add(P(i));
    std::vector<void*> before = Contents(list);
    EXPECT_EQ(list.Remove(P(999)), -1);
    EXPECT_EQ(Contents(list), before);
    EXPECT_EQ(list.ChunkCount(), 2u);

    ChunkedPtrList empty;
    EXPECT_EQ(empty.Remove(P(1)), -1);
    EXPECT_TRUE(empty.Empty());
}

TEST(ChunkedPtrList, RemovalKeepsTheOrderAndRefillsTheGap) {
    ChunkedPtrList list;
    for (uintptr_t i = 1; i <= 5; ++i) list.Add(P(i));
    EXPECT_EQ(list.Remove(P(2)), 0);
    EXPECT_EQ(Contents(list), (std::vector<void*>{P(1), P(3), P(4), P(5)}));
    list.Add(P(6));
    EXPECT_EQ(Contents(list), (std::vector<void*>{P(1), P(3), P(4), P(5), P(6)}));
}

TEST(ChunkedPtrList, EmptiedHeadChunkIsFreedAndTheNextBecomesHead) {
    ChunkedPtrList list;
    for (uintptr_t i = 1; i <= 66; ++i) list.Add(P(i));
    for (uintptr_t i = 1; i <= 64; ++i) ASSERT_EQ(list.Remove(P(i)), 0);
    EXPECT_EQ(list.ChunkCount(), 1u);
    EXPECT_EQ(Contents(list), (std::vector<void*>{P(65), P(66)}));
    // Adding fills the remaining chunk before any new one is made.
    list.Add(P(67));
    EXPECT_EQ(list.ChunkCount(), 1u);
}

TEST(ChunkedPtrList, SizeClassChunksAreReturnedToTheirClass) {
    qzBlockPool big(sizeof(ChunkedPtrList::Chunk), 4);
    {
        ChunkedPtrList list(&big);
        for (uintptr_t i = 1; i <= 65; ++i) list.Add(P(i));
        EXPECT_EQ(big.LiveCount(), 2);
        // This leaves 63 pointers in the first chunk and one in the second. Both stay live,
        // because a gap is not filled from the next chunk; only emptying a chunk returns it.
        list.Remove(P(1));
        EXPECT_EQ(big.LiveCount(), 2);
        list.Remove(P(65));
        EXPECT_EQ(big.LiveCount(), 1);
    }
    // The list's destructor has returned the last chunk, which still held pointers. The inner
    // scope ends the list before the pool.
    EXPECT_EQ(big.LiveCount(), 0);
}

TEST(ChunkedPtrList, ClassTooSmallForAChunkFallsBackToTheHeap) {
    // Made before the list, since the error is logged during construction.
    LogCapture log;
    qzBlockPool small(128, 4);
    ChunkedPtrList list(&small);
    EXPECT_TRUE(log.Contains("ChunkedPtrList(ERROR)"));
    list.Add(P(1));
    // 64 pointers cannot fit in a 128-byte block, so the pool stays unused while the list still
    // works.
    EXPECT_EQ(small.LiveCount(), 0);
    EXPECT_TRUE(list.Contains(P(1)));
}
