// One of a pair of lab eyes that drive a door (type 226): the whip turns it a quarter, and whenever it
// turns it compares itself with the other eye. A quarter turn apart they close the door, any other way
// they open it, through the door-state entry (bank 1, `doorId`) that the door follows.
#pragma once

#include "game/doors/LabEyeball.h"

struct EntityConstructArgs;

class EyeballDoorPair : public LabEyeball {
public:
    static constexpr uint16_t kType = 226;
    static constexpr uint32_t kAnimationAsset = 157; // "eyeball.anm"
    // The door states the pair asks for, and those that mean the door is already there.
    static constexpr uint8_t kDoorOpening = 28, kDoorClosing = 29, kDoorOpen = 24, kDoorClosed = 30;

    EyeballDoorPair(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                    LevelObjectSpawn* spawn);

    void EnterState() override;
    void UpdateState() override;
    bool CanBeHit(const AttackRecord& record) override { return record.kind == AttackRecord::kKind_HairWhip; }
    bool CanTakeDamage(const AttackRecord&) override { return true; }
    void TakeHit(AttackRecord& record) override;

    // True when the other eye's entry (setting + 1) is a quarter turn from setting.
    static bool QuarterTurnApart(uint8_t setting, uint8_t otherEntry);
    // Asks the door to open or close, unless it already stands that way.
    void DriveDoor();

    static GameEntity* Construct(const EntityConstructArgs& args);

    uint8_t otherSlot = 0;
    uint8_t doorId = 0;
};
