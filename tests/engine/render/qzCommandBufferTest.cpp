/*
 * Checks that a 16-byte command buffer refuses an oversized record, accepts an exact fit and is
 * empty after Rewind.
 */
#include <gtest/gtest.h>

#include "engine/render/qzCommandBuffer.h"
#include "tests/support/LogCapture.h"

TEST(qzCommandBuffer, RefusesARecordThatWouldRunPastItsBlock) {
    LogCapture log;
    qzCommandBuffer buffer(16);
    ASSERT_NE(buffer.Reserve(12), nullptr);
    buffer.Advance(12);
    // 12 + 8 = 20 exceeds 16. The refusal must not move the position, so 4 bytes still fit.
    EXPECT_EQ(buffer.Reserve(8), nullptr);
    EXPECT_TRUE(log.Contains("do not fit"));
    ASSERT_NE(buffer.Reserve(4), nullptr);
    buffer.Rewind();
    EXPECT_EQ(buffer.Used(), 0u);
}
