// A long-lived hold on one resource handle (the engine text table, the entity-type database, the
// state table). It releases through the manager that made the handle, and only while that manager
// lives: a manager that goes away first empties every slot holding one of its handles (its teardown
// frees them anyway), so a slot torn down at exit never reaches a manager that is gone.
#pragma once

#include "engine/core/qzIntrusiveList.h"

class qzResourceManager;
struct qzResourceHandle;

class qzResourceHandleSlot {
public:
    constexpr qzResourceHandleSlot() = default;
    // Releases the held handle while its manager lives; an emptied slot does nothing.
    ~qzResourceHandleSlot() { Release(); }
    qzResourceHandleSlot(const qzResourceHandleSlot&) = delete;
    qzResourceHandleSlot& operator=(const qzResourceHandleSlot&) = delete;

    // Takes over the caller's reference to handle (of owner) and then releases the handle held before.
    // A null handle or owner just empties the slot.
    void Hold(qzResourceManager* owner, qzResourceHandle* handle);
    // Releases the held handle through its manager and empties the slot; nothing when empty.
    void Release();

    qzResourceHandle* Handle() const { return m_handle; }
    qzResourceManager* Owner() const { return m_owner; }

private:
    friend class qzResourceManager;

    qzResourceManager* m_owner = nullptr;
    qzResourceHandle* m_handle = nullptr;
    // In the owner's list of slots while the slot holds a handle.
    qzListLink<qzResourceHandleSlot> m_link;
};
