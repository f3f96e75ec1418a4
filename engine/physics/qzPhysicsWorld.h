// The engine's record of one physics world over the rigid-body library: the dynamics world with its
// parts, the kinematic bodies stepped around it, the contact dispatcher, the query sets registered
// with it and a table of engine objects it owns.
#pragma once

#include <cstdint>

#include <btBulletDynamicsCommon.h>

#include "engine/core/qzIntrusiveList.h"

// Whatever owns an engine body: the body's user pointer. The library's own filter fields stay all
// ones; the 64-bit group and mask live here and are compared by the either-side filter.
struct qzContactInfo;
class qzBodyOwner {
public:
    virtual ~qzBodyOwner() = default;
    virtual uint64_t GetGroup() const = 0;
    virtual uint64_t GetMask() const = 0;
    virtual void OnContact(const qzContactInfo* contact) = 0;
};

struct qzContactInfo {
    float normal[3] = {}; // from the other body toward the receiver
    float distance = 0.0f;
    float receiverPoint[3] = {};
    float otherPoint[3] = {};
    float lifetime = 0.0f;
    qzBodyOwner* receiver = nullptr;
    qzBodyOwner* other = nullptr;
};

// The owner of a collision object, or null when it carries none.
qzBodyOwner* qzBodyOwnerOf(const btCollisionObject* object);

// Either-side match on all 64 bits: flag 8 drops the mask-names-body term, flag 4 the other one.
inline bool qzFilterAccepts(uint64_t group, uint64_t mask, uint64_t bodyGroup, uint64_t bodyMask,
                            uint32_t flags = 0) {
    const bool first = !(flags & 8) && (mask & bodyGroup);
    const bool second = !(flags & 4) && (group & bodyMask);
    return first || second;
}

// The filter against a broadphase proxy: its owner's 64-bit values, or the library fields of an object
// without an owner.
bool qzProxyAccepted(const btBroadphaseProxy* proxy, uint64_t group, uint64_t mask, uint32_t flags = 0);

class qzMotionState : public btMotionState {
public:
    qzMotionState() { m_transform.setIdentity(); }
    void getWorldTransform(btTransform& out) const override { out = m_transform; }
    void setWorldTransform(const btTransform& in) override { m_transform = in; }

private:
    btTransform m_transform;
};

// A body stepped by the kinematic passes (the physics character). Each phase's own tests (has a
// mover, moves, accepts pushes) belong to the body.
class qzKinematicBody {
public:
    virtual ~qzKinematicBody() = default;
    // Phase 1 to 6 of the step before the dynamics step.
    virtual void PreStepPhase(int phase) = 0;
    virtual void PostStep() = 0;
};

class qzKinematicBodySet {
public:
    static constexpr int kBucketCount = 16;
    struct Node;
    struct Bucket {
        Node* head = nullptr;
        Node* tail = nullptr;
        uint32_t count = 0;
    };
    struct Node {
        Bucket* bucket = nullptr;
        qzKinematicBody* body = nullptr;
        Node* prev = nullptr;
        Node* next = nullptr;
    };

    ~qzKinematicBodySet();
    bool Add(qzKinematicBody* body, int bucket);
    void Remove(qzKinematicBody* body, int bucket);
    void PreStep();
    void PostStep();
    const Bucket& GetBucket(int i) const { return m_buckets[i]; }

private:
    Bucket m_buckets[kBucketCount];
};

class qzPhysicsWorld;
class qzContactDispatcher {
public:
    explicit qzContactDispatcher(qzPhysicsWorld* world) : m_world(world) {}
    void Dispatch();

private:
    qzPhysicsWorld* m_world;
};

// A query set as the world sees it: dispatched after the dynamics step.
class qzWorldQuerySet {
public:
    virtual ~qzWorldQuerySet() = default;
    virtual void Dispatch() = 0;
    qzListLink<qzWorldQuerySet> m_worldLink;
};

// Any engine object a world deletes with itself.
class qzOwnedObject {
public:
    virtual ~qzOwnedObject() = default;
};

class qzPhysicsWorld {
public:
    // Built with the 64-bit pair filter on its broadphase, a dispatcher, the set and the queries list.
    qzPhysicsWorld(float collisionMargin);
    ~qzPhysicsWorld();
    void Teardown();
    void DeleteOwnedObjects();
    void Step(float dt);
    bool AddOwnedObject(qzOwnedObject* object);

    btDiscreteDynamicsWorld* DynamicsWorld() const { return m_dynamics; }
    btCollisionDispatcher* Dispatcher() const { return m_dispatcher; }
    qzKinematicBodySet& KinematicBodies() { return m_kinematic; }
    qzIntrusiveList<qzWorldQuerySet>& QuerySets() { return m_querySets; }
    float CollisionMargin() const { return m_collisionMargin; }
    bool IsActive() const { return m_active != 0; }
    void SetActive(bool active) { m_active = active ? 1 : 0; }
    uint32_t OwnedObjectCount() const { return m_ownedCount; }

private:
    btDefaultCollisionConfiguration* m_configuration = nullptr;
    btBroadphaseInterface* m_broadphase = nullptr;
    btCollisionDispatcher* m_dispatcher = nullptr;
    btSequentialImpulseConstraintSolver* m_solver = nullptr;
    btDiscreteDynamicsWorld* m_dynamics = nullptr;
    btOverlapFilterCallback* m_pairFilter = nullptr; // the extra owned library object
    void* m_unowned = nullptr;
    qzKinematicBodySet m_kinematic;
    qzContactDispatcher* m_contacts = nullptr;
    uint8_t m_active = 1;
    float m_collisionMargin = 0.04f;
    qzIntrusiveList<qzWorldQuerySet> m_querySets;
    qzOwnedObject** m_owned = nullptr;
    uint32_t m_ownedCount = 0;
    uint32_t m_ownedCapacity = 0;
};

// What a box body is made of; the actor that owns it keeps these.
struct qzBoxBodyParts {
    btRigidBody* body = nullptr;
    btCollisionShape* shape = nullptr;
    qzMotionState* motionState = nullptr;
};

// A mass-1 box body for the owner in the current combat world; nothing without one.
bool qzCreateBoxBody(qzBodyOwner* owner, float hx, float hy, float hz, qzBoxBodyParts* parts);
// Removes a box body from its world and frees its parts.
void qzDestroyBoxBody(btDiscreteDynamicsWorld* world, qzBoxBodyParts* parts);
