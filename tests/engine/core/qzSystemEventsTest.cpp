/*
 * Exercises the listener lists of the system events, whose nodes all come from one pool of
 * kListenerNodeCount. The tests add and remove two empty handlers by event number and check both
 * the list of each event and the number of free nodes. The pool outlives a single test, so each
 * test gives back the nodes it took, and the first one asserts that it finds the pool full.
 */
#include <gtest/gtest.h>

#include "engine/core/qzSystemEvents.h"
#include "tests/support/LogCapture.h"

namespace {

void HandlerA(int32_t) {}
void HandlerB(int32_t) {}

} // namespace

TEST(qzSystemEvents, AddAndRemoveListeners) {
    ASSERT_EQ(FreeListenerNodeCount(), kListenerNodeCount);
    ASSERT_TRUE(AddSystemEventListener(3, &HandlerA));
    ASSERT_TRUE(AddSystemEventListener(3, &HandlerB));
    ASSERT_TRUE(AddSystemEventListener(5, &HandlerA));
    EXPECT_EQ(SystemEventListenerCount(3), 2u);
    EXPECT_EQ(SystemEventListenerCount(5), 1u);
    // Three adds took three nodes, although HandlerA was used twice: a node stands for one pair of
    // event and handler.
    EXPECT_EQ(FreeListenerNodeCount(), kListenerNodeCount - 3);

    EXPECT_TRUE(RemoveSystemEventListener(3, &HandlerA));
    EXPECT_FALSE(HasSystemEventListener(3, &HandlerA));
    EXPECT_TRUE(HasSystemEventListener(3, &HandlerB));
    EXPECT_TRUE(HasSystemEventListener(5, &HandlerA));

    // Nothing to remove: nothing changes.
    EXPECT_FALSE(RemoveSystemEventListener(3, &HandlerA));
    // HandlerB is still registered, but on event 3, so a removal under event 1 must not find it.
    EXPECT_FALSE(RemoveSystemEventListener(1, &HandlerB));
    EXPECT_EQ(SystemEventListenerCount(3), 1u);
    EXPECT_EQ(FreeListenerNodeCount(), kListenerNodeCount - 2);

    EXPECT_TRUE(RemoveSystemEventListener(3, &HandlerB));
    EXPECT_TRUE(RemoveSystemEventListener(5, &HandlerA));
    EXPECT_EQ(FreeListenerNodeCount(), kListenerNodeCount);
}

TEST(qzSystemEvents, UnknownEventsAreRefused) {
    LogCapture log;
    // Valid events run from 1 to kSystemEventCount, and these two values lie just outside either
    // end.
    for (uint32_t event : {0u, kSystemEventCount + 1}) {
        EXPECT_FALSE(AddSystemEventListener(event, &HandlerA)) << event;
        EXPECT_FALSE(RemoveSystemEventListener(event, &HandlerA)) << event;
    }
    EXPECT_FALSE(AddSystemEventListener(1, nullptr));
    EXPECT_TRUE(log.Contains("AddSystemEventListener(ERROR)"));
    EXPECT_EQ(FreeListenerNodeCount(), kListenerNodeCount);
}

TEST(qzSystemEvents, ExhaustedPoolRefusesWithALogLine) {
    LogCapture log;
    for (uint32_t i = 0; i < kListenerNodeCount; ++i)
        ASSERT_TRUE(AddSystemEventListener(1 + i % kSystemEventCount, &HandlerA)) << i;
    // The event numbers wrap round after kSystemEventCount. When there are more nodes than events,
    // HandlerA is on an event several times and each add still costs a node.
    EXPECT_EQ(FreeListenerNodeCount(), 0u);
    // Filling the pool is silent, so the error line found below can only come from the refused
    // add.
    EXPECT_TRUE(log.Lines().empty());

    EXPECT_FALSE(AddSystemEventListener(2, &HandlerB));
    EXPECT_TRUE(log.Contains("AddSystemEventListener(ERROR)"));
    EXPECT_FALSE(HasSystemEventListener(2, &HandlerB));
    // Rebuilding the pool under live listeners would lose them.
    EXPECT_FALSE(InitListenerNodePool());

    // Repeats the event numbers of the filling loop, so each call gives back exactly one node.
    for (uint32_t i = 0; i < kListenerNodeCount; ++i)
        ASSERT_TRUE(RemoveSystemEventListener(1 + i % kSystemEventCount, &HandlerA)) << i;
    EXPECT_EQ(FreeListenerNodeCount(), kListenerNodeCount);
    for (uint32_t event = 1; event <= kSystemEventCount; ++event)
        EXPECT_EQ(SystemEventListenerCount(event), 0u);
    EXPECT_TRUE(InitListenerNodePool());

    // A freed node serves again.
    ASSERT_TRUE(AddSystemEventListener(2, &HandlerB));
    EXPECT_TRUE(RemoveSystemEventListener(2, &HandlerB));
}
