/*
 * Gives a game object a position, rotation and scale, and optionally one physics body held apart
 * from the ordinary component slots. Once attached, the body carries the position and m_position
 * is an offset added to it. Update pushes the transform on the scene stack, runs the base update
 * above it and pops it again; moves made while components update replace that entry. It then notes
 * where the body stands, so that a child can later tell whether its parent's body has moved since.
 * Entities that keep their body in parent space convert through the parent's world transform.
 */
#include "engine/object/qzEntity.h"

#include <cstring>

#include "engine/core/qzHash.h"
#include "engine/core/qzLog.h"
#include "engine/object/qzComponent.h"
#include "engine/object/qzContactResponder.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/render/qzTransformStack.h"

namespace {

constexpr int kStack = qzTransformStack::kSceneStack;
constexpr Vec3 kUnitScale = {1.0f, 1.0f, 1.0f};

// The entity's contact responder takes its contacts unless another handler is installed.
int RespondToContact(qzComponent* responder, qzEntity* other, const qzContactInfo* contact) {
    // The test has to come before the cast. Any other class gives 0, the same answer as an entity
    // without a responder.
    if (!responder->IsA(qzClassId::qzContactResponder)) return 0;
    return static_cast<qzContactResponder*>(responder)->OnContact(other, contact);
}

// One handler serves all entities. constinit sets it before any dynamic initialisation, so an
// entity built by a static initialiser already finds the default.
constinit qzEntity::ContactHandler g_contactHandler = &RespondToContact;

// This is the inverse rotation only for a quaternion of unit length, which the world-to-local
// conversions rely on.
Quat Conjugate(const Quat& q) {
    return {-q.x, -q.y, -q.z, q.w};
}

// The cast is unchecked. It rests on AttachBody, which lets a component into m_body only after the
// qzPhysicsComponent test. Null stays null, and GetBody's callers test for that.
qzTransformComponent* AsBody(qzComponent* component) {
    return static_cast<qzTransformComponent*>(component);
}

} // namespace

// Every constructor gets here, directly or by delegation, so the hooks are in place before an
// entity can be given a body.
void qzEntity::InstallBodyHooks() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    BodyHooks hooks;
    hooks.attach = &AttachHook;
    hooks.detach = &DetachHook;
    hooks.forget = &ForgetHook;
    SetBodyHooks(hooks);
}

qzEntity::qzEntity() {
    InstallBodyHooks();
}

qzEntity::qzEntity(qzGameObject* parent, qzSceneRoot* sceneRoot) : m_sceneRoot(sceneRoot) {
    InstallBodyHooks();
    m_parent = parent;
}

qzEntity::qzEntity(const void* record, qzGameObject* parent, qzSceneRoot* sceneRoot)
    : qzEntity(parent, sceneRoot) {
    // Without a record the members keep their defaults. The hash is taken after TakeRecord because
    // it is computed from the name the entity has by then.
    if (!record) return;
    TakeRecord(record);
    m_nameHash = HashString(m_name, strlen(m_name));
}

qzEntity::~qzEntity() {
    if (!m_body) return;
    // A body inside the entity's memory has gone already (members go first) and forgot itself.
    qzComponent* body = m_body;
    const bool owned = m_bodyOwned;
    // Cleared before the delete: should ForgetHook be called for this body, it finds no match and
    // does not lower the component count a second time.
    m_body = nullptr;
    m_bodyOwned = false;
    if (m_transform == body) m_transform = nullptr;
    --m_componentCount;
    SetComponentOwner(body, nullptr, nullptr);
    if (owned) delete body;
}

void qzEntity::TakeRecord(const void* record) {
    // The base gets the record itself and not the copy below, since a name reference resolves only
    // from its own place in memory.
    qzGameObject::ApplyDescriptor(record);
    const auto r = qzReadRecord<qzEntityRecord>(record);
    m_position = qzRecordVec3(r.position);
    m_scale = qzRecordVec3(r.scale);
    m_rotation = qzRecordQuat(r.rotation);
}

void qzEntity::ApplyDescriptor(const void* record) {
    TakeRecord(record);
}

void qzEntity::FillDescriptor(void* record) {
    // Only position, scale and rotation are written back, each by its byte offset because the
    // record need not be aligned. The header and the name keep what the record held.
    auto r = qzReadRecord<qzEntityRecord>(record);
    qzSetRecordVec3(r.position, m_position);
    qzSetRecordVec3(r.scale, m_scale);
    qzSetRecordQuat(r.rotation, m_rotation);
    qzWriteRecordField(record, offsetof(qzEntityRecord, position), r.position);
    qzWriteRecordField(record, offsetof(qzEntityRecord, scale), r.scale);
    qzWriteRecordField(record, offsetof(qzEntityRecord, rotation), r.rotation);
}

// ---- update --------------------------------------------------------------------------------------

void qzEntity::Update(float step) {
    // KeepsBodyInParentSpace also proves that the parent is a qzEntity, which the cast below
    // needs. If the parent was placed outright, the body jumps back to its last set position; if
    // only the parent's body moved, it is drawn there by a velocity.
    if (m_parent && m_body && KeepsBodyInParentSpace()) {
        qzTransformComponent* body = GetBody();
        const qzEntity* parent = static_cast<const qzEntity*>(m_parent);
        if (parent->m_moved) {
            body->SetPosition(m_lastSetPosition);
            body->SetRotation(m_bodyRotationAfterUpdate);
        } else if (parent->BodyMoved()) {
            // The body follows its parent's body by a velocity that closes the gap within this step.
            Vec3 current;
            body->GetPosition(&current);
            const Vec3 gap = ParentToWorld(m_lastSetPosition) - ParentToWorld(current);
            // A gap of 0.5 units in a step of 0.02 seconds gives 25 units per second. A step of
            // zero would divide by zero, so the body is not moved then.
            if (step > 0.0f) Move(gap * (1.0f / step));
            body->SetRotation(m_bodyRotationAfterUpdate);
        }
    }

    // This entry must still be the top one at the Pop below. PushTransform keeps to that by
    // popping one entry for the one it pushes.
    qzTransformStack::Push(m_position, m_rotation, m_scale, m_inheritFlags, kStack);
    qzGameObject::Update(step);
    qzTransformStack::Pop(kStack);
    // Cleared only after the base update, so code running inside it can still see that the entity
    // was placed; a child's Update tests this flag on its parent.
    m_moved = false;

    // BodyMoved compares against these two values, so they are taken last, when this update can no
    // longer change the body.
    if (qzTransformComponent* body = GetBody()) {
        body->GetPosition(&m_bodyPositionAfterUpdate);
        body->GetRotation(&m_bodyRotationAfterUpdate);
    }
}

void qzEntity::UpdateComponents(float step) {
    // While this is set, SetPosition and Move replace the top of the scene stack. That is right
    // only while Update's entry lies there; at other times they would pop an entry that is not
    // theirs.
    m_updatingComponents = true;
    // The body goes first, so the components in the slots see its position for this step.
    if (qzComponent* body = m_body) body->Update(step);
    qzGameObject::UpdateComponents(step);
    m_updatingComponents = false;
}

qzComponent* qzEntity::FindComponent(uint32_t classId) {
    if (m_body && m_body->IsA(classId)) return m_body;
    return qzGameObject::FindComponent(classId);
}

uint32_t qzEntity::FindComponents(qzComponent** out, uint32_t count, uint32_t classId) {
    // The body is written to out[0] without a further check of the room, so a count of 0 has to
    // leave here. With a count of 1 and a matching body, the base is called with room for 0.
    if (count == 0) return 0;
    uint32_t found = 0;
    if (m_body && m_body->IsA(classId)) out[found++] = m_body;
    return found + qzGameObject::FindComponents(out + found, count - found, classId);
}

void qzEntity::OnBodyContact(const qzContactInfo*) {}

int qzEntity::OnContact(qzEntity* other, const qzContactInfo* contact) {
    qzComponent* responder = FindComponent(qzClassId::qzContactResponder);
    // The handler never receives a null responder. Installing a null handler makes this return 0
    // for every entity.
    if (!responder || !g_contactHandler) return 0;
    return g_contactHandler(responder, other, contact);
}

void qzEntity::Reserved20(uint32_t) {}

void qzEntity::Reserved21(uint32_t) {}

void qzEntity::Destroy(uint32_t) {
    RequestDestroy();
}

void qzEntity::SetContactHandler(ContactHandler handler) {
    g_contactHandler = handler;
}

// ---- transform -----------------------------------------------------------------------------------

Vec3* qzEntity::GetPosition(Vec3* out) const {
    // This is the body's position alone, without the offset GetWorldTransform adds. The two agree
    // while m_position is zero, as AttachBody leaves it.
    if (m_body) return AsBody(m_body)->GetPosition(out);
    *out = m_position;
    return out;
}

void qzEntity::SetPosition(const Vec3& position) {
    // Marks a jump rather than a movement: children with a body in parent space then snap into
    // place instead of following by velocity. The position is also kept as the place such a body
    // returns to.
    m_moved = true;
    m_lastSetPosition = position;
    if (m_body)
        AsBody(m_body)->SetPosition(position);
    else
        m_position = position;
    if (m_updatingComponents) PushTransform();
}

void qzEntity::Move(const Vec3& v) {
    // With a body, v goes to its Translate, and Update passes a velocity here. Without one, v is a
    // distance added at once. m_moved stays unset for a body, whose movement BodyMoved finds by
    // comparison.
    if (m_body) {
        AsBody(m_body)->Translate(v);
    } else {
        m_position = m_position + v;
        m_moved = true;
    }
    if (m_updatingComponents) PushTransform();
}

void qzEntity::PushTransform() {
    Vec3 position = m_position;
    Quat rotation = m_rotation;
    if (const qzTransformComponent* body = GetBody()) {
        Vec3 bodyPosition;
        Quat bodyRotation;
        body->GetPosition(&bodyPosition);
        body->GetRotation(&bodyRotation);
        // A body at (10, 0, 0) with an offset of (1, 0, 0) gives (11, 0, 0).
        position = bodyPosition + m_position;
        rotation = Quat::Multiply(m_rotation, bodyRotation);
    }
    qzTransformStack::Pop(kStack);
    qzTransformStack::Push(position, rotation, m_scale, m_inheritFlags, kStack);
}

// ---- body ----------------------------------------------------------------------------------------

qzTransformComponent* qzEntity::GetBody() const {
    return AsBody(m_body);
}

bool qzEntity::AttachBody(qzComponent* body) {
    if (!body) return false;
    // A second body, or anything that is no body, goes to the slots (the attach hook sorts it out).
    if (m_body || !body->IsA(qzClassId::qzPhysicsComponent)) return AddComponent(body);
    // A body that is attached elsewhere must be detached first; taking it here would leave two
    // holders for one component.
    if (body->IsAttached()) {
        qzPrintf("qzEntity::AttachBody(ERROR) : the body is attached already\n");
        return false;
    }
    // A body lying inside the entity's own memory is not owned, and the destructor must not delete
    // it.
    const bool owned = !ContainsComponent(body);
    // The position passes to the body and the offset drops to zero, or it would count twice: an
    // entity at (3, 0, 0) would end up at (6, 0, 0).
    AsBody(body)->SetPosition(m_position);
    m_position = {};
    m_body = body;
    m_bodyOwned = owned;
    m_transform = AsBody(body);
    SetComponentOwner(body, this, owned ? nullptr : &m_body);
    // Called once the pointers and the owner are set, so the body can already reach its entity and
    // be found through GetBody.
    body->OnAttach();
    ++m_componentCount;
    return true;
}

bool qzEntity::DetachBody(qzComponent* body) {
    if (!body) return false;
    if (body != m_body) return RemoveComponent(body);
    // Runs while the body still has its owner. The body is not deleted in this method, even if the
    // entity owned it.
    body->OnDetach();
    SetComponentOwner(body, nullptr, nullptr);
    Vec3 bodyPosition;
    AsBody(body)->GetPosition(&bodyPosition);
    // Folds the body's position back so the entity stays where it is: offset (0, 0, 0) and body
    // (5, 0, 2) leave it at (5, 0, 2).
    m_position = m_position + bodyPosition;
    --m_componentCount;
    m_body = nullptr;
    m_bodyOwned = false;
    if (m_transform == body) m_transform = nullptr;
    return true;
}

qzGameObject::BodyResult qzEntity::AttachHook(qzGameObject* entity, qzComponent* body) {
    qzEntity* self = static_cast<qzEntity*>(entity);
    // The same body twice is refused, and a second one is left to the ordinary slots. Both are
    // settled before AttachBody, which would hand the component back to AddComponent when a body
    // is present.
    if (self->m_body == body) return kBodyRefused;
    if (self->m_body) return kBodyOrdinary;
    return self->AttachBody(body) ? kBodyTaken : kBodyRefused;
}

qzGameObject::BodyResult qzEntity::DetachHook(qzGameObject* entity, qzComponent* body) {
    qzEntity* self = static_cast<qzEntity*>(entity);
    // Only the held body may reach DetachBody, which passes any other component on to
    // RemoveComponent.
    if (!body || self->m_body != body) return kBodyOrdinary;
    return self->DetachBody(body) ? kBodyTaken : kBodyRefused;
}

void qzEntity::ForgetHook(qzGameObject* entity, qzComponent* body) {
    qzEntity* self = static_cast<qzEntity*>(entity);
    // For a body that is going away by itself. Unlike DetachBody, this calls neither OnDetach nor
    // GetPosition on it, so m_position does not take over the body's position.
    if (!body || self->m_body != body) return;
    self->m_body = nullptr;
    self->m_bodyOwned = false;
    if (self->m_transform == body) self->m_transform = nullptr;
    --self->m_componentCount;
    SetComponentOwner(body, nullptr, nullptr);
}

bool qzEntity::AddChildEntity(qzEntity* child) {
    return AddChild(child);
}

// ---- parent-space bodies -------------------------------------------------------------------------

bool qzEntity::KeepsBodyInParentSpace() const {
    return (m_inheritFlags & kInheritBodyInParentSpace) && m_parent && m_parent->IsA(qzClassId::qzEntity);
}

bool qzEntity::BodyMoved() const {
    // A jump made by SetPosition does not count, since Update handles that case on its own.
    if (m_moved || !m_body) return false;
    Vec3 position;
    Quat rotation;
    AsBody(m_body)->GetPosition(&position);
    AsBody(m_body)->GetRotation(&rotation);
    return !(position == m_bodyPositionAfterUpdate) || Quat::NotEqual(rotation, m_bodyRotationAfterUpdate);
}

bool qzEntity::ParentWorldTransform(Vec3* position, Quat* rotation, Vec3* scale) const {
    // On false the outputs are left unwritten, so callers must not read them. On true the call
    // climbs parent by parent until it meets an entity that does not keep its body in parent
    // space.
    if (!KeepsBodyInParentSpace()) return false;
    static_cast<const qzEntity*>(m_parent)->GetWorldTransform(position, rotation, scale);
    return true;
}

void qzEntity::GetWorldTransform(Vec3* position, Quat* rotation, Vec3* scale) const {
    Vec3 p = m_position;
    Quat r = m_rotation;
    if (const qzTransformComponent* body = GetBody()) {
        Vec3 bodyPosition;
        Quat bodyRotation;
        body->GetPosition(&bodyPosition);
        body->GetRotation(&bodyRotation);
        p = bodyPosition + m_position;
        r = Quat::Multiply(m_rotation, bodyRotation);
    }
    Vec3 parentPosition, parentScale;
    Quat parentRotation;
    if (ParentWorldTransform(&parentPosition, &parentRotation, &parentScale)) {
        // The parent's transform is already in world space, so it goes on with no inherit flags;
        // only the entity's own entry inherits. The two pops leave the stack as it was, which
        // allows calls in the middle of an update.
        qzTransformStack::Push(parentPosition, parentRotation, parentScale, 0, kStack);
        qzTransformStack::Push(p, r, m_scale, m_inheritFlags, kStack);
        qzTransformStack::Top(kStack, position, rotation, scale);
        qzTransformStack::Pop(kStack);
        qzTransformStack::Pop(kStack);
        return;
    }
    if (position) *position = p;
    if (rotation) *rotation = r;
    if (scale) *scale = m_scale;
}

Vec3 qzEntity::ParentToWorld(const Vec3& point) const {
    Vec3 parentPosition, parentScale;
    Quat parentRotation;
    if (!ParentWorldTransform(&parentPosition, &parentRotation, &parentScale)) return point;
    qzTransformStack::Push(parentPosition, parentRotation, parentScale, 0, kStack);
    // The point travels as a transform without rotation or scaling, so the stack applies the same
    // inherit flags to it as to the entity.
    qzTransformStack::Push(point, kIdentityQuat, kUnitScale, m_inheritFlags, kStack);
    Vec3 world;
    qzTransformStack::Top(kStack, &world, nullptr, nullptr);
    qzTransformStack::Pop(kStack);
    qzTransformStack::Pop(kStack);
    return world;
}

Vec3 qzEntity::WorldToLocalPoint(const Vec3& point) const {
    Vec3 parentPosition, parentScale;
    Quat parentRotation;
    if (!ParentWorldTransform(&parentPosition, &parentRotation, &parentScale)) return point;
    const uint32_t flags = m_inheritFlags;
    // Takes off translation, then rotation, then scale, each only if the flags inherit it. With a
    // parent at (10, 0, 0), unrotated and scaled by 2, the point (14, 0, 0) becomes (4, 0, 0) and
    // then (2, 0, 0).
    Vec3 local = point;
    if (flags & qzTransformStack::kInheritTranslate) local = local - parentPosition;
    if ((flags & qzTransformStack::kInheritRotate) && !(flags & qzTransformStack::kPositionNotRotated))
        local = Conjugate(parentRotation).Rotate(local);
    if ((flags & qzTransformStack::kInheritScale) && !(flags & qzTransformStack::kPositionNotScaled)) {
        // A parent scaled to nothing on an axis leaves that axis as it is rather than making it infinite.
        for (int axis = 0; axis < 3; ++axis)
            if (parentScale[axis] != 0.0f) local[axis] /= parentScale[axis];
    }
    return local;
}

Quat qzEntity::LocalToWorldRotation(const Quat& rotation) const {
    Vec3 parentPosition, parentScale;
    Quat parentRotation;
    if (!ParentWorldTransform(&parentPosition, &parentRotation, &parentScale) ||
        !(m_inheritFlags & qzTransformStack::kInheritRotate))
        return rotation;
    // The parent stands on the left here and its conjugate stands on the left in
    // WorldToLocalRotation, so the two cancel for a unit parent rotation. Swapping the factors in
    // one of them would break the round trip.
    return Quat::Multiply(parentRotation, rotation);
}

Quat qzEntity::WorldToLocalRotation(const Quat& rotation) const {
    Vec3 parentPosition, parentScale;
    Quat parentRotation;
    if (!ParentWorldTransform(&parentPosition, &parentRotation, &parentScale) ||
        !(m_inheritFlags & qzTransformStack::kInheritRotate))
        return rotation;
    return Quat::Multiply(Conjugate(parentRotation), rotation);
}

qzEntity* FindEntityByName(qzGameObject* from, const char* name) {
    // Searches depth first: a child is tested before its descendants, and these before the next
    // sibling, so that order decides between equal names. The starting object itself is not
    // tested, and objects that are no entities are still searched below. A null start gives null,
    // but name must not be null because strcmp reads it.
    for (qzGameObject* child = from ? from->FirstChild() : nullptr; child; child = child->NextSibling()) {
        if (child->IsA(qzClassId::qzEntity) && child->GetName() && std::strcmp(child->GetName(), name) == 0)
            return static_cast<qzEntity*>(child);
        if (qzEntity* found = FindEntityByName(child, name)) return found;
    }
    return nullptr;
}
