/*
 * Checks qzAllocatorStack as a bounded stack of allocator pointers: construction places the bottom
 * entry, and a Push or Pop that can't be done returns false, logs an error and leaves the stack as
 * it was.
 */
#include <gtest/gtest.h>

#include "engine/core/qzAllocator.h"
#include "engine/core/qzAllocatorStack.h"
#include "tests/support/LogCapture.h"

TEST(qzAllocatorStack, StartsWithTheBottomAllocatorAndNests) {
    qzAllocator bottom, game;
    qzAllocatorStack stack(&bottom);
    EXPECT_EQ(stack.Count(), 1u);
    EXPECT_EQ(stack.Top(), &bottom);

    ASSERT_TRUE(stack.Push(&game));
    EXPECT_EQ(stack.Top(), &game);
    ASSERT_TRUE(stack.Pop());
    EXPECT_EQ(stack.Top(), &bottom);
}

TEST(qzAllocatorStack, RefusesPushingPastCapacity) {
    LogCapture log;
    qzAllocator bottom, other;
    qzAllocatorStack stack(&bottom);
    // Starts at 1 because the constructor's entry already fills one place; 99 pushes bring the
    // count to 100.
    for (uint32_t i = 1; i < qzAllocatorStack::kCapacity; ++i) ASSERT_TRUE(stack.Push(&bottom));
    EXPECT_EQ(stack.Count(), 100u);
    EXPECT_TRUE(log.Lines().empty());

    EXPECT_FALSE(stack.Push(&other));
    EXPECT_TRUE(log.Contains("qzAllocatorStack::Push(ERROR)"));
    EXPECT_EQ(stack.Count(), 100u);
    EXPECT_EQ(stack.Top(), &bottom);

    EXPECT_FALSE(stack.Push(nullptr));
}

TEST(qzAllocatorStack, PopsTheBottomOnceThenRefuses) {
    LogCapture log;
    qzAllocator bottom;
    qzAllocatorStack stack(&bottom);
    // The bottom entry can be popped like the others, after which Top gives null until the next
    // Push.
    ASSERT_TRUE(stack.Pop());
    EXPECT_EQ(stack.Count(), 0u);
    EXPECT_EQ(stack.Top(), nullptr);

    EXPECT_FALSE(stack.Pop());
    EXPECT_TRUE(log.Contains("qzAllocatorStack::Pop(ERROR)"));
    EXPECT_EQ(stack.Count(), 0u);

    // A frame pushes its own entry on the emptied stack.
    ASSERT_TRUE(stack.Push(&bottom));
    EXPECT_EQ(stack.Top(), &bottom);
}
