/*
 * Keeps the two totals as atomics, each updated on its own, so a reader may catch one raised
 * before the other.
 */
#include "engine/render/TextureMemoryCounters.h"

#include "sys/os/os.h"

namespace {
uint32_t g_held = 0;
uint32_t g_created = 0;
} // namespace

void TextureMemoryCounters::Raise(uint32_t bytes) {
    sys::AtomicAdd(g_held, bytes);
    sys::AtomicAdd(g_created, bytes);
}

void TextureMemoryCounters::Lower(uint32_t bytes) {
    // Adds the two's complement: 100 lowered by 30 wraps round to 70.
    sys::AtomicAdd(g_held, 0u - bytes);
}

uint32_t TextureMemoryCounters::HeldBytes() {
    return sys::AtomicLoad(g_held);
}

uint32_t TextureMemoryCounters::CreatedBytes() {
    return sys::AtomicLoad(g_created);
}

void TextureMemoryCounters::ResetForTest() {
    sys::AtomicStore(g_held, 0u);
    sys::AtomicStore(g_created, 0u);
}
