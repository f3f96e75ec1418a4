// Allocator records: named places that allocations are made on behalf of. They carry a parent and a
// lock and are kept in the registry; the bytes themselves always come from the general heap.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/qzRegisteredLock.h"

class qzAllocator : public qzRegisteredLock {
public:
    explicit qzAllocator(qzAllocator* parent = nullptr) : m_parent(parent) {}

    qzAllocator* GetParent() const { return m_parent; }

private:
    qzAllocator* m_parent;
};

// The eight global allocator records. All but the render allocator are roots made by InitMemoryPools;
// the render allocator is made when the render device is created.
constexpr uint32_t kGlobalAllocatorCount = 8;
constexpr uint32_t kAllocator_Default = 0;
constexpr uint32_t kAllocator_Render = 3;

// The records above, the game and the state allocator: one instance, among the core's globals
// (qzCoreGlobals), after the registry they enter.
struct qzGlobalAllocators {
    qzGlobalAllocators() = default;
    // Children before their parent.
    ~qzGlobalAllocators();
    qzGlobalAllocators(const qzGlobalAllocators&) = delete;
    qzGlobalAllocators& operator=(const qzGlobalAllocators&) = delete;

    std::optional<qzAllocator> records[kGlobalAllocatorCount];
    std::optional<qzAllocator> game;
    std::optional<qzAllocator> state;
    bool initialised = false;
};

// Null while the record has not been constructed.
qzAllocator* GetGlobalAllocator(uint32_t index);
inline qzAllocator* DefaultAllocator() {
    return GetGlobalAllocator(kAllocator_Default);
}
inline qzAllocator* RenderAllocator() {
    return GetGlobalAllocator(kAllocator_Render);
}

// Start-up: the seven root allocators, no render allocator yet, then the size classes (InitBlockPools).
// Running it again changes nothing.
void InitMemoryPools();

// Called by the render device's creation; returns the existing record when there is one.
qzAllocator* CreateRenderAllocator();

// The game allocator and (when missing) the state allocator, both children of the default allocator.
// False, with a log line, before InitMemoryPools has run.
bool CreateGameAllocators();
// Runs at the end of CreateGameAllocators: the text layer installs its markup tags there, so that
// markup is recognised from then on. None: nothing runs.
using qzGameAllocatorsHook = void (*)();
void SetGameAllocatorsHook(qzGameAllocatorsHook hook);
qzGameAllocatorsHook GameAllocatorsHook();
qzAllocator* GameAllocator();
qzAllocator* StateAllocator();
