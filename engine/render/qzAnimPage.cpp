#include "engine/render/qzAnimPage.h"

#include "engine/core/qzMessageQueue.h"

sys::CriticalSection& qzAnimPage::TextureLock() {
    static sys::CriticalSection lock(kEngineLockSpinCount);
    return lock;
}

bool qzAnimPage::TexturesCreated() const {
    sys::Lock lock(TextureLock());
    return texturesCreated != 0;
}
