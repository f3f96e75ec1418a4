/*
 * Lets an object take hits, deal them, and carry another combat object. Update reads the results
 * of two query sets; ResolveContactHits and ResolveRayHits pass each touched body to Deliver,
 * which completes m_outgoing and calls the target's ReceiveHit. The target classifies, remembers
 * and applies the hit, and the result tells the attacker whether to stun itself or carry the
 * target. A stun is only recorded by those calls, in stunTime and hold; Update later turns it into
 * a frozen body and a paused animation.
 */
#include "engine/object/qzCombatObject.h"

#include <algorithm>
#include <cmath>

#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzCollisionQuerySet.h"
#include "engine/object/qzDefenseComponent.h"
#include "engine/object/qzEffectComponent.h"
#include "engine/object/qzHitListenerComponent.h"
#include "engine/object/qzModel.h"
#include "engine/object/qzPhysicsActor.h"
#include "engine/object/qzSceneRoot.h"
#include "engine/render/ModelFile.h"

// ResolveRayHits drops bodies whose group or mask shares a bit with this; 0 drops none.
uint64_t qzCombatRayExclusionMask = 0;

namespace {

// The box a query covered, for the middle of its overlap with what it touched; false for rays.
bool QueryBounds(const qzCollisionQuery& q, Vec3* lo, Vec3* hi) {
    const float* s = q.shape;
    switch (q.kind) {
    case qzCollisionQuery::kSphere:
        *lo = {s[0] - s[3], s[1] - s[3], s[2] - s[3]};
        *hi = {s[0] + s[3], s[1] + s[3], s[2] + s[3]};
        return true;
    case qzCollisionQuery::kBox:
        *lo = {s[0], s[1], s[2]};
        *hi = {s[3], s[4], s[5]};
        return true;
    case qzCollisionQuery::kOrientedBox:
        // Absolute values make the extent cover the turned box. Half extents (2, 1, 1) turned a
        // quarter about z give the x row (0, -1, 0), so the extent along x is 1.
        for (int i = 0; i < 3; ++i) {
            // Rows of the stored rotation: the world extent along axis i.
            const float extent = std::fabs(s[6 + 3 * i]) * s[3] + std::fabs(s[7 + 3 * i]) * s[4] +
                                 std::fabs(s[8 + 3 * i]) * s[5];
            (*lo)[i] = s[i] - extent;
            (*hi)[i] = s[i] + extent;
        }
        return true;
    default:
        return false;
    }
}

// The model entry's "active" value is the integer 1.
bool EntryActiveIsOne(qzAnimEntryRef& entry) {
    qzAnimLookupCache cache;
    entry.FindProperty(cache, "active");
    // The type is checked first, because the bytes are read below as an integer whatever they
    // hold.
    if (entry.GetValueType(cache) != ModelFile::kValue_Integer) return false;
    const uint8_t* value = entry.GetValueAtTime(cache, 4);
    return value && ModelFile::U32(value, 0) == 1;
}

} // namespace

qzCombatObject::qzCombatObject() : m_attack(this) {
    m_outgoing.source = this;
}

qzCombatObject::~qzCombatObject() {
    // Clears the carried object's m_carriedBy, which would otherwise point at a destroyed carrier.
    if (m_carried) ReleaseCarried();
    // Pooled effects go back to their pools before the base would delete them as its own.
    RemoveEffects(true);
}

// Each pass looks at up to eight effects. With all set, passes repeat until one removes nothing:
// ten effects take passes of eight, two and none. Without it there is one pass, and finished
// effects beyond the first eight found wait for a later update.
void qzCombatObject::RemoveEffects(bool all) {
    constexpr uint32_t kLookedAt = 8;
    qzComponent* found[kLookedAt];
    for (;;) {
        const uint32_t count = FindComponents(found, kLookedAt, qzClassId::qzEffectComponent);
        uint32_t removed = 0;
        for (uint32_t i = 0; i < count; ++i) {
            auto* effect = static_cast<qzEffectComponent*>(found[i]);
            if (!all && !effect->IsFinished()) continue;
            RemoveComponent(effect);
            ++removed;
            if (qzEffectComponentPool* pool = effect->GetPool()) pool->Release(effect);
        }
        if (!all || removed == 0) return;
    }
}

void qzCombatObject::Start() {
    qzWorldObject::Start();
    m_attack.Start();
}

qzDefenseComponent* qzCombatObject::Defense() {
    return static_cast<qzDefenseComponent*>(FindComponent(qzClassId::qzDefenseComponent));
}

// Null when there is no body or it is a plain transform, so callers must test the result.
qzPhysicsComponent* qzCombatObject::Body() const {
    qzTransformComponent* body = GetBody();
    return body && body->IsA(qzClassId::qzPhysicsComponent) ? static_cast<qzPhysicsComponent*>(body)
                                                            : nullptr;
}

// ---- receiving ---------------------------------------------------------------------------------

int qzCombatObject::ReceiveHit(const qzHitRecord& hit) {
    if (!CanBeHit(hit)) return kRefused;
    if (hit.kind == qzHitRecord::kKind_Grab && !AcceptsGrab(hit)) return kRefused;
    qzDefenseComponent* defense = Defense();
    // An attack that overlaps for several frames keeps its id, so it counts once for as long as
    // the defense component remembers it. Without that component a repeat is not recognised.
    if (defense && defense->FindHit(hit.id)) return kRefused;
    BeforeHit(hit);
    const int result = ClassifyHit(hit);
    // A hit refused here is not remembered, so the same id can still land on a later frame, for
    // instance once the guard is down.
    if (result == kRefused) return kRefused;
    RememberHit(hit);
    ApplyHit(result, hit, 0);
    return result;
}

void qzCombatObject::RememberHit(const qzHitRecord& hit) {
    if (qzDefenseComponent* defense = Defense()) defense->RememberHit(hit.guardTime, hit.id);
}

int qzCombatObject::ClassifyHit(const qzHitRecord& hit) {
    // The order sets the priority. Protection wins over carrying, and carrying over the guard, so
    // a refusable hit on an object that carries something is not refused for guarding.
    if (protection[0]) return kProtected;
    if (protection[1]) return kProtected2;
    if (m_carriedCount) return kWhileCarrying;
    if (hit.flags & qzHitRecord::kFlag_Refusable) return IsGuarding() ? kRefused : kUnguarded;
    return kHit;
}

void qzCombatObject::ApplyHit(int result, const qzHitRecord& hit, uint32_t argument) {
    BeforeApply(result, hit);
    switch (result) {
    case kHit:
    case kHit8:
    case kWhileCarrying:
    case kUnguarded: {
        // Plain results bring the stun reaction. kWhileCarrying and kUnguarded take damage without
        // it, and of those two only kUnguarded reports a lethal hit.
        const bool plain = result == kHit || result == kHit8;
        if (plain && hit.kind == qzHitRecord::kKind_Grab) {
            OnGrabHit(hit);
            break;
        }
        // The leave-one rule lowers what this object takes, never the attacker's record.
        float damage = hit.damage;
        // Damage equal to the health is already lethal. With kFlag_LeaveOne, health 30 and damage
        // 50, the damage becomes 29 and 1 health is left.
        if (damage >= health) {
            if (hit.flags & qzHitRecord::kFlag_LeaveOne) {
                damage = health - 1.0f;
            } else {
                // Subtracting the health from itself gives exactly 0, the value that the
                // kProtected2 case and HealthFraction compare with.
                Damage(health, true);
                if (plain || result == kUnguarded) OnLethalHit(hit);
                break;
            }
        }
        Damage(damage, true);
        if (plain) OnHitReaction(hit);
        break;
    }
    case kNotify:
        OnHitReactionNotify(hit);
        break;
    case kOther3:
        ApplyKind3(hit);
        break;
    case kProtected:
        break;
    // No health is lost here, but the object still reacts as if struck.
    case kProtected2:
        if (hit.kind == qzHitRecord::kKind_Grab)
            OnGrabHit(hit);
        else if (health == 0.0f)
            OnLethalHit(hit);
        else
            OnHitReaction(hit);
        break;
    default:
        ApplyOther(result, hit);
        break;
    }
    // -2 means the slots have not been searched and -1 that no listener was found. The search runs
    // once, on the first applied hit.
    if (m_hitListenerSlot == -2) {
        m_hitListenerSlot = -1;
        for (uint32_t i = 0, n = GetSlotCapacity(); i < n; ++i) {
            qzComponent* c = GetComponentInSlot(i);
            if (c && c->IsA(qzClassId::qzHitListenerComponent)) {
                m_hitListenerSlot = int32_t(i);
                break;
            }
        }
    }
    if (m_hitListenerSlot >= 0) {
        // Remembered by slot, so a listener taken off since is not called through a stale pointer.
        qzComponent* c = GetComponentInSlot(uint32_t(m_hitListenerSlot));
        if (c && c->IsA(qzClassId::qzHitListenerComponent))
            static_cast<qzHitListenerComponent*>(c)->OnHit(result, hit, argument);
    }
}

void qzCombatObject::Damage(float amount, bool clamp) {
    // A negative amount raises health; with clamp it stops at maxHealth.
    health -= amount;
    if (clamp) health = std::clamp(health, 0.0f, maxHealth);
}

float qzCombatObject::HealthFraction() const {
    // Testing for zero first avoids 0 / 0 when maxHealth is zero as well.
    return health == 0.0f ? 0.0f : health / maxHealth;
}

void qzCombatObject::StartStun(float time) {
    // Only marks the stun. With hold set, the next pass through Update's stun code arms the pause,
    // and the pass after that applies it.
    stunned = hold = 1;
    stunTime = time;
    qzPhysicsComponent* body = Body();
    if (body && body->IsFrozen()) body->SaveVelocity();
    OnStunStart();
}

void qzCombatObject::OnHitReaction(const qzHitRecord& hit) {
    // A factor of 0 leaves a stun already running as it is; otherwise the new time replaces the
    // old, even if it is shorter.
    if (hit.stunFactor > 0.0f) StartStun(stunScale * hit.stunFactor);
    holdStun = hit.holdStunTime;
    m_holdApplied = 0; // once per hit
}

void qzCombatObject::OnHitReactionNotify(const qzHitRecord& hit) {
    OnHitReaction(hit);
    if (hit.source && hit.source->IsA(qzClassId::qzCombatObject))
        static_cast<qzCombatObject*>(hit.source)->OnHitDelivered(hit);
}

void qzCombatObject::OnHitLanded(qzCombatObject* target, int result) {
    // Bit 0x80 spares the attacker its own pause.
    if ((combatFlags & 0x80) || result == kOther3) return;
    // The attacker pauses too, scaled by the target: 0.1 with a stun factor of 2 and a target
    // scale of 0.5 gives 0.1.
    StartStun(hitStopTime * m_outgoing.stunFactor * (target ? target->stunScale : 1.0f));
}

void qzCombatObject::OnGrabHit(const qzHitRecord& hit) {
    // A grab takes over what this object carried.
    if (m_carried && hit.source && hit.source->IsA(qzClassId::qzCombatObject)) {
        qzCombatObject* carried = m_carried;
        // Must come before Carry: ReleaseCarried clears m_carriedBy, and run afterwards it would
        // wipe out the new carrier. It also clears m_carried, hence the local copy of the pointer.
        ReleaseCarried();
        static_cast<qzCombatObject*>(hit.source)->Carry(carried);
    }
}

int qzCombatObject::TakeHitFrom(const qzHitRecord& hit) {
    if (m_carried) {
        qzCombatObject* carried = m_carried;
        ReleaseCarried();
        // Puts the released object back into the scene, since ReleaseCarried leaves it without a
        // parent if it was a child of this one.
        if (GetSceneRoot() && GetSceneRoot()->RootEntity()) GetSceneRoot()->RootEntity()->AddChild(carried);
    }
    // The hit is handled from a copy, so a change to the caller's record meanwhile has no effect
    // on it.
    const qzHitRecord copy = hit;
    return ReceiveHit(copy);
}

void qzCombatObject::SetOutgoingHit(const qzHitRecord& hit) {
    m_outgoing = hit;
    // The assignment above also copied the source, so it is set back to this object.
    m_outgoing.source = this;
}

void qzCombatObject::SetValuePair(float a, float b) {
    m_pair[0] = a;
    m_pair[1] = b;
}

// ---- carrying ----------------------------------------------------------------------------------

void qzCombatObject::Carry(qzCombatObject* object) {
    if (!object || object == this || m_carried) return;
    ++m_carriedCount;
    m_carried = object;
    object->m_carriedBy = this;
    // Taken from its old parent first, so that it is not listed as a child in two places.
    if (qzGameObject* parent = object->GetParent()) parent->RemoveChild(object);
    AddChild(object);
}

void qzCombatObject::ReleaseCarried() {
    if (!m_carried) return;
    // The object may have been given another parent since Carry; it is then left there and only
    // the carrying ends.
    if (m_carried->GetParent() == this) RemoveChild(m_carried);
    m_carried->m_carriedBy = nullptr;
    m_carried = nullptr;
    if (m_carriedCount) --m_carriedCount;
}

// Mode 0 stores the point to move to and mode 2 sets the model's time from value.x. Other modes
// are ignored.
void qzCombatObject::SetMoveTarget(int mode, const Vec3& value) {
    if (mode == 0)
        m_moveTarget = value;
    else if (mode == 2 && m_attack.Model())
        m_attack.Model()->SetTime(value.x);
}

bool qzCombatObject::UpdateCarryPoint() {
    qzModel* model = m_attack.Model();
    if (!model || !m_carried) return false;
    model->FindNamedEntry(m_carryEntry, carryEntryName);
    float shape[6];
    // The carried object keeps its last target while the entry is inactive or has no shape.
    if (!EntryActiveIsOne(m_carryEntry) || !qzReadModelShape(m_carryEntry, shape)) return false;
    Vec3 p;
    GetPosition(&p);
    m_carried->SetMoveTarget(0, Vec3{shape[0], shape[1], shape[2]} + p);
    // Sets the carried model a number of steps before the end: length 2, offset 3 and a scaled
    // step of 0.1 give time 1.7.
    m_carried->SetMoveTarget(2, {model->length - carryTimeOffset * GetScaledStep(), 0.0f, 0.0f});
    return true;
}

void qzCombatObject::MoveTowardTarget() {
    // A carried object follows the point its carrier gives it.
    if (!m_carriedBy || keepStill) return;
    qzPhysicsComponent* body = Body();
    const float step = GetScaledStep();
    // A step of zero, as when time stands still, would divide by zero below.
    if (!body || step <= 0.0f) return;
    Vec3 p;
    body->GetPosition(&p);
    // The gap divided by the step is the speed that closes it in one step: 0.5 over 0.1 gives 5.
    body->Translate((m_moveTarget - p) * (1.0f / step));
}

bool qzCombatObject::SphereTest() {
    if (m_carriedCount && !keepSphereTest) return false;
    return qzWorldObject::SphereTest();
}

// ---- dealing -----------------------------------------------------------------------------------

int qzCombatObject::Deliver(const qzQueryHit& hit, const qzCollisionQuery& query) {
    // The cast gives null for a null component or another kind of body owner. The result -1 means
    // that no hit was offered to a target.
    auto* actor = dynamic_cast<qzPhysicsActor*>(hit.component);
    if (!actor || !actor->container || !actor->container->IsA(qzClassId::qzDefenseComponent)) return -1;
    qzGameObject* owner = actor->container->GetOwner();
    if (!owner || owner == this || !owner->IsA(qzClassId::qzCombatObject)) return -1;
    auto* target = static_cast<qzCombatObject*>(owner);
    uint64_t group = 0, mask = 0;
    actor->GetFilter(&group, &mask);
    if (mode == kMode_Normal) {
        // A target that a grab could hit takes no damage from a normal attack through this group.
        // The id is still remembered, so a defense component refuses the same hit if it arrives
        // through another body.
        if ((group & kGrabOnlyGroup) && target->CanBeHitByGrab(m_outgoing)) {
            target->RememberHit(m_outgoing);
            return -1;
        }
    } else if (mode == kMode_Grab && m_carriedCount >= target->carryLimit) {
        return -1;
    }
    // Where it landed: the middle of the query's box and the touched bounds.
    Vec3 lo, hi, centre, half, at;
    Vec3 from, to;
    if (QueryBounds(query, &lo, &hi)) {
        // The overlap runs from the larger low side to the smaller high side: a query over 0 to 4
        // and bounds over 3 to 7 meet in 3 to 4, so the point is 3.5.
        actor->GetBounds(&centre, &half);
        for (int i = 0; i < 3; ++i)
            at[i] = (std::max(lo[i], centre[i] - half[i]) + std::min(hi[i], centre[i] + half[i])) * 0.5f;
        Vec3 own, other;
        GetPosition(&own);
        target->GetPosition(&other);
        from = at - own;
        to = at - other;
    }
    // Vector 0 is the contact point, 2 its offset from this object and 3 its offset from the
    // target; vector 1 is left as it was.
    for (int i = 0; i < 3; ++i) {
        m_outgoing.vectors[0][i] = at[i];
        m_outgoing.vectors[2][i] = from[i];
        m_outgoing.vectors[3][i] = to[i];
    }
    if (!CanHit(target)) return kRefused;
    m_outgoing.source = this;
    const int result = target->ReceiveHit(m_outgoing);
    // A hit met by kProtected causes no attacker stun, no contact bits and no carrying.
    if (result != kRefused && result != kProtected) {
        contactHitBits |= group | mask;
        OnHitLanded(target, result);
        // Has no effect if the target's OnGrabHit already handed over what it carried, because
        // Carry takes one object at a time.
        if (mode == kMode_Grab) Carry(target);
    }
    return result;
}

void qzCombatObject::ResolveContactHits() {
    // Cleared before the set is checked, so the bits describe this update only.
    contactHitBits = 0;
    qzCollisionQuerySet* set = SetA();
    if (!set) return;
    qzCollisionQuery* results[qzQueryRecordPool::kCapacity];
    const uint32_t count = set->GetResults(results, qzQueryRecordPool::kCapacity);
    uint8_t smallestLimit = carryLimit;
    for (uint32_t i = 0; i < count; ++i) {
        if (results[i]->lastHitKind != qzCollisionQuery::kContactHit) continue;
        for (const qzQueryHit* hit = results[i]->head; hit; hit = hit->next) {
            const int result = Deliver(*hit, *results[i]);
            if (result <= kRefused || result == kProtected) continue;
            if (mode == kMode_Grab) {
                // The lower of both limits counts: with an own limit of 3 and a carried object's
                // limit of 1, the search stops after one.
                if (m_carried) smallestLimit = std::min(smallestLimit, m_carried->carryLimit);
                if (m_carriedCount >= smallestLimit) return;
            }
            if (singleTarget) return;
        }
    }
}

void qzCombatObject::ResolveRayHits() {
    rayHitBits = 0;
    qzCollisionQuerySet* set = SetB();
    if (!set) return;
    qzCollisionQuery* results[qzQueryRecordPool::kCapacity];
    const uint32_t count = set->GetResults(results, qzQueryRecordPool::kCapacity);
    struct Taken {
        const qzQueryHit* hit;
        const qzCollisionQuery* query;
    };
    Taken taken[qzQueryHitPool::kDefaultCapacity];
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (results[i]->lastHitKind != qzCollisionQuery::kRayHit) continue;
        for (const qzQueryHit* hit = results[i]->head; hit && n < qzQueryHitPool::kDefaultCapacity;
             hit = hit->next) {
            // A hit without a component has no bits, so it is not excluded and still takes a place
            // in the pierce limit.
            const uint64_t bits = hit->component ? hit->component->GetGroup() | hit->component->GetMask() : 0;
            if (bits & qzCombatRayExclusionMask) continue;
            taken[n++] = {hit, results[i]};
        }
    }
    // Hits of all rays are merged by distance, and the stable sort keeps the query order for equal
    // distances.
    std::stable_sort(taken, taken + n,
                     [](const Taken& a, const Taken& b) { return a.hit->distance < b.hit->distance; });
    // The limit counts the nearest hits, including those Deliver then turns down: with a limit of
    // 2, a third hit is not tried.
    n = std::min(n, rayPierceLimit);
    for (uint32_t i = 0; i < n; ++i) {
        const qzBodyOwner* body = taken[i].hit->component;
        const bool blocks =
            body && ((body->GetGroup() & blockingGroup) || (body->GetGroup() & blockingMask) ||
                     (body->GetMask() & blockingGroup) || (body->GetMask() & blockingMask));
        // The list is sorted, so what remains lies no nearer than the blocking body, and none of
        // it is delivered.
        if (blocks) {
            rayHitBits |= blockingGroup | blockingMask;
            return;
        }
        const uint64_t before = contactHitBits;
        Deliver(*taken[i].hit, *taken[i].query);
        // Deliver notes the bits as contact bits; they belong to the rays here.
        rayHitBits |= contactHitBits & ~before;
        contactHitBits = before;
    }
}

// ---- the update --------------------------------------------------------------------------------

void qzCombatObject::CheckHoldStun() {
    // Waits until the model's entry becomes active and then acts once; OnHitReaction clears
    // m_holdApplied for the next hit.
    if (holdStun <= 0.0f || m_holdApplied) return;
    qzModel* model = m_attack.Model();
    if (!model) return;
    model->FindNamedEntry(m_holdEntry, "hold_stun");
    if (!EntryActiveIsOne(m_holdEntry)) return;
    m_holdApplied = 1;
    // Only the part beyond the model's length becomes a pause: 0.75 against a length of 0.5 leaves
    // an overflow of 0.25, which Update applies at its end.
    if (holdStun >= model->length) {
        overflow = holdStun - model->length;
        holdStun = 0.0f;
    }
}

void qzCombatObject::Update(float step) {
    RemoveEffects(false);
    // Once destruction is requested the object deals no more hits, and its attack is not updated
    // below.
    if (!IsDestroyRequested()) {
        ResolveContactHits();
        ResolveRayHits();
    }
    // The stun runs down in the object's own scaled time, while guardTime below adds the unscaled
    // step.
    const float frame = step * GetTimeScale();
    qzAnimInstance* anim = static_cast<qzAnimInstance*>(FindComponent(qzClassId::qzAnimInstance));
    qzAnimInstance* attackAnim = m_attack.AnimInstance();
    qzModel* model = m_attack.Model();
    // With a stun of 0.75 and frames of 0.25, the first update arms the pause, the second applies
    // it with 0.5 left, and the third ends the stun. A stun no longer than one frame ends at once
    // without freezing the body.
    if (stunTime > frame) {
        if (hold) {
            m_pausePending = 1;
        } else if (m_pausePending) {
            if (anim) anim->Playback().frameTime -= stunTime;
            // The two lookups can return the same instance, whose clock must not be set back
            // twice.
            if (attackAnim && attackAnim != anim) attackAnim->Playback().frameTime -= stunTime;
            if (model) model->pauseTime = stunTime;
            if (qzPhysicsComponent* body = Body()) body->Freeze();
            m_pausePending = 0;
        } else {
            m_pausePending = 0;
        }
        stunTime -= frame;
    } else {
        // Undoes the freeze when the time has run out; the test keeps OnStunEnd to one call per
        // stun.
        if (stunned) {
            stunned = hold = 0;
            m_pausePending = 1;
            stunTime = 0.0f;
            if (qzPhysicsComponent* body = Body()) body->Unfreeze();
            OnStunEnd();
        }
        CheckHoldStun();
    }
    // Cleared after the arming update, so that the next one takes the branch that applies the
    // pause.
    if (stunTime > 0.0f) hold = 0;
    if (guarding) guardTime += step;

    qzWorldObject::Update(step);
    MoveTowardTarget();

    // Set before the attack's update, so a stunned object's attack is already disabled when it
    // runs.
    m_attack.disabled = stunned;
    if (!IsDestroyRequested()) {
        BeforeAttack();
        m_attack.Update(GetScaledStep());
    }
    if (overflow > 0.0f) {
        if (anim) anim->Playback().frameTime -= overflow;
        if (attackAnim && attackAnim != anim) attackAnim->Playback().frameTime -= overflow;
        if (model) model->pauseTime = overflow;
        // Reset so that the same overflow pauses the animation only once.
        overflow = 0.0f;
    }
}
