/*
 * Keeps one pointer per slot in a static table, read and written atomically without a lock; the
 * services themselves are not owned here.
 */
#include "engine/core/qzServices.h"

#include "engine/core/qzLog.h"
#include "sys/os/os.h"

namespace {

void* g_serviceSlots[qzServices::kSlotCount] = {};

} // namespace

void* qzServices::Get(uint32_t slot) {
    return slot < kSlotCount ? sys::AtomicLoad(g_serviceSlots[slot]) : nullptr;
}

void qzServices::Set(uint32_t slot, void* service) {
    if (slot >= kSlotCount) {
        qzPrintf("qzServices::Set(ERROR) : no slot %u\n", slot);
        return;
    }
    sys::AtomicStore(g_serviceSlots[slot], service);
}

// Compares and clears in one atomic step: if a new owner has already replaced service, its pointer
// stays and the result is false.
bool qzServices::ClearIf(uint32_t slot, void* service) {
    if (slot >= kSlotCount) return false;
    return sys::AtomicCompareExchange(g_serviceSlots[slot], static_cast<void*>(nullptr), service) == service;
}
