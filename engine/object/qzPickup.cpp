/*
 * Takes a pickup from live to gone through its state machine. Update runs the two timers, while
 * OnStateUpdate either looks for touches or fades, depending on the current state. Collecting and
 * expiring only request a state, so the fade begins once the machine has made that state current.
 * CheckTouches reads the results held by m_set before QueueQuery adds the next box to the same
 * set.
 */
#include "engine/object/qzPickup.h"

#include <algorithm>

#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzAttackComponent.h"
#include "engine/object/qzCollisionQuerySet.h"
#include "engine/object/qzModel.h"
#include "engine/object/qzPhysicsComponent.h"
#include "engine/physics/qzPhysicsWorldSet.h"
#include "engine/render/qzAnimNamedSet.h"

void qzPickup::Start() {
    qzWorldObject::Start();
    m_anim = static_cast<qzAnimInstance*>(FindComponent(qzClassId::qzAnimInstance));
    m_model = static_cast<qzModel*>(FindComponent(qzClassId::qzModel));
    // A repeated Start keeps the set it already has, so a second one is not attached.
    if (!m_set) {
        m_set = new qzCollisionQuerySet(this, qzPhysicsCurrent.combatQueries);
        AddComponent(m_set);
    }
}

void qzPickup::Update(float step) {
    // The expiry is requested in the one update that crosses zero: 0.01 left and a step of 0.016
    // gives -0.006, and later updates skip the block. A lifetime that starts at 0 therefore never
    // expires.
    if (lifetime > 0.0f) {
        lifetime -= step;
        if (lifetime <= 0.0f && GetStateMachine().GetCurrentState() != kState_Expired)
            GetStateMachine().RequestState(kState_Expired);
    }
    if (delay > 0.0f) delay -= step;
    qzWorldObject::Update(step);
}

void qzPickup::Collect(qzGameObject*) {
    collected = 1;
    if (GetStateMachine().GetCurrentState() != kState_Collected)
        GetStateMachine().RequestState(kState_Collected);
}

void qzPickup::CheckTouches() {
    // Returning here also skips QueueQuery, so no box is queued while the delay runs and no touch
    // from that time is left to count when it ends.
    if (delay > 0.0f || collected || !m_set) return;
    qzCollisionQuery* results[qzQueryRecordPool::kCapacity];
    const uint32_t count = m_set->GetResults(results, qzQueryRecordPool::kCapacity);
    // Collect sets collected, which ends both loops, so two bodies in the same results give one
    // collection.
    for (uint32_t i = 0; i < count && !collected; ++i) {
        if (results[i]->lastHitKind != qzCollisionQuery::kContactHit) continue;
        for (const qzQueryHit* hit = results[i]->head; hit && !collected; hit = hit->next) {
            // A hit component need not be a physics body; the cast then gives null and the hit is
            // passed over.
            const auto* body = dynamic_cast<const qzPhysicsComponent*>(hit->component);
            qzGameObject* other = body ? body->GetOwner() : nullptr;
            if (other && other != this) Collect(other);
        }
    }
    QueueQuery();
}

void qzPickup::QueueQuery() {
    Vec3 p;
    GetPosition(&p);
    float centre[3], half[3];
    if (m_anim) {
        const uint8_t* entry = m_anim->FindNamedEntryByName("pickup_collision");
        if (!entry || qzAnimNamedSet::Type(entry) != kAnimNamed_Box) return;
        float halfDepth = 5.0f;
        const uint8_t* z = m_anim->FindNamedEntryByName("pickup_collision_z");
        if (z && qzAnimNamedSet::Type(z) == kAnimNamed_Float) halfDepth = qzAnimNamedSet::Float(z, 4);
        centre[0] = p.x + qzAnimNamedSet::Float(entry, 4) / 64.0f;
        centre[1] = p.y + qzAnimNamedSet::Float(entry, 8) / 64.0f;
        centre[2] = p.z;
        // Dividing by 128 scales by 1/64 and halves the full size in one go: a width of 64 gives a
        // half extent of 0.5. The depth is already a half extent and is not divided.
        half[0] = qzAnimNamedSet::Float(entry, 12) / 128.0f;
        half[1] = qzAnimNamedSet::Float(entry, 16) / 128.0f;
        half[2] = halfDepth;
    } else if (m_model) {
        qzAnimEntryRef entry;
        m_model->FindNamedEntry(entry, "pickup_collision");
        float shape[6];
        if (!qzReadModelShape(entry, shape)) return;
        const Vec3& s = LocalScale();
        for (int i = 0; i < 3; ++i) {
            centre[i] = p[i] + shape[i];
            half[i] = shape[3 + i] * s[i];
        }
    } else {
        return;
    }
    m_set->AddBox(centre, half, group, mask);
}

void qzPickup::OnStateUpdate() {
    qzStateMachine& machine = GetStateMachine();
    const int32_t state = machine.GetCurrentState();
    if (state != kState_Expired && state != kState_Collected) {
        if (IsDestroyRequested()) return;
        CheckTouches();
        // The field is public, so it can be set without Collect; this makes the state follow it,
        // and the next-state test avoids asking twice.
        if (collected && machine.GetNextState() != kState_Collected) machine.RequestState(kState_Collected);
        return;
    }
    const float drop = kFadeRate * GetScaledStep();
    // The alpha is read back from the colour's top byte each time, so rounding down accumulates:
    // 1.0 less a drop of 0.032 is 0.968 and is stored as 246. Without an animation it restarts at
    // 1 and the x scale decides when the fade ends.
    float alpha = m_anim ? float(m_anim->Quad().color >> 24) / 255.0f : 1.0f;
    Vec3 scale = LocalScale();
    alpha -= drop;
    scale.x -= drop;
    scale.y -= drop;
    if (alpha <= 0.0f || scale.x <= 0.0f) {
        if (!IsDestroyRequested()) Destroy();
        alpha = 0.0f;
        scale.x = scale.y = 0.0f;
    }
    SetLocalScale(scale);
    if (m_anim) {
        const uint32_t a = uint32_t(std::clamp(alpha, 0.0f, 1.0f) * 255.0f);
        m_anim->Quad().color = (m_anim->Quad().color & 0x00FFFFFFu) | (a << 24);
    }
}
