/*
 * Moves a kinematic box through the Bullet world by sweeping it, and lets movers push and carry
 * one another. Move splits a displacement into an up, a side and a down sweep, each done by Sweep.
 * Probe looks for touching movers and records them as links, and Carry spreads a displacement over
 * those links into m_push. A push move that is stopped short draws the linked movers back through
 * UndoCarry. Links last for one step: BeginStep frees them and clears m_push, so it has to run
 * before the step's probes.
 */
#include "engine/object/qzKinematicMover.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/object/qzContactDirection.h"
#include "engine/object/qzPhysicsCharacter.h"
#include "engine/physics/qzPhysicsWorld.h"

qzMoverLinkPool qzMoverLinks;
// Group bits of bodies that stop a mover only when it comes from above.
uint64_t oneWayGroups = 0;
// Group bits of bodies that are reported as contacts but do not stop a sweep.
uint64_t passThroughGroups = 0;

// ---- link pool -----------------------------------------------------------------------------------

qzMoverLinkPool::qzMoverLinkPool() {
    for (uint32_t i = 0; i < kCapacity; ++i) m_nodes[i].next = i + 1 < kCapacity ? &m_nodes[i + 1] : nullptr;
    m_free = &m_nodes[0];
}

// Takes the node freed last; null when all kCapacity nodes are in use, which callers must expect.
qzMoverLink* qzMoverLinkPool::Allocate() {
    qzMoverLink* link = m_free;
    if (!link) return nullptr;
    m_free = link->next;
    *link = qzMoverLink{};
    ++m_used;
    return link;
}

void qzMoverLinkPool::Free(qzMoverLink* link) {
    if (!link) return;
    link->other = nullptr;
    link->kinds = 0;
    link->next = m_free;
    m_free = link;
    --m_used;
}

// ---- helpers -------------------------------------------------------------------------------------

namespace {

// The library's sweep stops a little past the touching point; a hit leaves the box this far short of
// it, so that the next sweep (the fall after a step-up stopped by a wall, say) does not start inside
// what it hit and catch on it.
constexpr float kSkin = 0.002f;

btVector3 Bt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}

Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

bool IsZero(const Vec3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

int Sign(float v) {
    return (v > 0.0f) - (v < 0.0f);
}

btTransform At(const btVector3& origin) {
    btTransform t;
    t.setIdentity();
    t.setOrigin(origin);
    return t;
}

// The character that owns a body, when it has a mover.
qzPhysicsCharacter* CharacterOf(const btCollisionObject* object) {
    auto* character = dynamic_cast<qzPhysicsCharacter*>(qzBodyOwnerOf(object));
    return character && character->Mover() ? character : nullptr;
}

qzPhysicsComponent* ComponentOf(const btCollisionObject* object) {
    return dynamic_cast<qzPhysicsComponent*>(qzBodyOwnerOf(object));
}

uint64_t GroupOf(const btCollisionObject* object) {
    const qzBodyOwner* owner = qzBodyOwnerOf(object);
    return owner ? owner->GetGroup() : 0;
}

// flag is 0 for contacts met by a blocking sweep and 1 for those found by a probe.
qzContactRecord Record(const btVector3& normal, float distance, const btVector3& point,
                       qzPhysicsComponent* receiver, qzPhysicsComponent* other, uint8_t flag) {
    qzContactRecord record;
    record.normal = FromBt(normal);
    record.distance = distance;
    record.point = FromBt(point);
    record.receiver = receiver;
    record.other = other;
    record.flag = flag;
    return record;
}

// Raises a box's margin for the length of one sweep.
class MarginRaise {
public:
    MarginRaise(btBoxShape* shape, float margin) : m_shape(shape), m_margin(shape->getMargin()) {
        shape->setMargin(m_margin + margin);
    }
    ~MarginRaise() { m_shape->setMargin(m_margin); }

private:
    btBoxShape* m_shape;
    float m_margin;
};

} // namespace

// Mirrors the direction at the surface and splits the result: normalFactor scales the part along
// the surface, tangentFactor the part along the normal. Direction (1, 0, 0) on normal (-0.6, 0.8,
// 0) mirrors to (0.28, 0.96, 0), of which (0.64, 0.48, 0) lies along the surface. With a distance
// of 1 left, normalFactor 1 and tangentFactor 0, the new target is position plus that.
btVector3 qzSlideTarget(const btVector3& target, const btVector3& position, const btVector3& direction,
                        const btVector3& normal, float tangentFactor, float normalFactor) {
    btVector3 w = direction - normal * (2.0f * direction.dot(normal));
    if (w.length2() > 0.0f) w.normalize();
    const float length = (target - position).length();
    const btVector3 along = normal * w.dot(normal);
    btVector3 next = position;
    if (normalFactor != 0.0f) next += (w - along) * (length * normalFactor);
    if (tangentFactor != 0.0f) next += along * (length * tangentFactor);
    return next;
}

// ---- sweep callbacks -----------------------------------------------------------------------------

// One slide iteration: the nearest hit that is not ignored. Only the callback's mask against the
// body's group counts.
struct qzMoverSweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    qzMoverSweepCallback(const qzKinematicMover* mover, const btVector3& from, const btVector3& to,
                         const btVector3& up, float slope, uint64_t g, uint64_t m)
        : ClosestConvexResultCallback(from, to), self(mover), r(to - from), reference(up), slope(slope),
          group(g), mask(m) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (static_cast<const btCollisionObject*>(proxy->m_clientObject) == self->Body()) return false;
        return qzProxyAccepted(proxy, group, mask, 5);
    }

    // Returning 1 without calling the base leaves the closest hit as it was, so something behind
    // an ignored surface can still stop the box.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        const btCollisionObject* object = result.m_hitCollisionObject;
        if (object == self->Body()) return 1.0f;
        const btVector3 n = normalInWorldSpace
                                ? result.m_hitNormalLocal
                                : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        // Surfaces along the move and ground steeper than the slope are not in the way.
        if (std::fabs(r.dot(n)) <= 0.001f) return 1.0f;
        // reference points up for a fall and down for a rise, so the dot is n.y on ground and -n.y
        // on a ceiling. Side sweeps pass slope 0, which turns the test off. With a limit of 0.7,
        // ground whose normal has y 0.5 is ignored.
        if (self->m_slopeTest && slope != 0.0f && slope > reference.dot(n)) return 1.0f;
        if (GroupOf(object) & oneWayGroups) {
            if (n.y() < 0.5f) return 1.0f;
            if (qzPhysicsCharacter* other = CharacterOf(object)) {
                const qzKinematicMover* m = other->Mover();
                const float top = m->PreviousPosition().y + m->HalfExtents().y;
                const float bottom = self->PreviousPosition().y - self->HalfExtents().y;
                // Positions from the start of the step decide, with a tolerance of 0.2: feet at
                // 0.9 are held by a top at 1.0, while feet at 0.7 pass, as 1.0 > 0.9.
                if (top > bottom + 0.2f) return 1.0f;
            }
        }
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }

    const qzKinematicMover* self;
    btVector3 r;
    btVector3 reference;
    float slope;
    uint64_t group, mask;
};

// Both directions of a probe: every touching mover that can be carried or pushes. Only the callback's
// group against the body's mask counts.
struct qzMoverProbeCallback : btCollisionWorld::ConvexResultCallback {
    qzMoverProbeCallback(qzKinematicMover* mover, float length, uint64_t g, uint64_t m)
        : self(mover), length(length), group(g), mask(m) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (static_cast<const btCollisionObject*>(proxy->m_clientObject) == self->Body()) return false;
        return qzProxyAccepted(proxy, group, mask, 9);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        // The closest fraction stays 1: every mover along the probe is seen.
        if (result.m_hitFraction >= 1.0f) return m_closestHitFraction;
        const btCollisionObject* object = result.m_hitCollisionObject;
        if (object == self->Body()) return m_closestHitFraction;
        qzPhysicsCharacter* character = CharacterOf(object);
        if (!character) return m_closestHitFraction;
        qzKinematicMover* other = character->Mover();
        if (!other->AcceptsPushes()) return m_closestHitFraction;
        const btVector3 n = normalInWorldSpace
                                ? result.m_hitNormalLocal
                                : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        // Here this mover is the one-way body, so only movers standing on it count; the normal,
        // taken at the other's surface, then points down.
        if (group & oneWayGroups) {
            if (n.y() > -0.5f) return m_closestHitFraction;
            const float top = self->PreviousPosition().y + self->HalfExtents().y;
            const float bottom = other->PreviousPosition().y - other->HalfExtents().y;
            if (top > bottom + 0.2f) return m_closestHitFraction;
        }
        self->ProbeHit(other, n, length * result.m_hitFraction, result.m_hitPointLocal);
        hit = true;
        return m_closestHitFraction;
    }

    qzKinematicMover* self;
    float length;
    uint64_t group, mask;
    bool hit = false;
};

// ---- life ----------------------------------------------------------------------------------------

qzKinematicMover::qzKinematicMover(qzPhysicsCharacter* owner, qzPhysicsWorld* world,
                                   const qzMoverParams& params)
    : m_owner(owner), m_world(world) {
    m_shape = new btBoxShape(Bt(params.halfExtents));
    Init(params);
}

qzKinematicMover::~qzKinematicMover() {
    Destroy();
}

// Resets position, flags and push state as well, so the position has to be set again afterwards.
void qzKinematicMover::Init(const qzMoverParams& params) {
    // Init again, or after Destroy, rebuilds the body around a box of the new size.
    if (m_body || !m_shape) {
        Destroy();
        m_shape = new btBoxShape(Bt(params.halfExtents));
    }
    m_stepHeight = params.stepHeight;
    m_slopeLimit = params.slopeLimit;
    m_bucket = params.bucket;
    m_listener = params.listener;
    m_halfExtents = params.halfExtents;
    m_previousPosition = m_displacement = m_position = m_push = Vec3{};
    m_contactFlags = m_previousContactFlags = 0;
    m_sidePushKinds = 0;
    m_addedMargin = 0.02f;
    m_slopeTest = 1;
    m_carryable = m_pusher = m_pushMove = 0;
    m_lockedAxes = 0;
    m_motionState = new qzMotionState();
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, m_motionState, m_shape, btVector3(0, 0, 0));
    m_body = new btRigidBody(info);
    // Set before the body enters the world, so that it is not simulated as a dynamic one despite
    // its mass of 1.
    m_body->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    // Stored as qzBodyOwner*, because a void pointer must be read back as the very type it was
    // made from.
    m_body->setUserPointer(static_cast<qzBodyOwner*>(m_owner));
    // The library's filter fields stay all ones; the 64-bit pair filter reads the owner's values.
    if (m_world && m_world->DynamicsWorld()) m_world->DynamicsWorld()->addRigidBody(m_body, -1, -1);
}

// Takes the body out of the world before deleting it, and deletes motion state and shape only
// after the body that points to them. The members are nulled, so a second call finds nothing to
// delete.
void qzKinematicMover::Destroy() {
    if (m_body && m_world && m_world->DynamicsWorld()) m_world->DynamicsWorld()->removeRigidBody(m_body);
    delete m_body;
    m_body = nullptr;
    delete m_motionState;
    m_motionState = nullptr;
    delete m_shape;
    m_shape = nullptr;
    FreeLinks();
}

void qzKinematicMover::FreeLinks() {
    for (qzMoverLink* link = m_links.head; link;) {
        // Read before Free, which reuses next for the free list.
        qzMoverLink* next = link->next;
        m_linkPool->Free(link);
        link = next;
    }
    m_links = LinkList{};
}

void qzKinematicMover::SetPosition(const Vec3& position) {
    m_position = position;
    if (!m_body) return;
    m_body->getWorldTransform().setOrigin(Bt(position));
    const int state = m_body->getActivationState();
    if (state != DISABLE_DEACTIVATION && state != DISABLE_SIMULATION) m_body->setActivationState(ACTIVE_TAG);
    m_body->setDeactivationTime(0);
    // Bullet reads a kinematic body's transform from its motion state, so without this the old
    // position would come back at the next step. Only the origin is replaced; the rotation stays.
    btTransform t;
    m_motionState->getWorldTransform(t);
    t.setOrigin(Bt(position));
    m_motionState->setWorldTransform(t);
}

// Makes a changed group or mask take effect on pairs that overlap already, since those were
// filtered when they were found.
void qzKinematicMover::RefreshFilter() {
    if (!m_body || !m_world || !m_world->DynamicsWorld()) return;
    btDiscreteDynamicsWorld* world = m_world->DynamicsWorld();
    btBroadphaseProxy* proxy = m_body->getBroadphaseHandle();
    if (!proxy) return;
    world->getBroadphase()->getOverlappingPairCache()->removeOverlappingPairsContainingProxy(
        proxy, world->getDispatcher());
    // The proxy's own fields stay all ones; entering it again puts its overlaps through the new filter.
    world->refreshBroadphaseProxy(m_body);
}

// Call once per step, before probing and moving. The one-way tests compare the positions saved
// here, so movers that have already moved in this step do not upset them.
void qzKinematicMover::BeginStep() {
    m_previousPosition = m_position;
    FreeLinks();
    m_push = Vec3{};
    m_sidePushKinds = 0;
}

// ---- moving --------------------------------------------------------------------------------------

void qzKinematicMover::Move(const Vec3& d, bool push, uint64_t group, uint64_t mask) {
    // Nothing else in the move clears this flag, so a jump would otherwise still read as grounded.
    if (d.y > 0.0f) m_contactFlags &= ~kBelow;
    m_pushMove = push ? 1 : 0;
    const Vec3 start = m_position;
    m_retry = false;
    MoveStep(d, group, mask);
    if (m_retry) {
        // Again, with steep slopes taken as walls.
        SetPosition(start);
        MoveStep(d, group, mask);
    }
    // Bits 0, 1 and 2 lock x, y and z, so 5 keeps x and z. The sweeps ran unlocked, hence the
    // restore from start.
    for (int axis = 0; axis < 3; ++axis)
        if (m_lockedAxes & (1u << axis)) m_position[axis] = start[axis];
    // Sweep changes only m_position; the body follows here.
    SetPosition(m_position);
}

// Rises, goes sideways, then falls. With a step height of 0.3 and d.y of -0.1, an unobstructed
// grounded walk rises 0.3 and then falls 0.4, which the ground snapping stretches to 0.6 unless
// the slope limit is 1.
void qzKinematicMover::MoveStep(const Vec3& d, uint64_t group, uint64_t mask) {
    const float up = d.y > 0.0f ? d.y : 0.0f;
    const float down = d.y < 0.0f ? d.y : 0.0f;
    float h = m_stepHeight;
    if (d.y > 0.0f || !(m_previousContactFlags & kBelow) || m_pushMove) h = 0.0f;
    const Vec3 start = m_position;

    if (!m_retry) {
        if (Sweep({0.0f, up + h, 0.0f}, 1, Mode::kUp, group, mask) && m_hitCount > 0) {
            m_contactFlags |= kAbove;
            const float risen = m_position.y - start.y;
            // A ceiling cuts the step short, and the fall must not take back more than was risen.
            if (risen < h) h = risen;
        }
    }
    if (Sweep({d.x, 0.0f, d.z}, 9, Mode::kSide, group, mask) && m_hitCount > 0) m_contactFlags |= kSide;

    // Cleared after the side sweep, so that the retry test judges only what the fall landed on.
    m_hitNonCharacter = false;
    Vec3 fall = {0.0f, down - h, 0.0f};
    // Ground snapping: a grounded walk follows the ground down further than it stepped up.
    if ((m_previousContactFlags & kBelow) && m_slopeLimit != 1.0f && d.y < 0.0f && !m_pushMove)
        fall = fall * 1.5f;
    if (Sweep(fall, 1, Mode::kDown, group, mask) && m_hitCount > 0) m_contactFlags |= kBelow;

    // Asks Move for a second pass when a downward move still ended higher, with both x and z
    // changed, on ground below the slope limit, for example a normal with y 0.5 against a limit of
    // 0.7.
    if (!m_retry && m_slopeLimit != 1.0f && m_hitNonCharacter && m_position.y > start.y &&
        m_position.x != start.x && m_position.z != start.z && d.y < 0.0f && m_lastNormal.y() >= 0.0f &&
        m_lastNormal.y() < m_slopeLimit)
        m_retry = true;
}

// Moves m_position along v with at most the given number of sweeps, sliding after a hit. The
// result only says that a move was attempted; whether something stopped it is in m_hitCount, so
// callers test both.
bool qzKinematicMover::Sweep(const Vec3& v, int iterations, Mode mode, uint64_t group, uint64_t mask) {
    m_hitCount = 0;
    if (mode == Mode::kSide) m_sideSweepIterations = 0;
    if (IsZero(v) || !m_shape) return false;
    const btVector3 move = Bt(v);
    btVector3 position = Bt(m_position);
    btVector3 target = position + move;
    // Mask 0 collides with nothing, so the full move is taken; m_hitCount stays 0 and no contact
    // flag follows.
    if (mask == 0 || !m_world || !m_world->DynamicsWorld()) {
        m_position = FromBt(target);
        return true;
    }
    btDiscreteDynamicsWorld* world = m_world->DynamicsWorld();
    const btVector3 reference = mode == Mode::kUp ? btVector3(0, -1, 0) : btVector3(0, 1, 0);
    const float slope = mode == Mode::kSide ? 0.0f : m_slopeLimit;
    bool grounded = true;
    bool firstHit = true;
    bool attempted = false;

    while (iterations > 0) {
        --iterations;
        const btVector3 r = target - position;
        const float length = r.length();
        if (length < 0.001f) break;
        const btVector3 u = r / length;
        // A slide that turns against the wanted move ends the sweep, so a corner cannot send the
        // box back.
        if (u.dot(move) <= 0.0f) break;
        attempted = true;
        if (mode == Mode::kSide) ++m_sideSweepIterations;

        qzMoverSweepCallback callback(this, position, target, reference, slope, group, mask);
        {
            MarginRaise raise(m_shape, m_addedMargin);
            world->convexSweepTest(m_shape, At(position), At(target), callback, 0.001f);
        }
        if (!callback.hasHit() || callback.m_closestHitFraction >= 1.0f) {
            position = target;
            break;
        }
        btVector3 n = callback.m_hitNormalWorld;
        const float distance = callback.m_closestHitFraction * length;
        const btVector3 point = callback.m_hitPointWorld;
        const btCollisionObject* object = callback.m_hitCollisionObject;
        qzPhysicsComponent* component = ComponentOf(object);
        const bool passThrough = (GroupOf(object) & passThroughGroups) != 0;

        if (qzPhysicsCharacter* character = CharacterOf(object)) {
            qzKinematicMover* other = character->Mover();
            // A rider being pushed along is not in its pusher's way.
            if (m_pushMove && mode == Mode::kSide && other->m_carryable && LinkKinds(other)) {
                position = target;
                break;
            }
            if (other->m_listener)
                other->m_listener->OnContact(Record(-n, distance, point, character, m_owner, 0));
        } else {
            m_hitNonCharacter = true;
            if (m_retry) {
                // Flattening the normal turns the slope into an upright wall: (0.8, 0.6, 0)
                // becomes (1, 0, 0).
                n.setY(0.0f);
                if (n.length2() > 0.0f) n.normalize();
            }
            m_lastNormal = n;
            // Only the first hit of a fall that began off the ground can start the slide, and only
            // with m_slopeTest off, since the callback otherwise drops such surfaces. The fall had
            // one iteration, so up to 8 more sweeps follow.
            if (firstHit && mode == Mode::kDown && !m_retry && !(m_previousContactFlags & kBelow) &&
                n.y() >= 0.0f && n.y() < m_slopeLimit) {
                // Too steep to stand on: slide down it without counting it as ground.
                iterations += 8;
                grounded = false;
            } else if (!grounded && n.y() >= m_slopeLimit) {
                grounded = true;
            }
            if (grounded && component && component->GetOwner()) {
                qzContactInfo info;
                info.normal[0] = -n.x();
                info.normal[1] = -n.y();
                info.normal[2] = -n.z();
                info.distance = distance;
                info.lifetime = -1.0f;
                info.receiver = component;
                info.other = m_owner;
                component->OnContact(&info);
            }
        }
        firstHit = false;
        if (grounded && m_listener) m_listener->OnContact(Record(n, distance, point, m_owner, component, 0));
        // Reported above but not counted in m_hitCount, so it sets no contact flag.
        if (passThrough) {
            position = target;
            break;
        }
        ++m_hitCount;
        // Stops kSkin short: a hit at 0.302 advances the box by 0.3. A hit nearer than kSkin gives
        // 0 rather than a move backwards.
        const float advance = std::max(distance - kSkin, 0.0f);
        position += u * advance;
        // The linked movers give back what the push did not travel: of 0.5 with 0.3 advanced, they
        // return 0.2.
        if (m_pushMove) UndoCarry(FromBt(-(u * (length - advance))), component);
        if (iterations > 0) target = qzSlideTarget(target, position, u, n);
    }
    // A slide that found no standing ground must not set kBelow in MoveStep.
    if (!grounded) m_hitCount = 0;
    m_position = FromBt(position);
    return attempted;
}

// ---- links ---------------------------------------------------------------------------------------

struct qzKinematicMover::Visited {
    // Links can run both ways, so without this record the recursion through them would not end.
    const qzKinematicMover* movers[kMaxVisited];
    int count = 0;
    bool Contains(const qzKinematicMover* mover) const {
        for (int i = 0; i < count; ++i)
            if (movers[i] == mover) return true;
        return false;
    }
    // False when full: nothing is descended into beyond it.
    bool Add(const qzKinematicMover* mover) {
        if (count >= kMaxVisited) return false;
        movers[count++] = mover;
        return true;
    }
};

uint32_t qzKinematicMover::LinkKinds(const qzKinematicMover* other) const {
    for (const qzMoverLink* link = m_links.head; link; link = link->next)
        if (link->other == other) return link->kinds;
    return 0;
}

// Adds kind to the link with other, or appends a new link. Side pushes spread: other takes on the
// kinds already acting on this mover, and the new kind too when this mover does not accept pushes
// itself.
void qzKinematicMover::Link(qzKinematicMover* other, uint32_t kind) {
    if (kind & qzMoverLink::kSideKinds) {
        other->m_sidePushKinds |= m_sidePushKinds;
        if (!AcceptsPushes()) other->m_sidePushKinds |= kind & qzMoverLink::kSideKinds;
    }
    for (qzMoverLink* link = m_links.head; link; link = link->next) {
        if (link->other == other) {
            link->kinds |= kind;
            return;
        }
    }
    qzMoverLink* link = m_linkPool->Allocate();
    if (!link) return; // an empty pool drops the link; the move itself is unaffected
    link->other = other;
    link->kinds = kind;
    if (m_links.tail)
        m_links.tail->next = link;
    else
        m_links.head = link;
    m_links.tail = link;
    ++m_links.count;
}

void qzKinematicMover::Probe(const Vec3& d, uint64_t group, uint64_t mask) {
    if (group == 0 || IsZero(d) || !m_shape || !m_world || !m_world->DynamicsWorld()) return;
    // Widened across the axes it does not move along, so that whatever touches it is swept too.
    Vec3 half = m_halfExtents;
    // With an added margin of 0.02, the half extents grow by 0.06 in x and 0.04 in z where the box
    // is not moving, and by 0.05 in y in either case.
    if (d.x == 0.0f) half.x += 3.0f * m_addedMargin;
    half.y += 2.0f * m_addedMargin + 0.01f;
    if (d.z == 0.0f) half.z += 2.0f * m_addedMargin;
    btBoxShape box(Bt(half));
    box.setMargin(0.0f);
    const btVector3 from = Bt(m_position);
    const btVector3 to = Bt(m_position + d);
    const float length = Bt(d).length();
    qzMoverProbeCallback forward(this, length, group, mask);
    m_world->DynamicsWorld()->convexSweepTest(&box, At(from), At(to), forward, 0.0f);
    qzMoverProbeCallback backward(this, length, group, mask);
    m_world->DynamicsWorld()->convexSweepTest(&box, At(to), At(from), backward, 0.0f);
}

void qzKinematicMover::ProbeHit(qzKinematicMover* other, const btVector3& n, float distance,
                                const btVector3& point) {
    const qzContactRecord theirs = Record(n, distance, point, other->m_owner, m_owner, 1);
    const qzContactRecord mine = Record(-n, distance, point, m_owner, other->m_owner, 1);
    if (other->m_listener && !other->m_listener->AllowsLink(theirs)) return;
    if (m_listener && !m_listener->AllowsLink(mine)) return;

    uint32_t kind = 0;
    if (n.y() > 0.5f) {
        other->m_contactFlags |= kAbove;
        kind = qzMoverLink::kThisRestsOnOther;
    } else if (n.y() < -0.5f) {
        other->m_contactFlags |= kBelow;
        kind = qzMoverLink::kOtherRestsOnThis;
    } else if (std::fabs(n.x()) > 0.5f || std::fabs(n.z()) > 0.5f) {
        other->m_contactFlags |= kSide;
        const float mine_x = m_displacement.x, theirs_x = other->m_displacement.x;
        const float mine_z = m_displacement.z, theirs_z = other->m_displacement.z;
        const bool free = !m_sidePushKinds && !other->m_sidePushKinds;
        // Other lies towards negative x. While no side push acts on either, there is no link if
        // this mover heads away or other outruns it: x moves of -0.1 here and -0.2 there give
        // none, -0.1 and -0.05 do.
        if (n.x() > 0.5f) {
            kind = qzMoverLink::kNegativeX;
            if (free && (mine_x > 0.0f || (theirs_x < 0.0f && theirs_x < mine_x))) kind = 0;
        } else if (n.x() < -0.5f) {
            kind = qzMoverLink::kPositiveX;
            if (free && (mine_x < 0.0f || (theirs_x > 0.0f && theirs_x > mine_x))) kind = 0;
        } else if (n.z() > 0.5f) {
            kind = qzMoverLink::kNegativeZ;
            if (mine_z > 0.0f || theirs_z < 0.0f) kind = 0;
        } else {
            kind = qzMoverLink::kPositiveZ;
            if (mine_z < 0.0f || theirs_z > 0.0f) kind = 0;
        }
    }
    // A normal with no component beyond 0.5, or a side the two are parting along, makes no link.
    if (!kind) return;
    Link(other, kind);
    // A carryable mover can be pushed in turn, so the link goes both ways. Resting is turned round
    // for the way back, while side kinds keep their direction.
    if (m_carryable) {
        uint32_t back = kind & qzMoverLink::kSideKinds;
        if (kind & qzMoverLink::kOtherRestsOnThis) back |= qzMoverLink::kThisRestsOnOther;
        if (kind & qzMoverLink::kThisRestsOnOther) back |= qzMoverLink::kOtherRestsOnThis;
        other->Link(this, back);
    }
    if (other->m_listener) other->m_listener->OnContact(theirs);
    if (m_listener) m_listener->OnContact(mine);
}

// Only adds to m_push of the carryable movers reached through links; no position changes here.
// Marking this mover as visited keeps a return link from pushing the one that started it.
void qzKinematicMover::Carry(const Vec3& d) {
    Visited visited;
    visited.Add(this);
    for (qzMoverLink* link = m_links.head; link; link = link->next)
        if (!visited.Contains(link->other)) CarryInto(link->other, d, link->kinds, link->kinds, visited);
}

// firstKind stays that of the starter's link along the whole chain; kind is that of the current
// link and decides which part of d passes on.
void qzKinematicMover::CarryInto(qzKinematicMover* other, Vec3 d, uint32_t firstKind, uint32_t kind,
                                 Visited& visited) {
    if (!other->m_carryable) return;
    constexpr uint32_t kX = qzMoverLink::kNegativeX | qzMoverLink::kPositiveX;
    constexpr uint32_t kZ = qzMoverLink::kNegativeZ | qzMoverLink::kPositiveZ;
    if (kind & qzMoverLink::kSideKinds) {
        // A side link passes motion on only if there is some along its own axis: over an x link
        // (0.1, 0.05, 0.02) becomes (0.1, 0, 0.02), and (0, 0.05, 0.02) becomes zero.
        if ((kind & kZ) && d.z == 0.0f) d.x = 0.0f;
        if ((kind & kX) && d.x == 0.0f) d.z = 0.0f;
        d.y = 0.0f;
    }
    if (kind & qzMoverLink::kThisRestsOnOther) {
        d.x = 0.0f;
        if (d.y > 0.0f) d.y = 0.0f;
    }
    // A carryable mover under a side push hands x on only where other is already pushed the same
    // way: 0.1 onto a push of 0 is dropped, onto 0.05 it makes 0.15.
    if (m_carryable && m_sidePushKinds && Sign(d.x) != Sign(other->m_push.x)) d.x = 0.0f;
    other->m_push = other->m_push + d;
    // Returns before other is marked as visited, so another link may still push it.
    if (IsZero(d)) return;
    // Past the visited list's size the chain is not followed further.
    if (!visited.Add(other)) return;
    if (!AcceptsPushes() && (firstKind & qzMoverLink::kSideKinds))
        other->m_sidePushKinds |= firstKind & qzMoverLink::kSideKinds;
    for (qzMoverLink* link = other->m_links.head; link; link = link->next)
        if (!visited.Contains(link->other)) other->CarryInto(link->other, d, firstKind, link->kinds, visited);
}

void qzKinematicMover::UndoCarry(const Vec3& e, const qzPhysicsComponent* hitOwner) {
    Visited visited;
    visited.Add(this);
    UndoCarryFrom(e, hitOwner, visited);
}

// e points against the stopped push. With e upwards only movers resting on this one follow, with e
// downwards only those it rests on; a level e moves linked ones of either kind.
void qzKinematicMover::UndoCarryFrom(const Vec3& e, const qzPhysicsComponent* hitOwner, Visited& visited) {
    for (qzMoverLink* link = m_links.head; link; link = link->next) {
        qzKinematicMover* other = link->other;
        if (visited.Contains(other) || !other->AcceptsPushes()) continue;
        if (e.y > 0.0f && !(link->kinds & qzMoverLink::kOtherRestsOnThis)) continue;
        if (e.y < 0.0f && !(link->kinds & qzMoverLink::kThisRestsOnOther)) continue;
        // A pusher that was itself the obstacle stays where it is.
        if (other->m_pusher && hitOwner && static_cast<const qzPhysicsComponent*>(other->m_owner) == hitOwner)
            continue;
        if (!visited.Add(other)) return;
        other->UndoCarryFrom(e, hitOwner, visited);
        other->SetPosition(other->m_position + e);
    }
}
