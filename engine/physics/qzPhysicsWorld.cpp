/*
 * Runs one rigid-body world together with the engine objects around it. A step takes the kinematic
 * bodies through six phases, advances the dynamics, lets the query sets dispatch, hands contact
 * points to the owners of both bodies and ends with the kinematic post pass. Pair filtering, proxy
 * tests and contact delivery all find the engine object through the body's user pointer. Teardown
 * frees dependents before what they depend on and leaves null pointers, after which a step does
 * nothing.
 */
#include "engine/physics/qzPhysicsWorld.h"

#include <new>

#include "engine/physics/qzPhysicsWorldSet.h"

// The user pointer is a void*, so whoever sets it must store a qzBodyOwner*, not a derived pointer
// whose address may differ.
qzBodyOwner* qzBodyOwnerOf(const btCollisionObject* object) {
    return object ? static_cast<qzBodyOwner*>(object->getUserPointer()) : nullptr;
}

bool qzProxyAccepted(const btBroadphaseProxy* proxy, uint64_t group, uint64_t mask, uint32_t flags) {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (const qzBodyOwner* owner = qzBodyOwnerOf(object))
        return qzFilterAccepts(group, mask, owner->GetGroup(), owner->GetMask(), flags);
    // The casts through uint32_t stop sign extension: a library field of -1 becomes 0xFFFFFFFF,
    // not 64 ones, so a query whose group and mask hold just bits above 31 doesn't match an object
    // without an owner.
    return qzFilterAccepts(group, mask, static_cast<uint32_t>(proxy->m_collisionFilterGroup),
                           static_cast<uint32_t>(proxy->m_collisionFilterMask), flags);
}

namespace {

// Body pairs: the either-side rule on the owners' 64-bit values. Objects without an owner keep the
// library's own test.
class PairFilter : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        const qzBodyOwner* ownerA = qzBodyOwnerOf(static_cast<const btCollisionObject*>(a->m_clientObject));
        const qzBodyOwner* ownerB = qzBodyOwnerOf(static_cast<const btCollisionObject*>(b->m_clientObject));
        // One matching side is enough here, unlike the library test below, which needs both. With
        // A of group 1, mask 2 and B of group 2, mask 0, 2 & 2 is non-zero, so the pair is kept
        // although B's mask names nothing.
        if (ownerA && ownerB)
            return qzFilterAccepts(ownerA->GetGroup(), ownerA->GetMask(), ownerB->GetGroup(),
                                   ownerB->GetMask());
        return (a->m_collisionFilterGroup & b->m_collisionFilterMask) &&
               (b->m_collisionFilterGroup & a->m_collisionFilterMask);
    }
};

} // namespace

// ---- kinematic bodies ----------------------------------------------------------------------------

qzKinematicBodySet::~qzKinematicBodySet() {
    for (Bucket& bucket : m_buckets) {
        for (Node* node = bucket.head; node;) {
            Node* next = node->next;
            delete node;
            node = next;
        }
        bucket = Bucket{};
    }
}

bool qzKinematicBodySet::Add(qzKinematicBody* body, int bucket) {
    if (bucket < 0 || bucket >= kBucketCount) return false;
    Node* node = new (std::nothrow) Node;
    if (!node) return false;
    Bucket& b = m_buckets[bucket];
    node->bucket = &b;
    node->body = body;
    node->prev = b.tail;
    if (b.tail)
        b.tail->next = node;
    else
        b.head = node;
    b.tail = node;
    ++b.count;
    return true;
}

// Needs the bucket the body was added to. A body added twice keeps its second node, and one not
// found changes nothing.
void qzKinematicBodySet::Remove(qzKinematicBody* body, int bucket) {
    if (bucket < 0 || bucket >= kBucketCount) return;
    Bucket& b = m_buckets[bucket];
    for (Node* node = b.head; node; node = node->next) {
        if (node->body != body) continue;
        if (node->prev)
            node->prev->next = node->next;
        else
            b.head = node->next;
        if (node->next)
            node->next->prev = node->prev;
        else
            b.tail = node->prev;
        --b.count;
        delete node;
        return;
    }
}

// Every body in every bucket finishes a phase before the next begins. The next link is read after
// the call, so a body must not remove itself during a phase.
void qzKinematicBodySet::PreStep() {
    // Bucket order is the order of resolution among kinematic bodies, phase by phase.
    for (int phase = 1; phase <= 6; ++phase)
        for (Bucket& bucket : m_buckets)
            for (Node* node = bucket.head; node; node = node->next) node->body->PreStepPhase(phase);
}

void qzKinematicBodySet::PostStep() {
    for (Bucket& bucket : m_buckets)
        for (Node* node = bucket.head; node; node = node->next) node->body->PostStep();
}

// ---- contacts ------------------------------------------------------------------------------------

void qzContactDispatcher::Dispatch() {
    btCollisionDispatcher* dispatcher = m_world->Dispatcher();
    // A contact callback may change the manifolds: the count is asked again every time.
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        if (manifold->getNumContacts() < 1) continue;
        qzBodyOwner* first = qzBodyOwnerOf(manifold->getBody0());
        qzBodyOwner* second = qzBodyOwnerOf(manifold->getBody1());
        if (!first || !second) continue;
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            // Copies, taken before the first callback, so the second owner gets the same point
            // even if that callback changes the manifold.
            const btVector3 normal = point.m_normalWorldOnB;
            const btVector3 onA = point.getPositionWorldOnA();
            const btVector3 onB = point.getPositionWorldOnB();
            qzContactInfo info;
            info.distance = point.getDistance();
            info.lifetime = static_cast<float>(point.getLifeTime());
            // The library's normal points from body 1 toward body 0, so it suits the first
            // receiver as it is; for the second it is negated and the two points are swapped.
            for (int k = 0; k < 3; ++k) {
                info.normal[k] = normal[k];
                info.receiverPoint[k] = onA[k];
                info.otherPoint[k] = onB[k];
            }
            info.receiver = first;
            info.other = second;
            first->OnContact(&info);
            for (int k = 0; k < 3; ++k) {
                info.normal[k] = -normal[k];
                info.receiverPoint[k] = onB[k];
                info.otherPoint[k] = onA[k];
            }
            info.receiver = second;
            info.other = first;
            second->OnContact(&info);
        }
    }
}

// ---- the world -----------------------------------------------------------------------------------

qzPhysicsWorld::qzPhysicsWorld(float collisionMargin) : m_collisionMargin(collisionMargin) {
    m_configuration = new btDefaultCollisionConfiguration();
    m_dispatcher = new btCollisionDispatcher(m_configuration);
    m_broadphase = new btDbvtBroadphase();
    m_pairFilter = new PairFilter();
    m_broadphase->getOverlappingPairCache()->setOverlapFilterCallback(m_pairFilter);
    m_solver = new btSequentialImpulseConstraintSolver();
    m_dynamics = new btDiscreteDynamicsWorld(m_dispatcher, m_broadphase, m_solver, m_configuration);
    m_contacts = new qzContactDispatcher(this);
}

qzPhysicsWorld::~qzPhysicsWorld() {
    Teardown();
}

bool qzPhysicsWorld::AddOwnedObject(qzOwnedObject* object) {
    // Capacity goes 8, 16, 32: the ninth object moves the table to 16 slots. If that allocation
    // fails the old table stays and the caller still owns the object.
    if (m_ownedCount == m_ownedCapacity) {
        const uint32_t capacity = m_ownedCapacity ? m_ownedCapacity * 2 : 8;
        auto* grown = new (std::nothrow) qzOwnedObject*[capacity];
        if (!grown) return false;
        for (uint32_t i = 0; i < m_ownedCount; ++i) grown[i] = m_owned[i];
        delete[] m_owned;
        m_owned = grown;
        m_ownedCapacity = capacity;
    }
    m_owned[m_ownedCount++] = object;
    return true;
}

void qzPhysicsWorld::DeleteOwnedObjects() {
    // Last to first; the slot is emptied first so the object's destructor never sees itself listed.
    for (uint32_t i = m_ownedCount; i-- > 0;) {
        qzOwnedObject* object = m_owned[i];
        m_owned[i] = nullptr;
        delete object;
    }
    m_ownedCount = 0;
}

void qzPhysicsWorld::Teardown() {
    DeleteOwnedObjects();
    // Sets that outlive the world must find themselves in no list.
    while (m_querySets.head) m_querySets.Unlink(m_querySets.head);
    if (m_broadphase) m_broadphase->getOverlappingPairCache()->setOverlapFilterCallback(nullptr);
    delete m_pairFilter;
    m_pairFilter = nullptr;
    delete m_contacts;
    m_contacts = nullptr;
    // Its destructor releases the proxies of objects still in it through the broadphase and the
    // dispatcher, so both must outlive it.
    delete m_dynamics;
    m_dynamics = nullptr;
    delete m_solver;
    m_solver = nullptr;
    delete m_broadphase;
    m_broadphase = nullptr;
    delete m_dispatcher;
    m_dispatcher = nullptr;
    delete m_configuration;
    m_configuration = nullptr;
    delete[] m_owned;
    m_owned = nullptr;
    m_ownedCount = m_ownedCapacity = 0;
}

void qzPhysicsWorld::Step(float dt) {
    if (!m_active || !m_dynamics) return;
    m_kinematic.PreStep();
    // At most one fixed step of 1/60 s runs per call. A dt of 0.01 may run none and is carried
    // over, while 0.05 is worth about three steps, of which one runs and the others are dropped.
    m_dynamics->stepSimulation(dt, 1, 1.0f / 60.0f);
    for (qzListLink<qzWorldQuerySet>* link = m_querySets.head; link;) {
        // Saved before the call so that a set can unlink itself while dispatching.
        qzListLink<qzWorldQuerySet>* next = link->next;
        link->item->Dispatch();
        link = next;
    }
    m_contacts->Dispatch();
    m_kinematic.PostStep();
}

// ---- box bodies ----------------------------------------------------------------------------------

bool qzCreateBoxBody(qzBodyOwner* owner, float hx, float hy, float hz, qzBoxBodyParts* parts) {
    qzPhysicsWorld* world = qzPhysicsCurrent.combatWorld;
    // No combat world is the game's normal state: nothing is built, silently.
    if (!world || !world->DynamicsWorld() || !owner || !parts) return false;
    auto* shape = new btBoxShape(btVector3(hx, hy, hz));
    shape->setMargin(world->CollisionMargin());
    btVector3 inertia(0, 0, 0);
    // With zero inertia the body could not rotate. Mass 1 and half extents of 0.5 give (1 + 1) /
    // 12, about 0.167, on each axis.
    shape->calculateLocalInertia(1.0f, inertia);
    auto* motion = new qzMotionState();
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, motion, shape, inertia);
    auto* body = new btRigidBody(info);
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    // Set before the body joins the world, because adding it can run the pair filter at once, and
    // the filter reads the owner from here.
    body->setUserPointer(owner);
    // The library's filter fields stay all ones; the 64-bit pair filter decides.
    world->DynamicsWorld()->addRigidBody(body, -1, -1);
    parts->body = body;
    parts->shape = shape;
    parts->motionState = motion;
    return true;
}

void qzDestroyBoxBody(btDiscreteDynamicsWorld* world, qzBoxBodyParts* parts) {
    if (!parts) return;
    // The body leaves the world before it is deleted, and goes before the motion state and shape
    // it points to. The parts are cleared at the end, so a second call does nothing.
    if (parts->body && world) world->removeRigidBody(parts->body);
    delete parts->body;
    delete parts->motionState;
    delete parts->shape;
    *parts = qzBoxBodyParts{};
}
