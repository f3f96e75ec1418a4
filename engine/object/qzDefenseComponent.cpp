/*
 * Keeps a kinematic hurt volume in step with its owner and remembers recent hits by id until their
 * time runs out. Start finds the shape source and creates the body; each Update then frees the
 * last replaced shape, ages the history and takes the shape from the model if there is one,
 * otherwise from the animation frame's entry. Both paths size the shape through SetShape, place
 * the actor, let ApplyFilter decide whether the volume can be touched, and finish with the actor's
 * own update.
 */
#include "engine/object/qzDefenseComponent.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzAttackComponent.h"
#include "engine/object/qzEntity.h"
#include "engine/object/qzModel.h"
#include "engine/render/qzAnimNamedSet.h"
#include "engine/render/qzTransformStack.h"

namespace {

// Builds the quaternion from the half angle: 90 degrees gives z and w of about 0.707, and 0 gives
// the identity.
Quat TurnAboutZ(float degrees) {
    const float a = degrees / 180.0f * 3.14159265f;
    return {0.0f, 0.0f, std::sin(a / 2.0f), std::cos(a / 2.0f)};
}

} // namespace

qzDefenseComponent::qzDefenseComponent() : m_actor(nullptr) {
    m_actor.container = this;
}

qzDefenseComponent::qzDefenseComponent(qzGameObject* owner) : m_actor(owner) {
    m_owner = owner;
    m_actor.container = this;
}

qzDefenseComponent::~qzDefenseComponent() {
    delete m_oldShape;
}

// Restores the public settings only; the current shape, its kind and the hit history stay as they
// are.
void qzDefenseComponent::Reset() {
    offsetX = offsetY = 0.0f;
    frameEntryOverride = nullptr;
    group = mask = 0;
    depth = 0.0f;
    useOwnerRotation = alwaysFilter = keepFilter = 0;
    std::strcpy(name, "defense_collision");
}

void qzDefenseComponent::Start() {
    qzGameObject* owner = GetOwner();
    m_anim = owner ? static_cast<qzAnimInstance*>(owner->FindComponent(qzClassId::qzAnimInstance)) : nullptr;
    m_model = owner ? static_cast<qzModel*>(owner->FindComponent(qzClassId::qzModel)) : nullptr;
    m_actor.SetEmbeddedOwner(owner);
    // This box is a placeholder. m_shapeKind is not set here, so while it is still kNoShape the
    // first SetShape replaces the box instead of resizing it.
    if (m_actor.CreateBoxBody(3.0f, 3.0f, 3.0f))
        m_actor.Body()->setCollisionFlags(m_actor.Body()->getCollisionFlags() |
                                          btCollisionObject::CF_KINEMATIC_OBJECT);
    m_ownerIsCombat = owner && owner->IsA(qzClassId::qzCombatObject) ? 1 : 0;
}

// Identity when there is no owner or the owner is not a qzEntity, so callers can multiply by it
// without a check.
Quat qzDefenseComponent::OwnerRotation() const {
    Quat q = kIdentityQuat;
    if (GetOwner() && GetOwner()->IsA(qzClassId::qzEntity))
        static_cast<const qzEntity*>(GetOwner())->GetWorldTransform(nullptr, &q, nullptr);
    return q;
}

void qzDefenseComponent::SetShape(int32_t kind, const btVector3& dims) {
    if (!m_actor.HasBody()) {
        m_shapeKind = kind;
        return;
    }
    btCollisionShape* shape = m_actor.Shape();
    if (kind == m_shapeKind && shape) {
        // The same kind: new dimensions, the margin and scaling kept.
        const btVector3 scaling = shape->getLocalScaling();
        const btScalar margin = shape->getMargin();
        if (kind == kBox) {
            // Bullet stores a box's half extents without the margin, so it is taken off here: 0.5
            // with a margin of 0.04 and a scaling of 1 is stored as 0.46.
            static_cast<btBoxShape*>(shape)->setImplicitShapeDimensions(dims * scaling -
                                                                        btVector3(margin, margin, margin));
        } else if (kind == kSphere) {
            static_cast<btSphereShape*>(shape)->setUnscaledRadius(dims.x());
        } else {
            // The implicit dimensions hold half the height, while dims.y() is the full one: a
            // height of 2 is stored as 1.
            static_cast<btCapsuleShape*>(shape)->setImplicitShapeDimensions(
                btVector3(dims.x(), dims.y() * 0.5f, dims.x()));
        }
        m_actor.ResetPairs();
        return;
    }
    btCollisionShape* created = nullptr;
    if (kind == kBox)
        created = new btBoxShape(dims);
    else if (kind == kSphere)
        created = new btSphereShape(dims.x());
    else
        created = new btCapsuleShape(dims.x(), dims.y());
    // A second change of kind before the next Update would otherwise leak the shape still waiting
    // in m_oldShape.
    delete m_oldShape;
    m_oldShape = m_actor.ReplaceShape(created);
    m_shapeKind = kind;
}

// Until a shape kind is known the filter is left untouched, unless alwaysFilter is set. After
// that, a frame without a shape gets an empty group and mask, unless keepFilter holds the
// configured ones.
void qzDefenseComponent::ApplyFilter(bool found) {
    if (m_shapeKind == kNoShape && !alwaysFilter) return;
    if (found || keepFilter)
        m_actor.SetFilter(group, mask);
    else
        m_actor.SetFilter(0, 0);
}

void qzDefenseComponent::Update(float step) {
    // The replaced shape has now outlived the step in which contacts could still refer to it.
    delete m_oldShape;
    m_oldShape = nullptr;
    TickHistory(step);
    // A model takes precedence: with one present, the animation entries, the offsets and
    // frameEntryOverride are not read.
    if (m_model) {
        UpdateFromModel();
        m_actor.Update(step);
        return;
    }
    const uint8_t* entry = frameEntryOverride;
    if (!entry && m_anim) entry = m_anim->FindNamedEntryByName(name);
    Vec3 local = kZeroVector;
    if (entry) {
        const uint32_t kind = qzAnimNamedSet::Type(entry);
        local = {qzAnimNamedSet::Float(entry, 4) / kPixelsPerUnit,
                 qzAnimNamedSet::Float(entry, 8) / kPixelsPerUnit, 0.0f};
        if (kind == kAnimNamed_Box) {
            // The bank's boxes hold no angle: the turn is the owner's alone.
            Quat turn = TurnAboutZ(0.0f);
            if (useOwnerRotation) turn = Quat::Multiply(turn, OwnerRotation());
            m_actor.SetRotation(turn);
            // Half depth is chosen in rising priority: the default of 4, a float entry named after
            // this one with "_z" added, then a non-zero depth. Neither of the last two is divided
            // by kPixelsPerUnit, unlike width and height.
            float halfDepth = kDefaultHalfDepth;
            char zName[48];
            std::snprintf(zName, sizeof zName, "%s_z", name);
            const uint8_t* z = m_anim ? m_anim->FindNamedEntryByName(zName) : nullptr;
            if (z && qzAnimNamedSet::Type(z) == kAnimNamed_Float) halfDepth = qzAnimNamedSet::Float(z, 4);
            if (depth != 0.0f) halfDepth = depth;
            // Entry sizes are full widths in pixels, and the sign is dropped: a width of -128
            // becomes 2 units, so a half extent of 1.
            SetShape(kBox, btVector3(std::fabs(qzAnimNamedSet::Float(entry, 12) / kPixelsPerUnit) / 2.0f,
                                     std::fabs(qzAnimNamedSet::Float(entry, 16) / kPixelsPerUnit) / 2.0f,
                                     halfDepth));
        } else if (kind == kAnimNamed_Circle) {
            // The value is used directly as the radius, without halving: 64 pixels give a radius
            // of 1.
            SetShape(kSphere, btVector3(qzAnimNamedSet::Float(entry, 12) / kPixelsPerUnit, 0, 0));
        }
    }
    // Place the volume: under the instance's turn and offset, the component's offset, the owner's turn
    // when asked, and the transform the owner's update pushed.
    if (m_anim) local = m_anim->local.rotation.Rotate(local) + m_anim->offset.position;
    local = local + Vec3{offsetX, offsetY, 0.0f};
    // The order matters: the offsets are added first, so the owner's rotation swings them around
    // the owner together with the entry's position.
    if (useOwnerRotation) local = OwnerRotation().Rotate(local);
    Matrix4 top;
    // Reads whatever is on top of the scene stack now, so this update has to run while the owner's
    // transform is still pushed.
    qzTransformStack::TopMatrix(qzTransformStack::kSceneStack, &top);
    if (entry) m_actor.SetPosition(top.TransformPoint(local));
    ApplyFilter(entry != nullptr);
    m_actor.Update(step);
}

void qzDefenseComponent::UpdateFromModel() {
    // The named entry is looked up only when the model pointer changes; later frames reuse
    // m_modelEntry.
    if (m_lastModel != m_model) {
        m_model->FindNamedEntry(m_modelEntry, name);
        m_lastModel = m_model;
    }
    float shape[6];
    const bool found = m_modelEntry.owner && qzReadModelShape(m_modelEntry, shape);
    if (found) {
        const Vec3& s = m_model->scale;
        SetShape(kBox, btVector3(shape[3] * s.x, shape[4] * s.y, shape[5] * s.z));
        m_actor.SetRotation(m_model->rotation);
        const Matrix4& w = m_model->worldMatrix;
        m_actor.SetPosition({shape[0] + w.m[0][3], shape[1] + w.m[1][3], shape[2] + w.m[2][3]});
    }
    ApplyFilter(found);
}

// Removal does not keep the order of the entries. With a step of 0.016, an entry with 0.02 left
// survives one tick at about 0.004 and is dropped on the next.
void qzDefenseComponent::TickHistory(float step) {
    for (uint32_t i = 0; i < m_historyCount;) {
        m_history[i].timeLeft -= step;
        if (m_history[i].timeLeft <= 0.0f) {
            // The moved entry is looked at in this same pass.
            m_history[i] = m_history[--m_historyCount];
            continue;
        }
        ++i;
    }
}

// Ids are not checked for duplicates: remembering the same id twice takes two entries, and FindHit
// returns the first it meets.
void qzDefenseComponent::RememberHit(float time, uint32_t id) {
    if (m_historyCount < kHistorySize) {
        m_history[m_historyCount++] = {time, id};
        return;
    }
    // Among equal times the lowest index wins, because the comparison is strict; times starting
    // 0.5, 0.2, 0.9, with nothing lower after them, give index 1.
    uint32_t least = 0;
    for (uint32_t i = 1; i < kHistorySize; ++i)
        if (m_history[i].timeLeft < m_history[least].timeLeft) least = i;
    m_history[least] = {time, id};
}

// The pointer leads into m_history, so use it before the next TickHistory or RememberHit, which
// may move or overwrite the entry. Null means the id is not remembered.
const qzDefenseComponent::HitEntry* qzDefenseComponent::FindHit(uint32_t id) const {
    for (uint32_t i = 0; i < m_historyCount; ++i)
        if (m_history[i].id == id) return &m_history[i];
    return nullptr;
}
