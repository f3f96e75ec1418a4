// Collision query records and their hits, the oriented-box and capsule shapes queries name, and the
// fixed pool hits come from.
#pragma once

#include <cstdint>

#include <btBulletDynamicsCommon.h>

class qzBodyOwner;

struct qzQueryHit {
    qzBodyOwner* component = nullptr; // owner of the body touched
    float distance = 0.0f;
    float a[3] = {}; // contact: point on the query's shape; ray: normal; sweep: position at the hit
    float b[3] = {}; // contact: point on the body; ray: hit point; sweep: end plus the reported point
    uint32_t lifetime = 0;
    qzQueryHit* next = nullptr;
};

// A fixed number of hit nodes in one free list; hits past it are dropped.
class qzQueryHitPool {
public:
    static constexpr uint32_t kDefaultCapacity = 512;
    explicit qzQueryHitPool(uint32_t capacity = kDefaultCapacity);
    ~qzQueryHitPool();
    qzQueryHitPool(const qzQueryHitPool&) = delete;
    qzQueryHitPool& operator=(const qzQueryHitPool&) = delete;

    qzQueryHit* Allocate();
    void Free(qzQueryHit* hit);
    uint32_t UseCount() const { return m_used; }

private:
    qzQueryHit* m_nodes = nullptr;
    qzQueryHit* m_free = nullptr;
    uint32_t m_used = 0;
};

struct qzCollisionQuery {
    enum Kind : int32_t { kNone = -1, kSphere = 0, kBox = 1, kOrientedBox = 2, kCapsule = 3, kRay = 4 };
    enum HitKind : int32_t { kNoHit = -1, kRayHit = 0, kContactHit = 1, kSweepHit = 2 };

    int32_t kind = kNone;
    uint64_t group = 0;
    uint64_t mask = 0;
    uint32_t reserved = 0;
    uint8_t flags = 0; // bit 0: sweep
    float sweep[3] = {};
    float shape[15] = {};
    qzQueryHit* head = nullptr;
    qzQueryHit* tail = nullptr;
    uint32_t count = 0;
    qzQueryHitPool* pool = nullptr;
    int32_t id = -1;
    int32_t lastHitKind = kNoHit;
    qzCollisionQuery* next = nullptr; // in its set's list, or in the free list

    // Appends a copy of hit from the pool; false, and the hit dropped, when the pool is empty.
    bool AddHit(const qzQueryHit& hit);
    // Returns every hit to the pool.
    void FreeHits();
};

// A fixed number of query records in one free list; nothing past it.
class qzQueryRecordPool {
public:
    static constexpr uint32_t kCapacity = 512;
    qzQueryRecordPool();
    qzQueryRecordPool(const qzQueryRecordPool&) = delete;
    qzQueryRecordPool& operator=(const qzQueryRecordPool&) = delete;

    // A fresh record (kind, id and last hit kind -1, no hits), or null when all are in use.
    qzCollisionQuery* Allocate();
    // Its hits go back to their pool first.
    void Free(qzCollisionQuery* record);
    uint32_t UseCount() const { return m_used; }

private:
    qzCollisionQuery m_records[kCapacity];
    qzCollisionQuery* m_free = nullptr;
    uint32_t m_used = 0;
};

// The process's two pools behind every query set, built with the program's static data so that no
// query or hit touches the heap.
extern qzQueryRecordPool qzQueryRecords;
extern qzQueryHitPool qzQueryHits;

// The records of the queries issued so far in a frame, found by id when their hits arrive.
class qzQueryRecordSource {
public:
    virtual ~qzQueryRecordSource() = default;
    virtual qzCollisionQuery* FindCurrent(int32_t id) = 0;
};

// Rows of the matrix are the rotation's basis rows; the fourth column, the translation, stays 0 here.
struct qzCollisionBox {
    float centre[3] = {};
    float halfExtents[3] = {};
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    qzCollisionBox() = default;
    qzCollisionBox(const float c[3], const float h[3], const float m[16]);
    // Rotation as the quaternion (w, x, y, z).
    qzCollisionBox(const float c[3], const float h[3], float w, float x, float y, float z);
};

struct qzCapsuleSpec {
    float a[3] = {};
    float b[3] = {};
    float radius = 0.0f;
};

btTransform qzTransformFromMatrix(const float m[16]);
