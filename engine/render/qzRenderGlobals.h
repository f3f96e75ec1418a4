// The renderer's process-wide objects: the per-frame release lists and render contexts over blocks of
// their own, the sixteen render layers, the page-texture lock, the render handshake and the GPU
// worker's queue. Built on first use (after the globals of the layers below) and before main in any
// case; torn down in reverse after main returns.
#pragma once

#include <cstdint>

#include "engine/core/qzMessageQueue.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderLayer.h"
#include "sys/os/os.h"

struct qzRenderGlobals {
    static qzRenderGlobals& Get();

    qzRenderGlobals();
    qzRenderGlobals(const qzRenderGlobals&) = delete;
    qzRenderGlobals& operator=(const qzRenderGlobals&) = delete;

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

    // The render handshake: go and done.
    sys::Semaphore renderGo{0, kQueueSemaphoreMax};
    sys::Semaphore renderDone{0, kQueueSemaphoreMax};

    // The GPU worker's message queue.
    qzMessageQueue gpuWorkerQueue;
};
