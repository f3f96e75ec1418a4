#include "engine/core/qzRegisteredLock.h"

namespace {

constexpr uint32_t kLockSpinCount = 0x80000400u;

struct Registry {
    sys::CriticalSection lock{kLockSpinCount};
    qzIntrusiveList<qzRegisteredLock> list;
};

// Built on first use, so records constructed during static initialisation find it ready, and it
// outlives every record whose construction touched it.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

} // namespace

qzRegisteredLock::qzRegisteredLock() : m_lock(kLockSpinCount) {
    Registry& registry = TheRegistry();
    sys::Lock lock(registry.lock);
    registry.list.PushBack(&m_link, this);
}

qzRegisteredLock::~qzRegisteredLock() {
    Unregister();
}

void qzRegisteredLock::Unregister() {
    Registry& registry = TheRegistry();
    sys::Lock lock(registry.lock);
    registry.list.Unlink(&m_link);
}

uint32_t qzRegisteredLock::RegisteredCount() {
    Registry& registry = TheRegistry();
    sys::Lock lock(registry.lock);
    return registry.list.count;
}

bool qzRegisteredLock::IsRegistered(const qzRegisteredLock* record) {
    Registry& registry = TheRegistry();
    sys::Lock lock(registry.lock);
    for (const qzListLink<qzRegisteredLock>* link = registry.list.head; link; link = link->next)
        if (link->item == record) return true;
    return false;
}
