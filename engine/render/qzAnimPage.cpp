#include "engine/render/qzAnimPage.h"

#include "engine/core/qzEngineGlobals.h"

sys::CriticalSection& qzAnimPage::TextureLock() {
    return qzEngineGlobals::Get().pageTextureLock;
}

bool qzAnimPage::TexturesCreated() const {
    sys::Lock lock(TextureLock());
    return texturesCreated != 0;
}
