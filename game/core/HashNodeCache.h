// What the 2D layer's resource caches (palettes, scene palettes, sprite sheets, texture sets, tile sets,
// bitmap fonts) share besides their buckets (engine/core/qzHashNodeCache.h): holding a resource and
// keying a node by a pointer.
#pragma once

#include <cstdint>

#include "engine/core/qzHash.h"
#include "engine/core/qzHashNodeCache.h"
#include "engine/resource/qzResourceHandleSlot.h"

struct qzResourceHandle;

// Takes one more reference on handle into slot, released through the engine's resource manager
// (service 9). False, with the slot left empty, when there is no manager.
bool HoldResource(qzResourceHandleSlot& slot, qzResourceHandle* handle);
// The handle's data and size when it is loaded, else none and 0.
const uint8_t* LoadedData(const qzResourceHandle* handle, uint32_t* size);

// The key of a pointer identity: lookup2 of its low 32 bits (the identity itself is compared in full).
inline uint32_t PointerKey(const void* pointer, uint32_t add = 0) {
    return IntegerHash(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)) + add);
}
