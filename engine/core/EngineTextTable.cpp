/*
 * Holds one handle to the engine's text table together with the manager that supplied it, so that
 * the release goes back to that same manager.
 */
#include "engine/core/EngineTextTable.h"

#include "engine/core/qzLog.h"
#include "engine/core/qzResourceManager.h"
#include "engine/core/qzServices.h"

namespace {

qzResourceHandle* g_handle = nullptr;
qzResourceManager* g_owner = nullptr;

} // namespace

qzResourceHandle* EngineTextTable::Handle() {
    return g_handle;
}

bool LoadEngineText() {
    qzResourceManager* resources = qzServices::ResourceManager();
    if (!resources) {
        qzPrintf("LoadEngineText(ERROR) : no resource manager\n");
        return false;
    }
    // Acquired before the old handle is released, so a reload keeps a hold on the table
    // throughout.
    qzResourceHandle* handle = resources->Acquire(EngineTextTable::kName);
    ReleaseEngineText();
    g_handle = handle;
    g_owner = resources;
    return handle != nullptr;
}

void ReleaseEngineText() {
    if (g_handle && g_owner) g_owner->Release(g_handle);
    g_handle = nullptr;
    g_owner = nullptr;
}
