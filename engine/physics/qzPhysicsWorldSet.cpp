/*
 * Steps a row of worlds, marks their query contexts as stepped, and releases both. It also gives
 * the physics library its aligned allocation hooks. Those must be installed before the library
 * allocates anything, since each block has to be freed by the partner of its allocator.
 */
#include "engine/physics/qzPhysicsWorldSet.h"

#include <cstdlib>

#include <LinearMath/btAlignedAllocator.h>

#include "engine/core/qzLog.h"
#include "engine/physics/qzPhysicsWorld.h"

qzPhysicsCurrentSlots qzPhysicsCurrent;

void qzPhysicsWorldSet::Step(float dt) {
    for (int i = 0; i < count && i < kMaxWorlds; ++i) {
        if (!enabled[i]) continue;
        if (world[i]) world[i]->Step(dt);
        // Queries made since the last step are now answered, active world or not.
        if (qzCollisionQueryContext* context = queries[i]; context && context->m_queried) {
            context->m_steppedAfterQuery = 1;
            context->m_queried = 0;
        }
    }
}

void qzPhysicsWorldSet::Release() {
    for (int i = 0; i < count && i < kMaxWorlds; ++i) {
        if (!present[i]) continue;
        // The shared current pointers are cleared before the deletes, and just where they match
        // this slot, so none is left naming a freed world.
        if (qzPhysicsCurrent.combatQueries == queries[i]) qzPhysicsCurrent.combatQueries = nullptr;
        if (qzPhysicsCurrent.combatWorld == world[i]) qzPhysicsCurrent.combatWorld = nullptr;
        if (qzPhysicsCurrent.bodyWorld == world[i]) qzPhysicsCurrent.bodyWorld = nullptr;
        delete queries[i];
        queries[i] = nullptr;
        delete world[i]; // tears the world down
        world[i] = nullptr;
        present[i] = enabled[i] = 0;
    }
    count = 0;
}

void* qzPhysicsAllocator(size_t size, int alignment) {
    if (size == 0) {
        qzPrintf("Bad Alloc %s %i\n", "qzPhysicsAllocator", 8);
        return nullptr;
    }
    void* block = nullptr;
    // posix_memalign needs a power of two that is a multiple of the pointer size, so 4 becomes 8
    // on a 64-bit platform and 16 stays.
    size_t align =
        alignment < static_cast<int>(sizeof(void*)) ? sizeof(void*) : static_cast<size_t>(alignment);
    if (posix_memalign(&block, align, size) != 0) return nullptr;
    return block;
}

void qzPhysicsFree(void* block) {
    free(block);
}

void qzInstallPhysicsAllocator() {
    btAlignedAllocSetCustomAligned(qzPhysicsAllocator, qzPhysicsFree);
}
