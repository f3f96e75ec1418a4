#include "engine/object/qzComponent.h"

#include "engine/object/qzGameObject.h"

qzComponent::~qzComponent() {
    // Still attached (a member its owner is dropping, or a component deleted without being removed):
    // the owner forgets it, so no slot keeps a dangling pointer.
    if (m_attached && m_owner)
        m_owner->ForgetComponent(this);
    else if (m_ownerSlot)
        *m_ownerSlot = nullptr;
}

void qzComponent::Update(float) {}

int qzComponent::GetUpdateGroup() {
    return -1;
}

void qzComponent::SetGroupMask(uint32_t mask) {
    m_groupMask = mask;
}

void qzComponent::OnAttach() {}

void qzComponent::OnDetach() {}
