/*
 * Runs the frame of a placed object and the outside signals that steer it. Update scales the step,
 * then tests, lets the stand link lapse, steps the state machine and updates the entity, in that
 * order. Contacts attach the stand link and stamp m_standTime, which Update compares with the
 * scaled clock, while animation events request states, turn the object or move it. A descriptor
 * record supplies the test radius and layer, and destruction leaves its result in the separate
 * source record.
 */
#include "engine/object/qzWorldObject.h"

#include <bit>
#include <cstddef>
#include <new>

#include "engine/core/qzLog.h"
#include "engine/object/EntityLinkList.h"
#include "engine/object/qzCollisionQuerySet.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzLayerLink.h"
#include "engine/object/qzLayerTable.h"
#include "engine/object/qzPhysicsComponent.h"
#include "engine/render/qzTransformStack.h"

namespace {

constexpr int kObjectStack = qzTransformStack::kSceneStack;
// Size of the stack array in which OnDestroyRequested collects query sets; the search gets the
// same limit.
constexpr uint32_t kMaxQuerySets = 16;

// Animation event kinds.
constexpr uint32_t kEventState = 0;
constexpr uint32_t kEventFacing = 1;
constexpr uint32_t kEventPull = 2;
constexpr uint32_t kEventLink = 3;
// The link an ending kind-3 event makes.
constexpr uint8_t kLinkKind = 3;
constexpr uint8_t kLinkState = 4;

// Takes a float down to 16-bit half precision and back: 0.1 becomes about 0.09998.
float RoundToHalf(float value) {
    return HalfToFloat(FloatToHalf(value));
}

} // namespace

qzWorldObject::qzWorldObject() : m_stateMachine(this) {
    m_contactDirection.SetUserCallback(&StandContactCallback, this);
}

qzWorldObject::qzWorldObject(const void* record, qzGameObject* parent, qzSceneRoot* sceneRoot)
    : qzEntity(record, parent, sceneRoot), m_stateMachine(this) {
    m_contactDirection.SetUserCallback(&StandContactCallback, this);
    // The entity's constructor is given the record as well, so only the fields after the entity's
    // own are read here.
    if (record) TakeRecordTail(record);
}

qzWorldObject::~qzWorldObject() {
    m_standLink.Detach();
    m_contactDirection.Clear();
    // Last to first: the list is singly linked, so each pass walks to its end.
    while (m_standers) {
        qzStandLink* last = m_standers;
        while (last->GetNext()) last = last->GetNext();
        // These links are members of other objects that may live on, so none may be left pointing
        // at this one. Detach must also take the link out of m_standers, as that is what ends the
        // loop.
        last->Detach();
    }
}

void qzWorldObject::TakeRecordTail(const void* record) {
    const auto r = qzReadRecord<qzWorldObjectRecord>(record);
    m_testRadius = r.testRadius;
    // Applying a record overrides an earlier switch: a radius of 0 or more turns the test on, a
    // negative one turns it off.
    m_sphereTestOn = r.testRadius >= 0.0f;
    m_layerIndex = r.layerIndex;
    // A negative index creates no link, but a link that is already attached is still told about
    // it.
    if (m_layerIndex < 0) {
        if (qzLayerLink* link = GetLayerLink()) link->SetLayerIndex(m_layerIndex);
        return;
    }
    // An attached link is reused, so applying a second record does not add another one.
    if (qzLayerLink* link = GetLayerLink()) {
        link->SetLayerIndex(m_layerIndex);
        return;
    }
    qzLayerLink* link = new (std::nothrow) qzLayerLink(m_layerIndex);
    // Covers both a failed allocation, where the delete below does nothing, and a link the object
    // refused, which is still owned here. m_layerIndex keeps the record's value either way.
    if (!link || !AddComponent(link)) {
        qzPrintf("qzWorldObject::ApplyDescriptor(ERROR) : no layer link for layer %d\n", m_layerIndex);
        delete link;
    }
}

void qzWorldObject::ApplyDescriptor(const void* record) {
    qzEntity::ApplyDescriptor(record);
    TakeRecordTail(record);
}

void qzWorldObject::FillDescriptor(void* record) {
    qzEntity::FillDescriptor(record);
    qzWriteRecordField(record, offsetof(qzWorldObjectRecord, testRadius), m_testRadius);
    qzWriteRecordField(record, offsetof(qzWorldObjectRecord, layerIndex), m_layerIndex);
}

qzLayerLink* qzWorldObject::GetLayerLink() {
    return static_cast<qzLayerLink*>(FindComponent(qzClassId::qzLayerLink));
}

// ---- update --------------------------------------------------------------------------------------

void qzWorldObject::Update(float step) {
    // With a time scale of 0.5, a step of 0.02 becomes 0.01.
    m_scaledStep = m_timeScale * step;
    m_unscaledTime += step;
    m_scaledTime += m_scaledStep;
    // Unscaled time has already advanced, so it keeps running while the object is frozen.
    if (m_scaledStep == 0.0f) return;

    if (SphereTest()) DestroyFromTest();
    // The contact direction gets the unscaled step, unlike the state machine and the entity below.
    m_contactDirection.Update(step);
    // Measured on the scaled clock, so at a time scale of 0.5 the link lasts 0.3 s of unscaled
    // time. Once the timeout has passed, Detach is called in every running frame, linked or not.
    if (m_scaledTime - m_standTime >= kStandTimeout) m_standLink.Detach();
    m_stateMachine.Step(m_scaledStep);
    qzEntity::Update(m_scaledStep);
    AfterUpdate();
}

void qzWorldObject::UpdateComponents(float step) {
    // The step is scaled already: Update hands the scaled step down the tree.
    const qzLayerLink* link = GetLayerLink();
    const qzLayerRecord* layer = link ? link->FindLayer() : nullptr;
    // Origin and base count as a sum: an origin of 5 with a base of -5 is no shift, and with zero
    // offsets such a layer takes the plain path.
    const bool layerMoves =
        layer && (layer->offsetX != 0.0f || layer->offsetY != 0.0f || layer->originX + layer->baseX != 0.0f ||
                  layer->originY + layer->baseY != 0.0f);
    if (!layerMoves) {
        qzEntity::UpdateComponents(step);
        return;
    }

    // The body moves the object itself, so it runs under the object's own transform.
    Vec3 position = LocalPosition();
    Quat rotation = LocalRotation();
    if (qzTransformComponent* body = GetBody()) {
        PushTransform();
        body->Update(step);
        Vec3 bodyPosition;
        Quat bodyRotation;
        body->GetPosition(&bodyPosition);
        body->GetRotation(&bodyRotation);
        // The body's position is added without being turned by the object's rotation: (1, 2, 0) on
        // an object at (10, 0, 0) gives (11, 2, 0).
        position = bodyPosition + position;
        rotation = Quat::Multiply(rotation, bodyRotation);
    }

    Vec3 projected, layerScale;
    qzLayerTransformPoint(position, link->GetLayerIndex(), &projected, &layerScale);
    // The layer scales x and y only; a local scale of (2, 2, 1) under a layer scale of 0.5 becomes
    // (1, 1, 1).
    const Vec3 scale = {LocalScale().x * layerScale.x, LocalScale().y * layerScale.y, LocalScale().z};
    qzTransformStack::Pop(kObjectStack);
    qzTransformStack::Push(projected, rotation, scale, GetInheritFlags(), kObjectStack);
    // Calls the game object's version directly, where the plain path above goes through the
    // entity's.
    qzGameObject::UpdateComponents(step);
    // The children are drawn where the object is, not where its layer shows it.
    PushTransform();
}

void qzWorldObject::OnRemove() {
    qzEntity::OnRemove();
    // The exit handler is called by hand here, so the state being left is first stored as the
    // previous one for it to read.
    m_stateMachine.SetPreviousState(m_stateMachine.GetCurrentState());
    OnStateExit();
}

void qzWorldObject::OnDestroyRequested() {
    qzEntity::OnDestroyRequested();
    qzComponent* sets[kMaxQuerySets];
    const uint32_t count = FindComponents(sets, kMaxQuerySets, qzClassId::qzCollisionQuerySet);
    for (uint32_t i = 0; i < count; ++i) static_cast<qzCollisionQuerySet*>(sets[i])->SetEnabled(false);
}

// ---- placement and destruction -------------------------------------------------------------------

void qzWorldObject::SetSourceRecord(uint8_t* record) {
    m_sourceRecord = record;
    // The byte can only switch the test off; a zero byte or a null record leaves the setting as it
    // is.
    if (record && record[kRecordNoSphereTest]) m_sphereTestOn = false;
}

void qzWorldObject::DestroyWithReport(uint8_t report) {
    // Not through Destroy: classes that make Destroy do nothing (script triggers) still go here.
    RequestDestroy();
    // Destruction is requested even without a source record; only the report is skipped.
    if (!m_sourceRecord) return;
    m_sourceRecord[kRecordReport] = report;
    // A report of 5 is stored as 5 here and 0 in the flipped byte; a report of 0 as 0 and 1.
    m_sourceRecord[kRecordReportFlipped] = report ? 0 : 1;
}

void qzWorldObject::DestroyAndReport() {
    DestroyWithReport(m_report);
}

void qzWorldObject::DestroyFromTest() {
    DestroyWithReport(m_testReport);
}

bool qzWorldObject::ReservedQuery() {
    return false;
}

Vec3* qzWorldObject::ReservedVector27(Vec3* out) {
    *out = {};
    return out;
}

void qzWorldObject::SetVelocity(const Vec3&) {}

Vec3* qzWorldObject::ReservedVector29(Vec3* out) {
    *out = {};
    return out;
}

void qzWorldObject::Reserved30(uint32_t) {}

bool qzWorldObject::SphereTest() {
    // Written as a negated comparison so that a NaN radius also ends the test.
    if (!m_sphereTestOn || !GetSceneRoot() || !(m_testRadius >= 0.0f)) return false;
    qzPointTester* tester = qzGetPointTester();
    if (!tester) return false;
    Vec3 position, mapped;
    GetPosition(&position);
    qzLayerTransformPoint(position, m_layerIndex, &mapped, nullptr);
    return qzLayerPointTest(tester, m_testRadius, mapped);
}

void qzWorldObject::AfterUpdate() {}

// ---- standing ------------------------------------------------------------------------------------

void qzWorldObject::StandContactCallback(void* self, const qzContactRecord* record) {
    static_cast<qzWorldObject*>(self)->OnStandContact(record);
}

void qzWorldObject::OnStandContact(const qzContactRecord* contact) {
    if (!contact || !contact->other) return;
    qzPhysicsComponent* other = contact->other;
    qzGameObject* owner = other->GetOwner();
    // Only a world object keeps a list of what stands on it; nothing stands on itself.
    if (!owner || owner == this || !owner->IsA(qzClassId::qzWorldObject)) return;
    // The group belongs to the touched body, not to this object.
    if (!(other->GetGroup() & kStandableGroup)) return;
    Vec3 mine, theirs, centre, halfExtents;
    GetPosition(&mine);
    other->GetPosition(&theirs);
    other->GetBounds(&centre, &halfExtents);
    // The top is the body's position plus its half height; the centre from GetBounds is not used.
    // A body at y 2 with half height 0.5 needs this object above 2.5, and exactly 2.5 does not
    // count.
    if (!(mine.y > theirs.y + halfExtents.y)) return;
    m_standLink.Attach(static_cast<qzWorldObject*>(owner));
    // Stamped on the scaled clock, the one Update measures the timeout with; each accepted contact
    // restarts it.
    m_standTime = m_scaledTime;
}

// ---- animation events ----------------------------------------------------------------------------

void qzWorldObject::OnAnimEvent(qzComponent*, uint32_t kind, uint32_t value) {
    switch (kind & 0xff) {
    case kEventState: {
        // The state is the top byte: 0x03000000 asks for state 3.
        const int32_t state = static_cast<int32_t>(value >> 24);
        if (state == 0 && state == m_stateMachine.GetCurrentState()) {
            // Asking for state 0 while in it restarts its time instead of requesting a change.
            // With a zero top byte the value read as a float is below 2.4e-38, in effect 0.
            m_stateMachine.RestartTime(std::bit_cast<float>(value));
        } else {
            m_stateMachine.RequestState(state);
            m_stateMachine.SetEventState(static_cast<uint8_t>(state));
        }
        break;
    }
    case kEventFacing: {
        Vec3 scale = LocalScale();
        const bool facesNegative = (value >> 24) != 0;
        // The sign changes only when it is the wrong one, so a repeated event does not turn the
        // object back: 2 becomes -2 and then stays. The size is kept, and a scale of 0 is left
        // alone.
        if (facesNegative ? scale.x > 0.0f : scale.x < 0.0f) scale.x = -scale.x;
        SetLocalScale(scale);
        break;
    }
    case kEventPull:
        PullToTarget(value);
        break;
    default:
        break;
    }
}

void qzWorldObject::PullToTarget(uint32_t value) {
    Vec3 position;
    GetPosition(&position);
    // The rounded position is both the start of the offset and the base of the partial move below.
    position = {RoundToHalf(position.x), RoundToHalf(position.y), RoundToHalf(position.z)};
    const Vec3 d = m_pullTarget - position;
    const float q = d.Dot(d);
    const bool flag = (value & 0xff) == 1;
    // q is the squared distance, so the limits are about 0.032 and 10 units. At distance 5 the
    // object covers half the offset, 2.5 units; at 10 the factor reaches 1, which meets the branch
    // that places it on the target.
    if (q > 0.001f && q < 100.0f) {
        // Far points are pulled harder: a tenth of the way per unit of distance.
        SetPosition(position + d * (SqrtF(q) / 10.0f));
        m_halfFloatFlag = flag;
    } else if (q >= 100.0f) {
        SetPosition(m_pullTarget);
        m_halfFloatFlag = flag;
    } else {
        // Close enough: the object is not moved, and the flag is cleared whatever the event asked
        // for.
        m_halfFloatFlag = false;
    }
}

void qzWorldObject::OnAnimEventEnd(qzComponent*, uint32_t kind) {
    switch (kind) {
    case kEventState:
        m_stateMachine.SetEventState(0);
        break;
    case kEventLink:
        // The check keeps a repeated event from adding the same handle a second time with this
        // kind.
        if (m_linkTarget && !m_linkTarget->Contains(GetLinkHandle(), kLinkKind))
            m_linkTarget->Add(GetLinkHandle(), kLinkState, kLinkKind);
        break;
    default:
        break;
    }
}
