// For tests whose resource manager posts its reads to a queue that no file reader serves: the reads are
// ended the way the reader ends one it cannot do (the load completes empty, the reader's reference
// dropped), so that nothing is left pending.
#pragma once

#include "engine/core/qzMessageQueue.h"
#include "engine/resource/qzResourceHandle.h"
#include "engine/resource/qzResourceManager.h"

inline void EndUnansweredReads(qzMessageQueue& reads, qzResourceManager& manager) {
    while (qzMessage* request = reads.TryPop()) {
        auto* handle = reinterpret_cast<qzResourceHandle*>(request->arg0);
        delete[] reinterpret_cast<char*>(request->arg1);
        manager.CompleteLoad(handle);
        manager.Release(handle);
        delete request;
    }
}
