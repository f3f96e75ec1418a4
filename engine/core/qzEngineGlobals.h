// The engine's process-wide objects that need building or tearing down, gathered in one place so that
// their order is fixed: they are built in the order of the fields below, before main, and torn down in
// the reverse order after it returns. Each stays reached through its owner's accessor
// (qzRenderContext::Get, QuitState, qzGpuWorker::Queue, ...).
//
// Plain tables that start as zeros and have nothing to tear down stay with their owners: the
// command-line table, the listener lists (their node pool is built on first use), the state
// manager's fields, the light manager, the service slots, the settings words. They are ready before
// any constructor runs.
#pragma once

#include <cstdint>

#include "engine/core/qzAllocator.h"
#include "engine/core/qzApplication.h"
#include "engine/core/qzListNodePool.h"
#include "engine/core/qzMessageQueue.h"
#include "engine/core/qzRegisteredLock.h"
#include "engine/core/qzResourceHandleSlot.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderLayer.h"
#include "sys/os/os.h"

struct qzEngineGlobals {
    // Built on first use, and before main in any case; one instance for the process.
    static qzEngineGlobals& Get();

    qzEngineGlobals() = default;
    qzEngineGlobals(const qzEngineGlobals&) = delete;
    qzEngineGlobals& operator=(const qzEngineGlobals&) = delete;

    // The two per-frame GPU release lists, each over a block of its own.
    alignas(16) uint8_t releaseBlocks[2][qzGpuReleaseList::kDefaultCapacity];
    qzGpuReleaseList releaseLists[2] = {{releaseBlocks[0], qzGpuReleaseList::kDefaultCapacity},
                                        {releaseBlocks[1], qzGpuReleaseList::kDefaultCapacity}};

    // The two per-frame render contexts, each over its own command block.
    alignas(16) uint8_t contextBlocks[2][qzRenderContext::kDefaultCapacity];
    qzRenderContext renderContexts[2] = {{contextBlocks[0], qzRenderContext::kDefaultCapacity},
                                         {contextBlocks[1], qzRenderContext::kDefaultCapacity}};

    // The sixteen render layers, which take the bits 0..15 of the layer counter in this order.
    qzRenderLayer renderLayers[qzRenderLayer::kLayerCount];

    // The lock that guards the animation pages' textures.
    sys::CriticalSection pageTextureLock{kEngineLockSpinCount};

    // The state table's handle, then the engine text table's.
    qzResourceHandleSlot stateTable;
    qzResourceHandleSlot engineText;

    // The quit bookkeeping with the quit semaphore (count 0, maximum 100000).
    qzQuitState quit;

    // The registry of allocator locks, then what enters it: the global allocator records go first.
    qzLockRegistry lockRegistry;
    qzGlobalAllocators allocators;
    qzListNodePool listNodes;

    // The render handshake: go and done.
    sys::Semaphore renderGo{0, kQueueSemaphoreMax};
    sys::Semaphore renderDone{0, kQueueSemaphoreMax};

    // The GPU worker's message queue.
    qzMessageQueue gpuWorkerQueue;

    // The entity-type database's handle.
    qzResourceHandleSlot entityTypes;
};
