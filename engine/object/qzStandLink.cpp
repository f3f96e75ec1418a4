/*
 * Links and unlinks standers in a singly linked list threaded through the links themselves.
 */
#include "engine/object/qzStandLink.h"

#include "engine/object/qzWorldObject.h"

qzStandLink::~qzStandLink() {
    Detach();
}

void qzStandLink::Detach() {
    if (m_owner) {
        // Walking the pointers rather than the links lets the head unlink like others.
        for (qzStandLink** at = &m_owner->m_standers; *at; at = &(*at)->m_next) {
            if (*at != this) continue;
            *at = m_next;
            break;
        }
    }
    m_owner = nullptr;
    m_next = nullptr;
}

void qzStandLink::Attach(qzWorldObject* owner) {
    Detach();
    if (!owner) return;
    m_owner = owner;
    m_next = owner->m_standers;
    owner->m_standers = this;
}
