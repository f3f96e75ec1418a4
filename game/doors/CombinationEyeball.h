// One of the four eyes of the lab's combination lock (type 223, also filed as the two-state eye): any
// attack turns it a quarter while the lock is unsolved; bank 0 entry `slot` holds its setting + 1 for
// the combination door. Once solved it shows the hidden combination's value for its index.
#pragma once

#include "game/doors/LabEyeball.h"

struct EntityConstructArgs;

class CombinationEyeball : public LabEyeball {
public:
    static constexpr uint16_t kType = 223;
    static constexpr uint32_t kAnimationAsset = 157; // "eyeball.anm"

    CombinationEyeball(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                       LevelObjectSpawn* spawn);

    bool CanBeHit(const AttackRecord&) override { return !CombinationSolved(); }
    bool CanTakeDamage(const AttackRecord&) override { return true; }
    void TakeHit(AttackRecord& record) override;

    static GameEntity* Construct(const EntityConstructArgs& args);

    uint8_t index = 0; // its place in the combination, 0-3
};

// The same class under the name the factory's type table gives it.
using TwoStateEyeball = CombinationEyeball;
