// A two-way eye switch of the lab (type 225): any attack flips it, and bank 0 entry `slot` holds its
// setting + 1 for the doors and scripts that read it.
#pragma once

#include "game/doors/LabEyeball.h"

struct EntityConstructArgs;

class EyeballSwitch : public LabEyeball {
public:
    static constexpr uint16_t kType = 225;
    static constexpr uint32_t kAnimationAsset = 164; // "eyeball_switch.anm"

    EyeballSwitch(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                  LevelObjectSpawn* spawn);

    // States 18 and 20 look one way, 19 the other.
    uint32_t FrameOfState(uint8_t s) const override { return s == kStateFirst + 1 ? 1 : 0; }
    bool CanBeHit(const AttackRecord&) override { return true; }
    bool CanTakeDamage(const AttackRecord&) override { return true; }
    void TakeHit(AttackRecord& record) override;

    static GameEntity* Construct(const EntityConstructArgs& args);
};
