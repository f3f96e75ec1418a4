// The physics worlds of one engine world, stepped once per state update after its scene roots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/physics/qzCollisionQuery.h"

class qzPhysicsWorld;

// The queries of one physics world. Each operation marks the context queried and appends its hits to
// the record with the given id in the source.
class qzCollisionQueryContext {
public:
    explicit qzCollisionQueryContext(qzPhysicsWorld* world) : m_world(world) {}
    qzPhysicsWorld* World() const { return m_world; }
    void MarkQueried() { m_queried = 1; }

    void QuerySphere(const float centre[3], float radius, uint64_t group, uint64_t mask,
                     qzQueryRecordSource* set, int32_t id);
    void QueryBox(const float centre[3], const float halfExtents[3], uint64_t group, uint64_t mask,
                  qzQueryRecordSource* set, int32_t id);
    void QueryOrientedBox(const qzCollisionBox& box, uint64_t group, uint64_t mask, qzQueryRecordSource* set,
                          int32_t id);
    void QueryCapsule(const qzCapsuleSpec& capsule, uint64_t group, uint64_t mask, qzQueryRecordSource* set,
                      int32_t id);
    void QueryRay(float length, const float origin[3], const float direction[3], uint64_t group,
                  uint64_t mask, qzQueryRecordSource* set, int32_t id);
    void SweepOrientedBox(const qzCollisionBox& box, const float sweep[3], uint64_t group, uint64_t mask,
                          qzQueryRecordSource* set, int32_t id);
    void SweepCapsule(const qzCapsuleSpec& capsule, const float sweep[3], uint64_t group, uint64_t mask,
                      qzQueryRecordSource* set, int32_t id);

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
