/*
 * Holds one handle to the entity-type database from load to release, without a lock of its own.
 */
#include "engine/core/qzEntityTypeDatabase.h"

#include "engine/core/qzLog.h"
#include "engine/core/qzResourceManager.h"
#include "engine/core/qzServices.h"

namespace {

qzResourceHandle* g_handle = nullptr;
qzResourceManager* g_owner = nullptr;

} // namespace

qzResourceHandle* qzEntityTypeDatabase::Handle() {
    return g_handle;
}

bool LoadEntityTypeDatabase() {
    // A failed acquire leaves the handle null, so the next call tries again.
    if (g_handle) return true;
    qzResourceManager* resources = qzServices::ResourceManager();
    if (!resources) {
        qzPrintf("LoadEntityTypeDatabase(ERROR) : no resource manager\n");
        return false;
    }
    g_handle = resources->Acquire(qzEntityTypeDatabase::kName);
    // Remembered so that the release goes to the manager that gave the handle.
    g_owner = resources;
    return g_handle != nullptr;
}

void ReleaseEntityTypeDatabase() {
    if (g_handle && g_owner) g_owner->Release(g_handle);
    g_handle = nullptr;
    g_owner = nullptr;
}
