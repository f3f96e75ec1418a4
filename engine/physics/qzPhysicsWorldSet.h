// The physics worlds of one engine world, stepped once per state update after its scene roots.
#pragma once

#include <cstddef>
#include <cstdint>

class qzPhysicsWorld;

class qzCollisionQueryContext {
public:
    explicit qzCollisionQueryContext(qzPhysicsWorld* world) : m_world(world) {}
    qzPhysicsWorld* World() const { return m_world; }
    void MarkQueried() { m_queried = 1; }

    qzPhysicsWorld* m_world;
    uint8_t m_steppedAfterQuery = 0;
    uint8_t m_queried = 0;
};

// Where components being built find their worlds; empty unless a world is made for them.
struct qzPhysicsCurrentSlots {
    qzPhysicsWorld* combatWorld = nullptr;
    qzCollisionQueryContext* combatQueries = nullptr;
    qzPhysicsWorld* bodyWorld = nullptr;
};
extern qzPhysicsCurrentSlots qzPhysicsCurrent;

struct qzPhysicsWorldSet {
    static constexpr int kMaxWorlds = 8;
    uint8_t count = 0;
    uint8_t present[kMaxWorlds] = {};
    uint8_t enabled[kMaxWorlds] = {};
    qzPhysicsWorld* world[kMaxWorlds] = {};
    qzCollisionQueryContext* queries[kMaxWorlds] = {};

    void Step(float dt);
    void Release();
};

// The library's aligned allocation hook; a zero-sized request logs and gives null.
void* qzPhysicsAllocator(size_t size, int alignment);
void qzPhysicsFree(void* block);
void qzInstallPhysicsAllocator();
