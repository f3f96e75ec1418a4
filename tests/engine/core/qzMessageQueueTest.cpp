#include <gtest/gtest.h>

#include "engine/core/qzMessageQueue.h"

TEST(qzMessageQueue, TryPopOnEmptyReturnsNone) {
    qzMessageQueue q;
    EXPECT_EQ(q.TryPop(), nullptr);
}
