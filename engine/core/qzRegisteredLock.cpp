/*
 * Enters each lock in a shared list when it is built and takes it out when it is destroyed, so
 * that live locks can be counted or looked up. The registry's own lock guards the list; the
 * record's lock plays no part in it.
 */
#include "engine/core/qzRegisteredLock.h"

#include "engine/core/qzCoreGlobals.h"

namespace {

constexpr uint32_t kLockSpinCount = 0x80000400u;

qzLockRegistry& TheRegistry() {
    return qzCoreGlobals::Get().lockRegistry;
}

} // namespace

qzRegisteredLock::qzRegisteredLock() : m_lock(kLockSpinCount) {
    qzLockRegistry& registry = TheRegistry();
    sys::Lock lock(registry.lock);
    registry.list.PushBack(&m_link, this);
}

qzRegisteredLock::~qzRegisteredLock() {
    Unregister();
}

void qzRegisteredLock::Unregister() {
    qzLockRegistry& registry = TheRegistry();
    sys::Lock lock(registry.lock);
    registry.list.Unlink(&m_link);
}

uint32_t qzRegisteredLock::RegisteredCount() {
    qzLockRegistry& registry = TheRegistry();
    sys::Lock lock(registry.lock);
    return registry.list.count;
}

// Compares addresses only and never reads through record, so the pointer may belong to a lock that
// is already gone.
bool qzRegisteredLock::IsRegistered(const qzRegisteredLock* record) {
    qzLockRegistry& registry = TheRegistry();
    sys::Lock lock(registry.lock);
    for (const qzListLink<qzRegisteredLock>* link = registry.list.head; link; link = link->next)
        if (link->item == record) return true;
    return false;
}
