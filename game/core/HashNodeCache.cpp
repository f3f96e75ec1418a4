/*
 * Guards access to engine resources: a hold raises the reference count for its slot, while a
 * handle's bytes are handed out without a copy or a hold, so the resource must stay held while
 * they are used.
 */
#include "game/core/HashNodeCache.h"

#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceHandle.h"

bool HoldResource(qzResourceHandleSlot& slot, qzResourceHandle* handle) {
    qzResourceManager* manager = qzServices::ResourceManager();
    if (!manager || !handle) {
        qzPrintf("HoldResource(ERROR) : no resource manager to hold %s\n",
                 handle && handle->name ? handle->name : "");
        slot.Release();
        return false;
    }
    // Raised before the slot takes the handle, so if the slot already holds this one, letting the
    // old hold go cannot drop the last reference.
    sys::AtomicIncrement(handle->refCount);
    slot.Hold(manager, handle);
    return true;
}

const uint8_t* LoadedData(const qzResourceHandle* handle, uint32_t* size) {
    *size = 0;
    if (!handle || !handle->IsLoaded() || !handle->data) return nullptr;
    *size = handle->size;
    return handle->data;
}
