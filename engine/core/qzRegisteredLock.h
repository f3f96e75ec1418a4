// A lock that is entered in the process-wide registry while it exists.
#pragma once

#include <cstdint>

#include "engine/core/qzIntrusiveList.h"
#include "sys/os/os.h"

class qzRegisteredLock {
public:
    qzRegisteredLock();
    virtual ~qzRegisteredLock();
    qzRegisteredLock(const qzRegisteredLock&) = delete;
    qzRegisteredLock& operator=(const qzRegisteredLock&) = delete;

    // Takes this record out of the registry; safe to call more than once.
    void Unregister();

    void Enter() { m_lock.Enter(); }
    void Leave() { m_lock.Leave(); }
    sys::CriticalSection& GetLock() { return m_lock; }

    static uint32_t RegisteredCount();
    static bool IsRegistered(const qzRegisteredLock* record);

private:
    sys::CriticalSection m_lock;
    qzListLink<qzRegisteredLock> m_link;
};

// The process-wide registry: one instance, among the core's globals (qzCoreGlobals), built before
// any record and torn down after every global one.
struct qzLockRegistry {
    sys::CriticalSection lock{0x80000400u};
    qzIntrusiveList<qzRegisteredLock> list;
};
