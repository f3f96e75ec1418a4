// A box moved by sweeps through its physics world rather than simulated: it steps up, slides along
// what it hits, snaps to the ground and keeps a graph of links through which movers carry riders and
// push each other. The kinematic passes of the world drive it phase by phase: probe, carry, push and
// its own move.
#pragma once

#include <cstdint>

#include <btBulletDynamicsCommon.h>

#include "engine/core/qzMath.h"

class qzContactDirection;
class qzPhysicsCharacter;
class qzPhysicsComponent;
class qzPhysicsWorld;
struct qzContactRecord;

struct qzMoverParams {
    float unused = 0.0f;
    float stepHeight = 0.0f;
    float slopeLimit = 0.0f; // least upward normal of walkable ground; 0 turns the slope rules off
    int32_t bucket = 0;
    qzContactDirection* listener = nullptr;
    Vec3 halfExtents;
};

class qzKinematicMover;

// Kinds as seen from the mover owning the link.
struct qzMoverLink {
    enum Kind : uint32_t {
        kOtherRestsOnThis = 1,
        kThisRestsOnOther = 2,
        kNegativeX = 4,
        kPositiveX = 8,
        kNegativeZ = 16,
        kPositiveZ = 32,
        kSideKinds = 4 | 8 | 16 | 32,
    };
    qzKinematicMover* other = nullptr;
    uint32_t kinds = 0;
    qzMoverLink* next = nullptr;
};

// One fixed set of link nodes for every mover; an empty pool drops the link.
class qzMoverLinkPool {
public:
    static constexpr uint32_t kCapacity = 1024;
    qzMoverLinkPool();
    qzMoverLinkPool(const qzMoverLinkPool&) = delete;
    qzMoverLinkPool& operator=(const qzMoverLinkPool&) = delete;

    qzMoverLink* Allocate();
    void Free(qzMoverLink* link);
    uint32_t UseCount() const { return m_used; }

private:
    qzMoverLink m_nodes[kCapacity];
    qzMoverLink* m_free = nullptr;
    uint32_t m_used = 0;
};
extern qzMoverLinkPool qzMoverLinks;

// Groups a mover lands on from above but passes from below and the sides, and groups it passes
// through altogether.
extern uint64_t oneWayGroups;
extern uint64_t passThroughGroups;

// The remaining length of a move, turned along the surface with normal n.
btVector3 qzSlideTarget(const btVector3& target, const btVector3& position, const btVector3& direction,
                        const btVector3& normal, float tangentFactor = 0.0f, float normalFactor = 1.0f);

class qzKinematicMover {
public:
    enum ContactFlag : uint32_t { kAbove = 1, kBelow = 2, kSide = 4 };
    enum LockedAxis : uint32_t { kLockX = 1, kLockY = 2, kLockZ = 4 };
    // Sweeps visit at most this many linked movers when carrying.
    static constexpr int kMaxVisited = 64;

    qzKinematicMover(qzPhysicsCharacter* owner, qzPhysicsWorld* world, const qzMoverParams& params);
    ~qzKinematicMover();
    qzKinematicMover(const qzKinematicMover&) = delete;
    qzKinematicMover& operator=(const qzKinematicMover&) = delete;

    void Init(const qzMoverParams& params);
    void Destroy();
    void SetPosition(const Vec3& position);
    void RefreshFilter();

    // The start of every physics step: previous position, links, push vector and side-push kinds.
    void BeginStep();
    void Probe(const Vec3& d, uint64_t group, uint64_t mask);
    void Carry(const Vec3& d);
    void Move(const Vec3& d, bool push, uint64_t group, uint64_t mask);
    // Moves every linked mover that rides along by e, through the link graph.
    void UndoCarry(const Vec3& e, const qzPhysicsComponent* hitOwner = nullptr);
    void Link(qzKinematicMover* other, uint32_t kind);
    // The link kinds towards other, 0 when not linked.
    uint32_t LinkKinds(const qzKinematicMover* other) const;
    bool AcceptsPushes() const { return m_carryable || m_pusher; }

    const Vec3& Position() const { return m_position; }
    const Vec3& PreviousPosition() const { return m_previousPosition; }
    const Vec3& HalfExtents() const { return m_halfExtents; }
    int32_t Bucket() const { return m_bucket; }
    btRigidBody* Body() const { return m_body; }
    qzPhysicsCharacter* Owner() const { return m_owner; }
    qzContactDirection* Listener() const { return m_listener; }
    uint32_t LinkCount() const { return m_links.count; }
    // Convex sweeps run by the side sweep of the last move.
    int SideSweepIterations() const { return m_sideSweepIterations; }

    uint32_t m_contactFlags = 0;
    uint32_t m_previousContactFlags = 0;
    uint8_t m_pushMove = 0;
    uint8_t m_carryable = 0;
    uint8_t m_pusher = 0;
    uint8_t m_slopeTest = 1;
    uint32_t m_lockedAxes = 0;
    Vec3 m_push;
    uint32_t m_sidePushKinds = 0;
    Vec3 m_displacement; // this step's own move, from the owner's integration

private:
    enum class Mode { kUp, kSide, kDown };
    struct LinkList {
        qzMoverLink* head = nullptr;
        qzMoverLink* tail = nullptr;
        uint32_t count = 0;
    };
    struct Visited;

    void MoveStep(const Vec3& d, uint64_t group, uint64_t mask);
    bool Sweep(const Vec3& v, int iterations, Mode mode, uint64_t group, uint64_t mask);
    void FreeLinks();
    void CarryInto(qzKinematicMover* other, Vec3 d, uint32_t firstKind, uint32_t kind, Visited& visited);
    void UndoCarryFrom(const Vec3& e, const qzPhysicsComponent* hitOwner, Visited& visited);
    void ProbeHit(qzKinematicMover* other, const btVector3& normal, float distance, const btVector3& point);
    friend struct qzMoverProbeCallback;

    float m_slopeLimit = 0.0f;
    btRigidBody* m_body = nullptr;
    btMotionState* m_motionState = nullptr;
    btBoxShape* m_shape = nullptr;
    LinkList m_links;
    qzMoverLinkPool* m_linkPool = &qzMoverLinks;
    Vec3 m_previousPosition;
    float m_stepHeight = 0.0f;
    float m_addedMargin = 0.02f;
    qzPhysicsCharacter* m_owner = nullptr;
    Vec3 m_halfExtents;
    Vec3 m_position;
    int32_t m_bucket = 0;
    qzPhysicsWorld* m_world = nullptr;
    qzContactDirection* m_listener = nullptr;

    // Valid within one Move.
    bool m_retry = false;
    bool m_hitNonCharacter = false;
    btVector3 m_lastNormal{0, 0, 0};
    int m_hitCount = 0;
    int m_sideSweepIterations = 0;
};
