// A piece of behaviour attached to one game object, its owner. Updated by the owner each frame in
// slot order; attaching and detaching call OnAttach and OnDetach.
//
// A component that lies inside its owner's memory (a member) is attached with an owner-slot pointer
// and is never deleted by the owner; its destructor clears that slot. Any other component is owned
// and deleted with its owner. A component deleted while still attached takes itself out of its
// owner's slots first, so the owner never sees a stale pointer.
#pragma once

#include <cstdint>

#include "engine/object/qzObject.h"

class qzGameObject;
struct qzComponentChunk;

class qzComponent : public qzObject {
    QZ_OBJECT_CLASS(qzComponent, qzObject, qzClassId::qzComponent)

public:
    static constexpr uint32_t kDefaultGroupMask = 7;

    qzComponent() = default;
    // Slot 6.
    ~qzComponent() override;

    // Slot 10: the per-frame update with the frame step in seconds.
    virtual void Update(float step);
    // Slot 11: -1; the object model never asks for it.
    virtual int GetUpdateGroup();
    // Slot 12: stores the group mask.
    virtual void SetGroupMask(uint32_t mask);
    // Slot 13: after the component has been attached to its owner.
    virtual void OnAttach();
    // Slot 14: when the component is removed from its owner (not when the owner is deleted).
    virtual void OnDetach();

    qzGameObject* GetOwner() const { return m_owner; }
    uint32_t GetGroupMask() const { return m_groupMask; }
    // The owner's slot that holds this component when it is a member of its owner, else null.
    qzComponent** GetOwnerSlot() const { return m_ownerSlot; }
    bool IsAttached() const { return m_attached; }

protected:
    friend class qzGameObject;
    friend void DestroyComponentChunk(qzComponentChunk* first);

    qzGameObject* m_owner = nullptr;
    uint32_t m_groupMask = kDefaultGroupMask;
    qzComponent** m_ownerSlot = nullptr;
    // Set while the owner holds the component (a constructor may name an owner before attaching).
    bool m_attached = false;
};
