// A path platform that turns over (type 176): standing on it flat hurts the heroine and lets her drop
// through; a hit turns it over for a while, a trigger on its path turns it over until the next trigger.
// While it turns it stands still on its path.
#pragma once

#include <cstdint>

#include "game/core/AttackRecord.h"
#include "game/world/PathFollower.h"

struct EntityConstructArgs;

class Flipper : public PathFollower {
public:
    static constexpr uint16_t kType = 176;
    static constexpr uint32_t kObjectType = 12;
    static constexpr uint16_t kAnimationAsset = 159; // "flipper.anm"
    static constexpr uint32_t kTriggerObjectType = 14;
    static constexpr int32_t kSoundFlip = 96; // "EFFECTS_FLIP_PLATFORM"
    static constexpr uint16_t kTurnStep = 4096;
    static constexpr uint16_t kUpsideDown = 32768;
    static constexpr uint16_t kSolidFrames = 180, kHaltFrames = 60, kUpsideDownFrames = 120;
    static constexpr uint32_t kTriggerSettleFrames = 90;

    enum State : uint8_t {
        kState_Flat = 0,
        kState_TurningBack = 1,
        kState_UpsideDownAfterHit = 2,
        kState_TurningOverAfterHit = 3,
        kState_UpsideDownAfterTrigger = 4,
        kState_TurningOverAfterTrigger = 5,
    };

    Flipper(EntityEnvironment* environment, EntityLayer* layer, LevelObjectRecord record,
            LevelObjectSpawn* spawn);

    void EnterState() override;
    void UpdateState() override;
    bool CanBeHit(const AttackRecord&) override { return true; }
    bool CanTakeDamage(const AttackRecord&) override { return true; }
    // Flat, any hit turns it over.
    void TakeHit(AttackRecord& record) override;

    // The timers, then the turn or the contact of this state.
    void StepFlip();
    // Triggers under its box 2 turn it over (flat) or back (upside down).
    void CheckTriggers();

    static GameEntity* Construct(const EntityConstructArgs& args);

    AttackRecord flipAttack;
    uint16_t flipTimer = 0;
    uint16_t solidTimer = 0;
    uint16_t haltTimer = 0;
};
