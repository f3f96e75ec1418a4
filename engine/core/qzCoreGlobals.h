// The core's process-wide objects that need building or tearing down: the quit bookkeeping, the
// registry of allocator locks and what enters it. Built on first use (and before main in any case), in
// the order of the fields; torn down in reverse after main returns, after the globals of every layer
// above, which build theirs on top of these.
#pragma once

#include "engine/core/qzAllocator.h"
#include "engine/core/qzListNodePool.h"
#include "engine/core/qzQuitState.h"
#include "engine/core/qzRegisteredLock.h"

struct qzCoreGlobals {
    static qzCoreGlobals& Get();

    qzCoreGlobals() = default;
    qzCoreGlobals(const qzCoreGlobals&) = delete;
    qzCoreGlobals& operator=(const qzCoreGlobals&) = delete;

    // The quit bookkeeping with the quit semaphore (count 0, maximum 100000).
    qzQuitState quit;

    // The registry of allocator locks, then what enters it: the global allocator records go first.
    qzLockRegistry lockRegistry;
    qzGlobalAllocators allocators;
    qzListNodePool listNodes;
};
