/*
 * Checks the order in which the queue hands out messages, and what becomes of a message that is
 * deleted or posted again while queued. A higher priority comes out first, and equal priorities
 * keep their order of arrival. The queue works with pointers to messages that the tests own, so
 * the results are compared by address. Posting and receiving also run on separate threads, joined
 * before their results are read.
 */
#include <gtest/gtest.h>

#include <deque>
#include <thread>
#include <vector>

#include "engine/core/qzMessageQueue.h"
#include "tests/support/LogCapture.h"

namespace {

struct Posted {
    int32_t kind;
    int32_t priority;
};

// In "mixed" the priorities are 10, 100, 20, 75, 100, so the two 100s come first in arrival order,
// 1 then 4, followed by 3, 2 and 0.
struct OrderCase {
    const char* name;
    std::vector<Posted> posted;
    std::vector<size_t> expected; // indices into posted, in receiving order
};

} // namespace

TEST(qzMessageQueue, MessagesPostedOnAnotherThreadComeOutByPriorityThenArrival) {
    const OrderCase cases[] = {
        {"80 overtakes two 50s", {{5, 50}, {5, 50}, {5, 80}}, {2, 0, 1}},
        {"quit behind pending requests comes last", {{5, 50}, {2, -1000}, {9, 50}, {6, 50}}, {0, 2, 3, 1}},
        {"mixed", {{21, 10}, {23, 100}, {24, 20}, {14, 75}, {23, 100}}, {1, 4, 3, 2, 0}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        qzMessageQueue queue;
        // A deque builds the messages in place and does not move them as it grows, so the posted
        // pointers stay valid.
        std::deque<qzMessage> messages;
        for (const Posted& p : c.posted) messages.emplace_back(p.kind, p.priority);
        std::thread poster([&] {
            for (qzMessage& m : messages) EXPECT_TRUE(queue.Post(&m));
        });
        // After the join all posts are done, so the count is final and each Receive below finds a
        // message waiting.
        poster.join();
        EXPECT_EQ(queue.Count(), c.posted.size());
        for (size_t index : c.expected) EXPECT_EQ(queue.Receive(), &messages[index]);
        EXPECT_EQ(queue.TryPop(), nullptr);
    }
}

TEST(qzMessageQueue, ReceivingThreadServesEveryRequestBeforeTheQuitMessage) {
    qzMessageQueue queue;
    qzMessage reads[3] = {{5, 50, 1}, {5, 50, 2}, {9, 50, 3}};
    qzMessage quit(2, -1000);
    // Quit first, so that only the priorities can put it behind the requests.
    ASSERT_TRUE(queue.Post(&quit));
    for (qzMessage& m : reads) ASSERT_TRUE(queue.Post(&m));

    // The receiver fills this and the test reads it only after the join, so it needs no lock.
    std::vector<uintptr_t> served;
    std::thread receiver([&] {
        for (;;) {
            qzMessage* m = queue.Receive();
            if (m->kind == 2) break;
            served.push_back(m->arg0);
        }
    });
    receiver.join();
    queue.Unlink(&quit); // what a stopper does after the join; a no-op here
    EXPECT_EQ(served, (std::vector<uintptr_t>{1, 2, 3}));
    EXPECT_EQ(queue.Count(), 0u);
}

TEST(qzMessageQueue, TryPopOnEmptyReturnsNone) {
    qzMessageQueue queue;
    EXPECT_EQ(queue.TryPop(), nullptr);
    qzMessage m(5, 50);
    ASSERT_TRUE(queue.Post(&m));
    EXPECT_EQ(queue.TryPop(), &m);
    EXPECT_EQ(queue.TryPop(), nullptr);
}

// A receive with a time-out gives the head message, or none once the time ran out on an empty queue
// or on the count of a message its owner took out.
TEST(qzMessageQueue, AReceiveWithATimeOutGivesTheHeadOrNone) {
    qzMessageQueue queue;
    qzMessage low(5, 10), high(6, 90);
    // On the heap, so that it can be destroyed while still queued.
    auto* unlinked = new qzMessage(7, 50);
    EXPECT_EQ(queue.Receive(1u), nullptr);
    ASSERT_TRUE(queue.Post(&low));
    ASSERT_TRUE(queue.Post(&high));
    ASSERT_TRUE(queue.Post(unlinked));
    // Three posts leave three counts but now two messages. The third receive below takes the spare
    // count and returns none; the fourth finds neither and runs out of time.
    delete unlinked;
    EXPECT_EQ(queue.Receive(1u), &high);
    EXPECT_EQ(queue.Receive(1u), &low);
    EXPECT_EQ(queue.Receive(1u), nullptr) << "the unlinked message's count";
    EXPECT_EQ(queue.Receive(1u), nullptr);
    EXPECT_EQ(queue.Count(), 0u);
}

TEST(qzMessageQueue, DeletingAQueuedMessageUnlinksItAndReceiveSkipsItsCount) {
    qzMessageQueue queue;
    auto* first = new qzMessage(5, 50);
    qzMessage second(9, 50);
    ASSERT_TRUE(queue.Post(first));
    ASSERT_TRUE(queue.Post(&second));
    delete first;
    // Count gives the messages still linked, not the posts made: two posts and one deletion leave
    // 1.
    EXPECT_EQ(queue.Count(), 1u);
    EXPECT_EQ(queue.Receive(), &second);
    EXPECT_EQ(queue.TryPop(), nullptr);
    qzMessage third(6, 50);
    ASSERT_TRUE(queue.Post(&third));
    // The deleted message's count must not make this receive come back without the new message.
    EXPECT_EQ(queue.Receive(), &third);
}

// A message can be linked into one queue at a time, so both another queue and its own refuse it.
// The refusals leave it where it was, and it can still be popped from a.
TEST(qzMessageQueue, MessageAlreadyQueuedIsRefused) {
    LogCapture log;
    qzMessageQueue a, b;
    qzMessage m(5, 50);
    ASSERT_TRUE(a.Post(&m));
    EXPECT_FALSE(b.Post(&m));
    EXPECT_FALSE(a.Post(&m));
    EXPECT_TRUE(log.Contains("qzMessageQueue::Post(ERROR)"));
    EXPECT_EQ(a.Count(), 1u);
    EXPECT_EQ(b.Count(), 0u);
    EXPECT_EQ(a.TryPop(), &m);
}
