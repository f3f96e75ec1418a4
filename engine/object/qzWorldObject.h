// The base of the engine's placed objects with behaviour (script triggers, lights, locators, combat
// objects, pickups, ropes): an entity with
// - a time scale: each frame's step is scaled before the object, its components and its children see
//   it; a scale of 0 freezes the object completely (no state step, no components, no children);
// - a state machine whose listener is the object itself (qzStateListener, its second interface);
// - an embedded contact-direction component, whose contacts can make the object stand on another
//   world object (qzStandLink); the link lapses 0.15 s of scaled time after the last such contact;
// - reactions to the events of its animations (state changes, facing, pull to a target, links);
// - an optional parallax-layer link (qzLayerLink) and a sphere test through the engine's point
//   tester that destroys the object when it fails.
// Engine thread only.
#pragma once

#include <cstdint>

#include "engine/core/qzMath.h"
#include "engine/object/qzContactDirection.h"
#include "engine/object/qzEntity.h"
#include "engine/object/qzStandLink.h"
#include "engine/object/qzStateMachine.h"

class EntityLinkList;
class qzLayerLink;

class qzWorldObject : public qzEntity, public qzStateListener {
    QZ_OBJECT_CLASS(qzWorldObject, qzEntity, qzClassId::qzWorldObject)

public:
    // A stand link lapses this long (scaled seconds) after the last contact that renewed it.
    static constexpr float kStandTimeout = 0.15f;
    // The collision-group bit of the bodies others can stand on (bit 2 of the upper word).
    static constexpr uint64_t kStandableGroup = uint64_t(1) << 34;
    // Bytes of the source record: the report the object writes when destroyed, and the byte that
    // switches its sphere test off.
    static constexpr uint32_t kRecordReportFlipped = 62;
    static constexpr uint32_t kRecordReport = 63;
    static constexpr uint32_t kRecordNoSphereTest = 64;

    qzWorldObject();
    // From a fixed-up qzWorldObjectRecord (test radius and layer index after the entity's fields); the
    // parent is not linked.
    qzWorldObject(const void* record, qzGameObject* parent, qzSceneRoot* sceneRoot);
    // Detaches its own stand link, clears the contact direction and detaches everything that stands on
    // it (last to first) before the entity's destruction.
    ~qzWorldObject() override;

    // Slot 2: the entity record plus test radius and layer index (0 or more attaches a layer link).
    void ApplyDescriptor(const void* record) override;
    // Slot 3: writes them back.
    void FillDescriptor(void* record) override;
    // Slot 11: the scaled step; then (unless it is 0) the sphere test, the contact direction, the stand
    // link's lapse, the state machine, the entity's update and AfterUpdate.
    void Update(float step) override;
    // Slot 15: the current state is left (OnStateExit with it as the previous state).
    void OnRemove() override;
    // Slot 16: switches off the attached collision query sets.
    void OnDestroyRequested() override;
    // Slot 17: with a layer link to a layer that moves things, the body is updated under the object's
    // own transform and the other components under the transform projected through the layer.
    void UpdateComponents(float step) override;

    // Slot 23: remembers the record the object was placed from (at least 65 bytes, kept alive by the
    // placer); its byte 64 set switches the sphere test off.
    virtual void SetSourceRecord(uint8_t* record);
    // Slot 24: Destroy, and the report byte into the source record (byte 63; byte 62 its negation).
    virtual void DestroyAndReport();
    // Slot 25: the same with the test report byte.
    virtual void DestroyFromTest();
    // Slots 26, 27, 29, 30: kept free.
    virtual bool ReservedQuery();
    virtual Vec3* ReservedVector27(Vec3* out);
    // Slot 28: where a follower hands its velocity; empty here.
    virtual void SetVelocity(const Vec3& velocity);
    virtual Vec3* ReservedVector29(Vec3* out);
    virtual void Reserved30(uint32_t value);
    // Slot 31: true when the engine's point tester rejects the object's position (mapped through its
    // layer) with the test radius; false without tester, scene root, a negative radius or with the
    // test off.
    virtual bool SphereTest();
    // Slot 32: a contact of the embedded contact direction: standing on a standable body of another
    // world object (above its top) renews the stand link.
    virtual void OnStandContact(const qzContactRecord* contact);
    // Slot 33: an animation event; the kind is the low byte: 0 state change (value >> 24 is the
    // state), 1 facing (top byte non-zero faces -x), 2 pull to the pull target, 3 nothing.
    virtual void OnAnimEvent(qzComponent* sender, uint32_t kind, uint32_t value);
    // Slot 34: the end of an animation event: 0 clears the event state, 3 links the object into its
    // link target once.
    virtual void OnAnimEventEnd(qzComponent* sender, uint32_t kind);
    // Slot 35: at the end of each update; empty here.
    virtual void AfterUpdate();

    // ---- time ----
    float GetTimeScale() const { return m_timeScale; }
    void SetTimeScale(float scale) { m_timeScale = scale; }
    float GetScaledStep() const { return m_scaledStep; }
    float GetScaledTime() const { return m_scaledTime; }
    float GetUnscaledTime() const { return m_unscaledTime; }

    // ---- state ----
    qzStateMachine& GetStateMachine() { return m_stateMachine; }
    const qzStateMachine& GetStateMachine() const { return m_stateMachine; }

    // ---- standing ----
    // What this object stands on, or null.
    qzWorldObject* GetStoodOn() const { return m_standLink.GetOwner(); }
    // The first link of the objects that stand on this one.
    qzStandLink* FirstStander() const { return m_standers; }
    qzStandLink& GetStandLink() { return m_standLink; }
    qzContactDirection& GetContactDirection() { return m_contactDirection; }

    // ---- events ----
    bool GetHalfFloatFlag() const { return m_halfFloatFlag; }
    const Vec3& GetPullTarget() const { return m_pullTarget; }
    void SetPullTarget(const Vec3& target) { m_pullTarget = target; }
    EntityLinkList* GetLinkTarget() const { return m_linkTarget; }
    void SetLinkTarget(EntityLinkList* list) { m_linkTarget = list; }

    // ---- tests and reports ----
    float GetTestRadius() const { return m_testRadius; }
    int32_t GetLayerIndex() const { return m_layerIndex; }
    bool IsSphereTestOn() const { return m_sphereTestOn; }
    void SetSphereTestOn(bool on) { m_sphereTestOn = on; }
    uint8_t* GetSourceRecord() const { return m_sourceRecord; }
    void SetReportBytes(uint8_t report, uint8_t testReport) {
        m_report = report;
        m_testReport = testReport;
    }
    // The attached layer link, or null.
    qzLayerLink* GetLayerLink();

private:
    friend class qzStandLink;

    static void StandContactCallback(void* self, const qzContactRecord* record);
    void TakeRecordTail(const void* record);
    void DestroyWithReport(uint8_t report);
    void PullToTarget(uint32_t value);

    qzStandLink* m_standers = nullptr;
    float m_scaledStep = 0.0f;
    float m_scaledTime = 0.0f;
    float m_timeScale = 1.0f;
    float m_unscaledTime = 0.0f;
    qzStateMachine m_stateMachine;
    uint8_t* m_sourceRecord = nullptr;
    uint8_t m_testReport = 1;
    uint8_t m_report = 0;
    bool m_sphereTestOn = true;
    EntityLinkList* m_linkTarget = nullptr;
    bool m_halfFloatFlag = false;
    Vec3 m_pullTarget;
    float m_testRadius = 1.0f;
    int32_t m_layerIndex = -1;
    qzContactDirection m_contactDirection;
    qzStandLink m_standLink;
    float m_standTime = 0.0f;
};
