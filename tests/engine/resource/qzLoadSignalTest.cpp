// A thread that waits for a load sleeps until the resource manager completes it, or until it is
// cancelled; the test plays the file reader that never answers by itself.
#include "engine/resource/qzLoadSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/qzMessageQueue.h"
#include "engine/resource/qzResourceHandle.h"
#include "engine/resource/qzResourceManager.h"
#include "tests/support/ThreadState.h"
#include "tests/support/UnansweredReads.h"

TEST(qzLoadSignal, AWaiterSleepsUntilItsLoadCompletesOrItIsCancelled) {
    const struct {
        const char* what;
        bool cancel; // the wait is ended by its cancel flag, not by the load
    } cases[] = {{"the load completes", false}, {"the wait is cancelled", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qzMessageQueue reads;
        qzResourceManager manager(&reads);
        qzResourceHandle* handle = manager.Acquire("waited.bin");
        ASSERT_NE(handle, nullptr);
        ASSERT_FALSE(handle->IsLoaded());
        std::atomic<bool> cancel{false}, returned{false}, back{false};
        std::atomic<uint32_t> waiterId{0};
        std::thread waiter([&] {
            waiterId = sys::CurrentThreadId();
            returned = qzLoadSignal::Wait(handle, &cancel);
            back = true;
        });
        EXPECT_TRUE(thread_state::SeenAsleep(waiterId)) << "the waiter never slept";
        EXPECT_FALSE(back.load()) << "the waiter returned before its load";
        if (c.cancel) {
            cancel = true;
            waiter.join();
            EXPECT_FALSE(handle->IsLoaded());
            EndUnansweredReads(reads, manager);
        } else {
            EndUnansweredReads(reads, manager);
            waiter.join();
        }
        EXPECT_EQ(returned.load(), !c.cancel);
        manager.Release(handle);
    }
}

TEST(qzLoadSignal, ALoadedHandleIsNotWaitedForAndNoHandleIsNeverLoaded) {
    qzResourceManager manager; // no reader: the read completes as missing at once
    qzResourceHandle* handle = manager.Acquire("missing.bin");
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(handle->IsLoaded());
    const std::atomic<bool> cancelled{true};
    EXPECT_TRUE(qzLoadSignal::Wait(handle, &cancelled));
    EXPECT_FALSE(qzLoadSignal::Wait(nullptr));
    manager.Release(handle);
}
