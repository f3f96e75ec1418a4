// Wakes the threads that wait for a resource to finish loading. The resource manager raises it as each
// load completes; a waiter sleeps between loads instead of spinning on the processor that the file
// reader needs to finish the load it waits for.
#pragma once

#include <atomic>
#include <cstdint>

struct qzResourceHandle;

class qzLoadSignal {
public:
    // How often a sleeping waiter looks at its cancel flag when no load completes.
    static constexpr uint32_t kCancelLookMs = 10;

    // After a handle's loaded flag is set: every waiter looks again.
    static void Notify();
    // Asleep until handle is loaded (true), or until cancel (optional) is set (false).
    static bool Wait(const qzResourceHandle* handle, const std::atomic<bool>* cancel = nullptr);
};
