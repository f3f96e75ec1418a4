/*
 * Builds the global allocator records and hands out pointers to them. They sit as optionals among
 * the core's globals, so a record that has not been made reads as null. InitMemoryPools has to run
 * before CreateGameAllocators, which takes the default record as parent and refuses without it.
 */
#include "engine/core/qzAllocator.h"

#include "engine/core/qzBlockPool.h"
#include "engine/core/qzCoreGlobals.h"
#include "engine/core/qzLog.h"

namespace {

// Constant-initialised, so a hook installed during another file's static initialisation is not
// overwritten later.
constinit qzGameAllocatorsHook g_gameAllocatorsHook = nullptr;

qzGlobalAllocators& AllocatorGlobals() {
    return qzCoreGlobals::Get().allocators;
}

} // namespace

qzGlobalAllocators::~qzGlobalAllocators() {
    // Both hold a plain pointer to the default record, so they go before it.
    state.reset();
    game.reset();
    for (uint32_t i = kGlobalAllocatorCount; i-- > 0;) records[i].reset();
}

qzAllocator* GetGlobalAllocator(uint32_t index) {
    if (index >= kGlobalAllocatorCount) return nullptr;
    std::optional<qzAllocator>& record = AllocatorGlobals().records[index];
    return record ? &*record : nullptr;
}

void InitMemoryPools() {
    qzGlobalAllocators& globals = AllocatorGlobals();
    if (globals.initialised) return;
    for (uint32_t i = 0; i < kGlobalAllocatorCount; ++i)
        if (i != kAllocator_Render) globals.records[i].emplace(nullptr);
    // Empties the record even if CreateRenderAllocator ran first; pointers taken from it before
    // are dead afterwards.
    globals.records[kAllocator_Render].reset();
    InitBlockPools();
    // No extra reserve block is kept: nothing would ever draw from it.
    globals.initialised = true;
}

qzAllocator* CreateRenderAllocator() {
    std::optional<qzAllocator>& record = AllocatorGlobals().records[kAllocator_Render];
    if (!record) record.emplace(nullptr);
    return &*record;
}

qzGameAllocatorsHook GameAllocatorsHook() {
    return g_gameAllocatorsHook;
}

void SetGameAllocatorsHook(qzGameAllocatorsHook hook) {
    g_gameAllocatorsHook = hook;
}

bool CreateGameAllocators() {
    qzGlobalAllocators& globals = AllocatorGlobals();
    qzAllocator* parent = DefaultAllocator();
    if (!parent) {
        qzPrintf("CreateGameAllocators(ERROR) : no default allocator yet\n");
        return false;
    }
    // Each record is tested by itself, so a repeated call keeps the existing ones, but the hook
    // below runs again.
    if (!globals.game) globals.game.emplace(parent);
    if (!globals.state) globals.state.emplace(parent);
    if (g_gameAllocatorsHook) g_gameAllocatorsHook();
    return true;
}

qzAllocator* GameAllocator() {
    std::optional<qzAllocator>& record = AllocatorGlobals().game;
    return record ? &*record : nullptr;
}

qzAllocator* StateAllocator() {
    std::optional<qzAllocator>& record = AllocatorGlobals().state;
    return record ? &*record : nullptr;
}
