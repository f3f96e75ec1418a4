#include "engine/render/qzFrameMessage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(qzFrameMessage, FramesInFlightComeFromThePoolAndGoBackToIt) {
    ASSERT_EQ(qzFrameMessage::InUse(), 0u);
    std::vector<qzMessage*> messages;
    for (uint32_t i = 0; i < qzFrameMessage::kPoolSize + 2; ++i)
        messages.push_back(new qzFrameMessage(10, 50));
    // The pool is full; the two beyond it came from the heap.
    EXPECT_EQ(qzFrameMessage::InUse(), qzFrameMessage::kPoolSize);
    // Receivers delete messages through the base class.
    delete messages[3];
    EXPECT_EQ(qzFrameMessage::InUse(), qzFrameMessage::kPoolSize - 1);
    qzMessage* again = new qzFrameMessage(0, 50, 1);
    EXPECT_EQ(again, messages[3]);
    messages[3] = again;
    for (qzMessage* message : messages) delete message;
    EXPECT_EQ(qzFrameMessage::InUse(), 0u);
}

} // namespace
