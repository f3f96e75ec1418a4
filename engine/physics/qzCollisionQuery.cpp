/*
 * Runs sphere, box, capsule, ray and sweep queries against a Bullet world and keeps what they find
 * as linked lists of pooled hits. An operation builds a temporary shape or ray and a callback;
 * Bullet reports results to the callback, which finds the target record by id and appends a hit.
 * Records and hits come from two global pools, and freeing a record gives its hits back first. The
 * operations return nothing, so a missing world, an unknown id or an exhausted hit pool shows only
 * as absent hits.
 */
#include "engine/physics/qzCollisionQuery.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "engine/physics/qzPhysicsWorld.h"
#include "engine/physics/qzPhysicsWorldSet.h"

// ---- hit pool and records ------------------------------------------------------------------------

qzQueryHitPool::qzQueryHitPool(uint32_t capacity) {
    if (!capacity) return;
    // A failed allocation gives null here instead of throwing, and the pool is left without nodes.
    m_nodes = new (std::nothrow) qzQueryHit[capacity];
    if (!m_nodes) return;
    // Stopping one short keeps the last link from pointing past the array: a capacity of 3 links
    // node 0 to 1 and 1 to 2.
    for (uint32_t i = 0; i + 1 < capacity; ++i) m_nodes[i].next = &m_nodes[i + 1];
    m_free = m_nodes;
}

qzQueryHitPool::~qzQueryHitPool() {
    delete[] m_nodes;
}

qzQueryHit* qzQueryHitPool::Allocate() {
    qzQueryHit* hit = m_free;
    if (!hit) return nullptr;
    m_free = hit->next;
    // Cuts the node off from the free list, so a caller walking its links can't wander into free
    // nodes.
    hit->next = nullptr;
    ++m_used;
    return hit;
}

void qzQueryHitPool::Free(qzQueryHit* hit) {
    if (!hit) return;
    // The node freed last is handed out first. A node must go back once, to the pool it came from:
    // freed twice in a row, it would link to itself.
    hit->next = m_free;
    m_free = hit;
    --m_used;
}

qzQueryRecordPool qzQueryRecords;
// Records take the address of this pool in Allocate, not in the record pool's constructor, which
// runs before this one.
qzQueryHitPool qzQueryHits;

qzQueryRecordPool::qzQueryRecordPool() {
    for (uint32_t i = 0; i + 1 < kCapacity; ++i) m_records[i].next = &m_records[i + 1];
    m_free = m_records;
}

qzCollisionQuery* qzQueryRecordPool::Allocate() {
    qzCollisionQuery* record = m_free;
    if (!record) return nullptr;
    // Read before the reset below, which overwrites next.
    m_free = record->next;
    *record = qzCollisionQuery{};
    // Set after the reset, which would wipe it; AddHit and FreeHits reach the hit pool through
    // this pointer.
    record->pool = &qzQueryHits;
    ++m_used;
    return record;
}

void qzQueryRecordPool::Free(qzCollisionQuery* record) {
    if (!record) return;
    // Must come before the record is reused: the reset in Allocate overwrites head, and the nodes
    // would never return to their pool.
    record->FreeHits();
    record->next = m_free;
    m_free = record;
    --m_used;
}

bool qzCollisionQuery::AddHit(const qzQueryHit& hit) {
    qzQueryHit* node = pool ? pool->Allocate() : nullptr;
    // With no pool or no free node the list stays as it was. The callbacks ignore this result, so
    // such a hit is dropped while lastHitKind is already set.
    if (!node) return false;
    *node = hit;
    // The copy above brought along the source's own link; the new tail must end the list.
    node->next = nullptr;
    // Appending keeps the order of the reports, which is what makes the last hit of a ray query
    // the nearest.
    if (tail)
        tail->next = node;
    else
        head = node;
    tail = node;
    ++count;
    return true;
}

void qzCollisionQuery::FreeHits() {
    for (qzQueryHit* hit = head; hit;) {
        // Fetched first, because Free reuses next to link the node into the free list.
        qzQueryHit* next = hit->next;
        if (pool) pool->Free(hit);
        hit = next;
    }
    // Leaves an empty list, so a second call walks nothing and AddHit can start afresh.
    head = tail = nullptr;
    count = 0;
}

// ---- shapes --------------------------------------------------------------------------------------

qzCollisionBox::qzCollisionBox(const float c[3], const float h[3], const float m[16]) {
    for (int i = 0; i < 3; ++i) {
        centre[i] = c[i];
        halfExtents[i] = h[i];
    }
    for (int i = 0; i < 16; ++i) matrix[i] = m[i];
}

qzCollisionBox::qzCollisionBox(const float c[3], const float h[3], float w, float x, float y, float z) {
    for (int i = 0; i < 3; ++i) {
        centre[i] = c[i];
        halfExtents[i] = h[i];
    }
    // Rotation rows of the quaternion (w, x, y, z), which must have unit length. For w = z =
    // 0.7071 and x = y = 0, a quarter turn about Z, the first row is (0, -1, 0) and the second (1,
    // 0, 0), so +X turns to +Y. The translation column stays 0, as the centre is held separately.
    const float rows[16] = {1 - 2 * y * y - 2 * z * z,
                            2 * (x * y - w * z),
                            2 * (x * z + w * y),
                            0,
                            2 * (x * y + w * z),
                            1 - 2 * x * x - 2 * z * z,
                            2 * (y * z - w * x),
                            0,
                            2 * (x * z - w * y),
                            2 * (y * z + w * x),
                            1 - 2 * x * x - 2 * y * y,
                            0,
                            0,
                            0,
                            0,
                            1};
    for (int i = 0; i < 16; ++i) matrix[i] = rows[i];
}

btTransform qzTransformFromMatrix(const float m[16]) {
    btTransform t;
    // The matrix is stored by rows: the rotation takes the first three entries of each row, the
    // translation the fourth (3, 7, 11). The bottom row is not read.
    t.setBasis(btMatrix3x3(m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]));
    t.setOrigin(btVector3(m[3], m[7], m[11]));
    return t;
}

// ---- filter and callbacks ------------------------------------------------------------------------

namespace {

btVector3 Vec(const float v[3]) {
    return btVector3(v[0], v[1], v[2]);
}

void Store(float out[3], const btVector3& v) {
    out[0] = v.x();
    out[1] = v.y();
    out[2] = v.z();
}

// Turns contact points into hits. Each reported point makes its own hit, so one component can
// appear several times in a record.
struct ContactCallback : btCollisionWorld::ContactResultCallback {
    ContactCallback(uint64_t g, uint64_t m, const btCollisionObject* self, qzQueryRecordSource* s, int32_t i)
        : group(g), mask(m), query(self), set(s), id(i) {}

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* first, int, int,
                             const btCollisionObjectWrapper* second, int, int) override {
        qzCollisionQuery* record = set ? set->FindCurrent(id) : nullptr;
        if (!record) return 0;
        record->lastHitKind = qzCollisionQuery::kContactHit;
        // The query object can be on either side of the pair. Sorting the sides here makes hit.a
        // the point on the query shape and hit.b the point on the touched object.
        const bool queryFirst = first->getCollisionObject() == query;
        const btCollisionObject* touched =
            queryFirst ? second->getCollisionObject() : first->getCollisionObject();
        qzQueryHit hit;
        hit.component = qzBodyOwnerOf(touched);
        // Negative when the two shapes penetrate.
        hit.distance = point.getDistance();
        Store(hit.a, queryFirst ? point.getPositionWorldOnA() : point.getPositionWorldOnB());
        Store(hit.b, queryFirst ? point.getPositionWorldOnB() : point.getPositionWorldOnA());
        hit.lifetime = static_cast<uint32_t>(point.getLifeTime());
        record->AddHit(hit);
        return 0;
    }

    uint64_t group, mask;
    const btCollisionObject* query;
    qzQueryRecordSource* set;
    int32_t id;
};

// Walks the broadphase proxies overlapping the query's bounds and runs the pair test on those the
// filter lets through.
struct OverlapWalk : btBroadphaseAabbCallback {
    OverlapWalk(btCollisionWorld* w, btCollisionObject* self, ContactCallback* c)
        : world(w), query(self), callback(c) {}
    bool process(const btBroadphaseProxy* proxy) override {
        auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (other == query) return true;
        // contactPairTest does not consult the callback's filter, so the 64-bit group and mask
        // have to be checked before it.
        if (!qzProxyAccepted(proxy, callback->group, callback->mask, 0)) return true;
        world->contactPairTest(query, other, *callback);
        return true;
    }
    btCollisionWorld* world;
    btCollisionObject* query;
    ContactCallback* callback;
};

void ContactQuery(qzPhysicsWorld* world, btCollisionShape* shape, const btTransform& at, uint64_t group,
                  uint64_t mask, qzQueryRecordSource* set, int32_t id) {
    if (!world || !world->DynamicsWorld()) return;
    // The object is never added to the world. It lives on the stack and must outlast the walk,
    // since both the callback and the walk hold its address.
    btCollisionObject object;
    object.setCollisionShape(shape);
    object.setWorldTransform(at);
    btVector3 lo, hi;
    shape->getAabb(at, lo, hi);
    ContactCallback callback(group, mask, &object, set, id);
    OverlapWalk walk(world->DynamicsWorld(), &object, &callback);
    // The broadphase only selects candidates whose bounds overlap; the exact shape test follows in
    // OverlapWalk::process.
    world->DynamicsWorld()->getBroadphase()->aabbTest(lo, hi, walk);
}

btTransform At(const btVector3& origin) {
    btTransform t;
    // Needed because a default btTransform is uninitialised, and setOrigin fills only the
    // translation.
    t.setIdentity();
    t.setOrigin(origin);
    return t;
}

// Vertical capsule at the midpoint: only the distance between a and b counts, not its direction.
btCapsuleShape MakeCapsule(const qzCapsuleSpec& c, btVector3* centre) {
    const btVector3 a = Vec(c.a), b = Vec(c.b);
    *centre = (a + b) * 0.5f;
    btCapsuleShape shape(c.radius, (b - a).length() + 2 * c.radius);
    shape.setMargin(0.04f);
    return shape;
}

} // namespace

struct qzRayResultCallback : btCollisionWorld::RayResultCallback {
    qzRayResultCallback(uint64_t g, uint64_t m, qzQueryRecordSource* s, int32_t i, const btVector3& o,
                        const btVector3& d, float l)
        : group(g), mask(m), set(s), id(i), origin(o), direction(d), length(l) {
        m_flags = 1; // back faces of triangle meshes ignored
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return qzProxyAccepted(proxy, group, mask, m_flags);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        // Later reports can only be nearer: the last hit of the list is the nearest.
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        // A normal given in the object's space is turned by the basis alone; a direction must not
        // pick up the object's position.
        const btVector3 normal =
            normalInWorldSpace
                ? result.m_hitNormalLocal
                : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        if (qzCollisionQuery* record = set ? set->FindCurrent(id) : nullptr) {
            // The kind tells how to read a hit: for a ray, a is the surface normal and b the point
            // struck, whereas a contact stores a point in both.
            record->lastHitKind = qzCollisionQuery::kRayHit;
            qzQueryHit hit;
            hit.component = qzBodyOwnerOf(result.m_collisionObject);
            // Direction must have unit length for this to be a true distance. With length 10 and
            // fraction 0.25 it is 2.5, and hit.b lies 2.5 along the ray.
            hit.distance = length * result.m_hitFraction;
            Store(hit.a, normal);
            Store(hit.b, origin + direction * hit.distance);
            record->AddHit(hit);
        }
        // Returning the fraction, together with storing it as the closest one, lets Bullet pass
        // over anything farther along the ray.
        return result.m_hitFraction;
    }
    uint64_t group, mask;
    qzQueryRecordSource* set;
    int32_t id;
    btVector3 origin, direction;
    float length;
};

// Collects hits of a moving convex shape. Start and end must match the transforms given to
// convexSweepTest, because distances and positions are rebuilt from fractions of that path.
struct qzConvexResultCallback : btCollisionWorld::ConvexResultCallback {
    qzConvexResultCallback(uint64_t g, uint64_t m, qzQueryRecordSource* s, int32_t i, const btVector3& from,
                           const btVector3& to)
        : group(g), mask(m), set(s), id(i), start(from), end(to) {}
    bool NeedsCollision(btBroadphaseProxy* proxy) const { return qzProxyAccepted(proxy, group, mask, flags); }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return NeedsCollision(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool) override {
        // The closest fraction stays 1: every hit along the sweep is kept.
        if (qzCollisionQuery* record = set ? set->FindCurrent(id) : nullptr) {
            record->lastHitKind = qzCollisionQuery::kSweepHit;
            qzQueryHit hit;
            hit.component = qzBodyOwnerOf(result.m_hitCollisionObject);
            hit.distance = (end - start).length() * result.m_hitFraction;
            // The shape's centre at the moment of touching, not the touched point: a sweep of (0,
            // -4, 0) hit at fraction 0.5 gives distance 2 and centre + (0, -2, 0).
            Store(hit.a, start + (end - start) * result.m_hitFraction);
            Store(hit.b, end + result.m_hitPointLocal);
            record->AddHit(hit);
        }
        return FLT_MAX;
    }
    uint64_t group, mask;
    uint32_t flags = 0;
    qzQueryRecordSource* set;
    int32_t id;
    btVector3 start, end;
};

// ---- the context's operations --------------------------------------------------------------------

void qzCollisionQueryContext::QuerySphere(const float centre[3], float radius, uint64_t group, uint64_t mask,
                                          qzQueryRecordSource* set, int32_t id) {
    // Set before any check, here and in the other operations, so it is also set when the world is
    // missing or nothing is hit.
    m_queried = 1;
    btSphereShape shape(radius);
    ContactQuery(m_world, &shape, At(Vec(centre)), group, mask, set, id);
}

void qzCollisionQueryContext::QueryBox(const float centre[3], const float halfExtents[3], uint64_t group,
                                       uint64_t mask, qzQueryRecordSource* set, int32_t id) {
    m_queried = 1;
    // Bullet takes half extents too: (1, 2, 3) makes a box of 2 by 4 by 6.
    btBoxShape shape(Vec(halfExtents));
    ContactQuery(m_world, &shape, At(Vec(centre)), group, mask, set, id);
}

void qzCollisionQueryContext::QueryOrientedBox(const qzCollisionBox& box, uint64_t group, uint64_t mask,
                                               qzQueryRecordSource* set, int32_t id) {
    m_queried = 1;
    btBoxShape shape(Vec(box.halfExtents));
    btTransform at = qzTransformFromMatrix(box.matrix);
    // Replaces any translation the matrix carries; only its rotation counts.
    at.setOrigin(Vec(box.centre));
    ContactQuery(m_world, &shape, at, group, mask, set, id);
}

void qzCollisionQueryContext::QueryCapsule(const qzCapsuleSpec& capsule, uint64_t group, uint64_t mask,
                                           qzQueryRecordSource* set, int32_t id) {
    m_queried = 1;
    btVector3 centre;
    btCapsuleShape shape = MakeCapsule(capsule, &centre);
    ContactQuery(m_world, &shape, At(centre), group, mask, set, id);
}

void qzCollisionQueryContext::QueryRay(float length, const float origin[3], const float direction[3],
                                       uint64_t group, uint64_t mask, qzQueryRecordSource* set, int32_t id) {
    m_queried = 1;
    // The ray goes to the world directly, so it needs the check that ContactQuery and Sweep make
    // for the other operations.
    if (!m_world || !m_world->DynamicsWorld()) return;
    const btVector3 from = Vec(origin), dir = Vec(direction);
    qzRayResultCallback callback(group, mask, set, id, from, dir, length);
    m_world->DynamicsWorld()->rayTest(from, from + dir * length, callback);
}

namespace {

void Sweep(qzPhysicsWorld* world, const btConvexShape& shape, const btVector3& centre, const float sweep[3],
           uint64_t group, uint64_t mask, qzQueryRecordSource* set, int32_t id) {
    if (!world || !world->DynamicsWorld()) return;
    // The sweep is a displacement, not a target: from (1, 0, 0), a sweep of (0, 0, 5) ends at (1,
    // 0, 5).
    const btVector3 end = centre + Vec(sweep);
    qzConvexResultCallback callback(group, mask, set, id, centre, end);
    world->DynamicsWorld()->convexSweepTest(&shape, At(centre), At(end), callback, 0.0f);
}

} // namespace

void qzCollisionQueryContext::SweepOrientedBox(const qzCollisionBox& box, const float sweep[3],
                                               uint64_t group, uint64_t mask, qzQueryRecordSource* set,
                                               int32_t id) {
    m_queried = 1;
    // Half of the record's half extents, and no rotation at either end.
    btBoxShape shape(Vec(box.halfExtents) * 0.5f);
    Sweep(m_world, shape, Vec(box.centre), sweep, group, mask, set, id);
}

void qzCollisionQueryContext::SweepCapsule(const qzCapsuleSpec& capsule, const float sweep[3], uint64_t group,
                                           uint64_t mask, qzQueryRecordSource* set, int32_t id) {
    m_queried = 1;
    btVector3 centre;
    btCapsuleShape shape = MakeCapsule(capsule, &centre);
    // Sweep uses identity rotation at both ends, so the capsule stays vertical all the way.
    Sweep(m_world, shape, centre, sweep, group, mask, set, id);
}
