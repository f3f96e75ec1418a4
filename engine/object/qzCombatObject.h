// The world object that fights: health, hits taken from attackers (once per hit id, within the hit's
// guard time, through its defense volume's history), hit stun that freezes its body and pauses its
// animation, hold stun through the model's "hold_stun" entry, and hits dealt through an embedded
// attack component whose query results (a frame late) it resolves into hits on other combat objects.
// It can carry another combat object as a child. Finished effect components come off it each update
// (and all of them when it goes); a hit listener component on it is told of every hit it applies.
#pragma once

#include <cstdint>

#include "engine/core/qzMath.h"
#include "engine/object/qzAttackComponent.h"
#include "engine/object/qzHitRecord.h"
#include "engine/object/qzWorldObject.h"

class qzCollisionQuerySet;
class qzDefenseComponent;
class qzPhysicsComponent;

// Ray hits on bodies whose group or mask meets these bits are left out; nothing sets it.
extern uint64_t qzCombatRayExclusionMask;

class qzCombatObject : public qzWorldObject {
    QZ_OBJECT_CLASS(qzCombatObject, qzWorldObject, qzClassId::qzCombatObject)

public:
    // What ClassifyHit answers (0 refuses).
    enum HitResult : int {
        kRefused = 0,
        kHit = 1,
        kNotify = 2,
        kOther3 = 3,
        kProtected = 4,
        kProtected2 = 5,
        kWhileCarrying = 6,
        kUnguarded = 7,
        kHit8 = 8,
    };
    enum Mode : uint8_t { kMode_Normal = 0, kMode_Grab = 2 };
    static constexpr uint64_t kGrabOnlyGroup = uint64_t(1) << 63;

    qzCombatObject();
    ~qzCombatObject() override;

    // Starts the embedded attack component, whose two sets become this object's A and B.
    void Start() override;
    // Slot 11.
    void Update(float step) override;
    // Slot 31: no test while carrying (unless kept).
    bool SphereTest() override;

    // ---- slots 36 to 67 ----
    virtual void SetOutgoingHit(const qzHitRecord& hit);                     // 36
    virtual void SetValuePair(float a, float b);                             // 37
    virtual void Damage(float amount, bool clamp);                           // 38
    virtual float HealthFraction() const;                                    // 39
    virtual bool IsGuarding() const { return guarding != 0; }                // 40
    virtual void BeforeAttack() {}                                           // 41
    virtual bool CanBeHit(const qzHitRecord&) { return true; }               // 42
    virtual uint8_t AcceptsGrab(const qzHitRecord&) { return grabFlag; }     // 43
    virtual bool CanBeHitByGrab(const qzHitRecord&) { return true; }         // 44
    virtual int TakeHitFrom(const qzHitRecord& hit);                         // 45
    virtual void ReleaseCarried();                                           // 46
    virtual void SetMoveTarget(int mode, const Vec3& value);                 // 47
    virtual bool UpdateCarryPoint();                                         // 48
    virtual void ResolveContactHits();                                       // 49
    virtual void ResolveRayHits();                                           // 50
    virtual void BeforeHit(const qzHitRecord&) {}                            // 51
    virtual bool CanHit(qzCombatObject*) { return true; }                    // 52
    virtual int ClassifyHit(const qzHitRecord& hit);                         // 53
    virtual void BeforeApply(int, const qzHitRecord&) {}                     // 54
    virtual void OnHitLanded(qzCombatObject* target, int result);            // 55
    virtual void ApplyOther(int, const qzHitRecord&) {}                      // 56
    virtual void OnLethalHit(const qzHitRecord& hit) { OnHitReaction(hit); } // 57
    virtual void OnHitReaction(const qzHitRecord& hit);                      // 58
    virtual void OnHitReactionNotify(const qzHitRecord& hit);                // 59
    virtual void OnHitDelivered(const qzHitRecord&) {}                       // 60
    virtual void ApplyKind3(const qzHitRecord&) {}                           // 61
    virtual void RememberHit(const qzHitRecord& hit);                        // 62
    virtual void OnStunStart() {}                                            // 63
    virtual void OnStunEnd() {}                                              // 64
    virtual bool Reserved65() { return true; }                               // 65
    virtual void OnGrabHit(const qzHitRecord& hit);                          // 66
    virtual void Carry(qzCombatObject* object);                              // 67

    // Refused (0) when the object cannot be hit, the id is remembered or the class answers 0;
    // otherwise the hit is remembered and applied, and the result returned.
    int ReceiveHit(const qzHitRecord& hit);
    void ApplyHit(int result, const qzHitRecord& hit, uint32_t argument);
    void CheckHoldStun();
    void MoveTowardTarget();

    qzAttackComponent& Attack() { return m_attack; }
    qzCollisionQuerySet* SetA() const { return m_attack.BoxSet(); }
    qzCollisionQuerySet* SetB() const { return m_attack.RaySet(); }
    qzDefenseComponent* Defense();
    qzPhysicsComponent* Body() const;
    const qzHitRecord& OutgoingHit() const { return m_outgoing; }
    qzHitRecord& OutgoingHit() { return m_outgoing; }
    qzCombatObject* Carried() const { return m_carried; }
    uint8_t CarriedCount() const { return m_carriedCount; }
    qzCombatObject* CarriedBy() const { return m_carriedBy; }
    const Vec3& MoveTarget() const { return m_moveTarget; }

    float health = 1.0f;
    float maxHealth = 1.0f;
    uint8_t guarding = 0;
    float guardTime = 0.0f;
    uint64_t contactHitBits = 0; // group and mask of the bodies hit in the last contact resolution
    uint64_t rayHitBits = 0;
    uint32_t rayPierceLimit = 1;
    uint64_t blockingGroup = 0, blockingMask = 0;
    float holdStun = 0.0f;
    float overflow = 0.0f;
    float stunTime = 0.0f;
    uint8_t stunned = 0;
    uint8_t hold = 0;
    float stunScale = 1.0f;
    float hitStopTime = 0.0f;   // the attacker's own stun per landed hit, times the hit's stun factor
    uint8_t protection[2] = {}; // either makes ClassifyHit answer 4 or 5
    uint8_t grabFlag = 1;
    uint8_t mode = kMode_Normal;
    uint8_t singleTarget = 0; // one target per resolution
    uint8_t carryLimit = 1;
    uint8_t keepStill = 0; // a carried object that does not follow its target
    uint8_t keepSphereTest = 0;
    uint32_t combatFlags = 0;     // 0x80: landing a hit does not stun the attacker
    float carryTimeOffset = 0.0f; // per-object value of UpdateCarryPoint
    char carryEntryName[36] = "carry";

protected:
    // Delivers the outgoing hit to the combat object owning a touched body; the result, or -1 when the
    // body belongs to none (or to this object).
    int Deliver(const qzQueryHit& hit, const qzCollisionQuery& query);
    void StartStun(float time);
    // Takes finished effect components off (at most 8 looked at), or every one of them with all.
    void RemoveEffects(bool all);

    qzAttackComponent m_attack;
    qzHitRecord m_outgoing;
    float m_pair[2] = {};
    uint8_t m_carriedCount = 0;
    qzCombatObject* m_carried = nullptr;
    qzCombatObject* m_carriedBy = nullptr;
    Vec3 m_moveTarget = kZeroVector;
    uint8_t m_pausePending = 1;
    uint8_t m_holdApplied = 0;
    qzAnimEntryRef m_carryEntry;
    qzAnimEntryRef m_holdEntry;
    // The hit listener's component slot: looked up at the first applied hit; -1 none, -2 not yet.
    int32_t m_hitListenerSlot = -2;
};
