/*
 * Holds the manager's indices, hooks and flags in one static record, while the state table's
 * handle sits in a slot of the engine's globals. LoadStateTable fills that slot through the
 * resource manager, and ReleaseStateTable empties it. A request is only recorded and passed to its
 * hook; Update runs the frame hooks while the active flag is set.
 */
#include "engine/core/qzStateManager.h"

#include "engine/core/qzEngineGlobals.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzResourceManager.h"
#include "engine/core/qzServices.h"

namespace {

// The state table's handle is held by its slot among the engine's globals.
struct StateManager {
    int32_t current = -1;
    int32_t requested = -1;
    qzStateManager::Hook preUpdate = nullptr;
    qzStateManager::Hook postUpdate = nullptr;
    qzStateManager::IndexHook onRequest = nullptr;
    bool active = false;
    bool shuttingDown = false;
};

StateManager g_manager;

qzResourceHandleSlot& TableSlot() {
    return qzEngineGlobals::Get().stateTable;
}

} // namespace

void qzStateManager::Init() {
    // The handle is not part of g_manager, so the reset below would not let go of it.
    ReleaseStateTable();
    g_manager = StateManager{};
}

bool qzStateManager::LoadStateTable() {
    qzResourceManager* resources = qzServices::ResourceManager();
    if (!resources) {
        qzPrintf("qzStateManager::LoadStateTable(ERROR) : no resource manager\n");
        return false;
    }
    qzResourceHandle* table = resources->Acquire(kStateTableName);
    // A failed Acquire is passed on as null too, so after a false from here StateTable does not
    // return the earlier table.
    TableSlot().Hold(resources, table);
    return table != nullptr;
}

void qzStateManager::ReleaseStateTable() {
    TableSlot().Release();
}

qzResourceHandle* qzStateManager::StateTable() {
    return TableSlot().Handle();
}

uint32_t qzStateManager::RecordCount() {
    return 0;
}

int32_t qzStateManager::FindState(const char* name) {
    (void)name;
    return -1;
}

void qzStateManager::RequestState(int32_t index) {
    // Stored before the hook runs, so a hook that calls RequestedState already sees the new index.
    // The current index stays as it was.
    g_manager.requested = index;
    if (g_manager.onRequest) g_manager.onRequest(g_manager.current, index);
}

int32_t qzStateManager::CurrentState() {
    return g_manager.current;
}

int32_t qzStateManager::RequestedState() {
    return g_manager.requested;
}

void qzStateManager::Update() {
    // Tested once per frame: if the pre-update hook clears the flag, the post-update hook still
    // runs in this frame.
    if (!g_manager.active) return;
    if (g_manager.preUpdate) g_manager.preUpdate();
    if (g_manager.postUpdate) g_manager.postUpdate();
}

void qzStateManager::DestroyAllStates() {
    // No live state exists before the game states are built.
}

uint32_t qzStateManager::LiveStateCount() {
    return 0;
}

bool qzStateManager::IsActive() {
    return g_manager.active;
}

void qzStateManager::SetActive(bool active) {
    g_manager.active = active;
}

bool qzStateManager::IsShuttingDown() {
    return g_manager.shuttingDown;
}

void qzStateManager::SetShuttingDown(bool shuttingDown) {
    g_manager.shuttingDown = shuttingDown;
}

// Null removes the hook, as Update tests the pointer before each call; the same holds for the
// other two hooks.
void qzStateManager::SetPreUpdateHook(Hook hook) {
    g_manager.preUpdate = hook;
}

void qzStateManager::SetPostUpdateHook(Hook hook) {
    g_manager.postUpdate = hook;
}

void qzStateManager::SetOnRequestHook(IndexHook hook) {
    g_manager.onRequest = hook;
}
