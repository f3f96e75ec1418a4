// The winged orc: it stands about or walks; once hurt on the ground it takes to the air, charges back
// and forth, and when it is right above the heroine (or has flown too long) it hovers, then pounds down
// and shakes the camera. The pound knocks her back. It dies in a burst of bones. A guard orc only
// stands where a script puts it and hurts on contact.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/AiBehavior.h"
#include "game/world/EnemyBase.h"

struct EntityConstructArgs;

class OrcAi : public AiBehavior {
public:
    enum Mode : uint8_t { kMode_Ground = 0, kMode_Flying = 4, kMode_Guard = 5 };
    enum Event : uint32_t { kEvent_Pound = 0x200, kEvent_LookAround = 0x1000 };

    using AiBehavior::AiBehavior;

    bool HandleEvent(uint32_t events) override;
    void PlanCommands() override;
    void PlanFallback(uint32_t kind, bool clear) override;
};

class Orc : public EnemyBase {
public:
    static constexpr uint16_t kType = 32;
    static constexpr uint32_t kAnimationAsset = 43; // "orc.anm"
    static constexpr uint32_t kPaletteAsset = 336;  // "master_global_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 6;
    static constexpr uint16_t kHealth = 3;
    static constexpr uint16_t kContactDamage = 2;
    static constexpr uint16_t kAirGravity = 819;
    static constexpr Fixed kClimb = -204;
    static constexpr Fixed kPoundFall = 819;
    static constexpr uint16_t kLongFlight = 480;
    static constexpr int32_t kAboveHer = 5; // px either side
    static constexpr uint32_t kLookAroundAfter = 240;
    static constexpr int16_t kWingTicksTakeOff = 2, kWingTicksCharge = 4, kWingTicksPound = 6;
    static constexpr int32_t kShakeFrames = 30;
    static constexpr Fixed kShakeAmplitude = 0x6000;
    static constexpr uint16_t kShakeStep = 3;
    static constexpr int32_t kSound_Death = 144;
    static constexpr int32_t kSound_Pound = 145;
    static constexpr int32_t kSound_PoundWhoosh = 146;
    static constexpr int32_t kSound_Pain = 147;
    static constexpr int32_t kSound_WingFlap = 148;
    static constexpr int32_t kSound_Bones = 49;

    enum State : uint8_t {
        kState_Fly = 10,
        kState_TakeOff = 20,
        kState_Pound = 21,
        kState_AboutFace = 22,
        kState_Charge = 23,
        kState_Hit = 24,
        kState_Recoil = 25,
        kState_ScriptGuard = 26,
        kState_ScriptGround = 27,
        kState_Guard = 28,
        kState_Hover = 29,
    };

    Orc(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
        LevelObjectSpawn* spawn);
    ~Orc() override;

    void EnterState() override;
    void TakeHit(AttackRecord& record) override;
    void DropItem() override;
    void RunState() override;
    void UpdateAnimation() override;
    void ContactAttack() override;
    void StartAttack() override;

    static GameEntity* Construct(const EntityConstructArgs& args);

    // The wing clip's steps are shared by every orc: the last to enter a flight state sets them all.
    static void SetWingTicks(int16_t ticks);
    static int16_t WingTicks();

    static const AnimSequenceDesc &kIdle, &kWalk, &kWings, &kHit, &kTurn;

    uint16_t flightFrames = 0; // charge frames since the last take-off
    uint8_t deathFrames = 0;

private:
    void ShakeCamera();
    void ReportWalk();
    void ReportCharge();
};
