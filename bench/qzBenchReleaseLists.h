// Frees what both frames' release lists hold: a benchmark's tear-down runs without a GPU worker, so
// nothing else would.
#pragma once

#include <cstdint>

#include "engine/render/qzGpuReleaseList.h"

inline void qzBenchRunReleaseLists() {
    for (uint32_t i = 0; i < 2; ++i) {
        qzGpuReleaseList::Get(i).Run();
        qzGpuReleaseList::Get(i).Rewind();
    }
}
