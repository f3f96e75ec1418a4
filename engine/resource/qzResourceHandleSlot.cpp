#include "engine/resource/qzResourceHandleSlot.h"

#include "engine/resource/qzResourceManager.h"

void qzResourceHandleSlot::Hold(qzResourceManager* owner, qzResourceHandle* handle) {
    qzResourceManager* oldOwner = m_owner;
    qzResourceHandle* oldHandle = m_handle;
    if (oldOwner) oldOwner->DetachSlot(this);
    if (owner && handle) owner->AttachSlot(this, handle);
    // After the new hold: holding the same handle again must not let it drop to nothing in between.
    if (oldOwner && oldHandle) oldOwner->Release(oldHandle);
}

void qzResourceHandleSlot::Release() {
    Hold(nullptr, nullptr);
}
