// A naga that slithers to and fro in a slow or a fast gait; at a drop-off it turns, or coils and leaps
// across when there is ground to land on. It travels away from the side its sprite faces, so its walk
// speeds are negative and its wall and drop-off probes look behind. It dies in a burst of bones.
#pragma once

#include <cstdint>

#include "game/world/AiBehavior.h"
#include "game/world/EnemyBase.h"

struct EntityConstructArgs;

class NagaAi : public AiBehavior {
public:
    using AiBehavior::AiBehavior;

    bool HandleEvent(uint32_t events) override;
    void PlanCommands() override;
    void PlanFallback(uint32_t kind, bool clear) override;
};

class Naga : public EnemyBase {
public:
    static constexpr uint32_t kAnimationAsset = 42; // "naga.anm"
    static constexpr uint32_t kPaletteAsset = 333;  // "master_enemy_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 7;
    static constexpr uint16_t kHealth = 2;
    static constexpr int16_t kFastSpeed = -4608;
    static constexpr int16_t kSlowSpeed = -2048;
    static constexpr uint8_t kMaxGaitWalks = 9;
    static constexpr Fixed kTurnSpeed = 512;
    static constexpr Fixed kLeapSpeedX = 6144;
    static constexpr Fixed kLeapSpeedY = -9011;
    static constexpr Fixed kLeapGravity = 409;
    static constexpr int32_t kSound_Bones = 49;
    static constexpr uint8_t kBonesRow = 12;
    static constexpr uint32_t kBonesCount = 10;
    enum State : uint8_t { kState_Coil = 5, kState_Fall = 6, kState_Leap = 20, kState_Land = 21 };
    enum Event : uint32_t { kEvent_LeapBlocked = 0x80, kEvent_Landed = 0x800 };

    Naga(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
         LevelObjectSpawn* spawn);
    ~Naga() override;

    void EnterState() override;
    // Stands while the spawn-in effect holds it.
    void UpdateState() override;
    // Probes 8 px below its feet, one and no tile on.
    bool IsLedgeAhead(bool behind) override;
    void TakeHit(AttackRecord& record) override;
    void RunState() override;
    void UpdateAnimation() override;
    void ContactAttack() override;

    // Nothing to land on 64 px along its way, or no headroom there or on the way.
    bool IsLeapBlocked();

    static GameEntity* Construct(const EntityConstructArgs& args);

    static const AnimSequenceDesc kSlitherSlow, kSlitherFast, kCoil, kAirborne, kLand, kTurn;

    uint8_t fast;
    uint8_t gaitWalks = 0;
    uint8_t deathFrames = 0;

private:
    const AnimSequenceDesc* Slither() const { return fast ? &kSlitherFast : &kSlitherSlow; }
    Fixed WalkSpeed() const { return fast ? kFastSpeed : kSlowSpeed; }
};
