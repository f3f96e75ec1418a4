// A collectable world object: it queries its "pickup_collision" box every frame, is collected by the
// first other object whose body the box touched a frame earlier, and fades out (alpha and scale) once
// collected or when its lifetime runs out, then asks to be destroyed.
#pragma once

#include <cstdint>

#include "engine/object/qzWorldObject.h"

class qzAnimInstance;
class qzCollisionQuerySet;
class qzModel;

class qzPickup : public qzWorldObject {
    QZ_OBJECT_CLASS(qzPickup, qzWorldObject, qzClassId::qzPickup)

public:
    static constexpr int32_t kState_Expired = 2;
    static constexpr int32_t kState_Collected = 3;
    static constexpr float kFadeRate = 2.0f; // alpha and scale lost per scaled second

    // Finds the animation instance or model and attaches its query set in the combat query context.
    void Start() override;
    // Slot 11: the lifetime and the pickup delay count down, then the world object's update.
    void Update(float step) override;
    // Slot 36: touched by another object.
    virtual void Collect(qzGameObject* by);
    // Slot 37: last frame's touches, then this frame's query.
    virtual void CheckTouches();
    // The fade, as the state machine's update: live states look for touches, states 2 and 3 fade.
    void OnStateUpdate() override;

    qzCollisionQuerySet* QuerySet() const { return m_set; }
    qzAnimInstance* AnimInstance() const { return m_anim; }

    float lifetime = 0.0f; // seconds left; 0: none
    float delay = 0.0f;    // seconds before a touch counts
    uint8_t collected = 0;
    uint64_t group = 0;
    uint64_t mask = 0;

private:
    void QueueQuery();

    qzAnimInstance* m_anim = nullptr;
    qzModel* m_model = nullptr;
    qzCollisionQuerySet* m_set = nullptr;
};
