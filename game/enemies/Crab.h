// A crab that walks to and fro for a long time, turning at walls and drop-offs. Any hit kills it: it
// spins off the screen away from the heroine.
#pragma once

#include <cstdint>

#include "game/world/AiBehavior.h"
#include "game/world/EnemyBase.h"

struct EntityConstructArgs;

// The long patrol: turn, then walk about 2000 frames, whatever the mode. Walkers that patrol the same
// way derive from it and may replace the fallback plan, which the planning calls through the slot.
class CrabAi : public AiBehavior {
public:
    using AiBehavior::AiBehavior;

    void PlanCommands() override;
    void PlanFallback(uint32_t kind, bool clear) override;
};

class Crab : public EnemyBase {
public:
    static constexpr uint32_t kAnimationAsset = 35; // "crab.anm"
    static constexpr uint32_t kPaletteAsset = 333;  // "master_enemy_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 9;
    static constexpr uint8_t kSpinFrames = 220;
    static constexpr uint8_t kState_SpinOff = 18;
    static constexpr int32_t kSound_LobbedOut = 61;
    static constexpr Fixed kSpinUpSpeed = -28672;
    static constexpr Fixed kSpinAwaySpeed = 8192;
    static constexpr Fixed kSpinGravity = 1638;
    static constexpr uint16_t kSpinStep = 4096;

    Crab(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
         LevelObjectSpawn* spawn);
    ~Crab() override;

    void TakeHit(AttackRecord& record) override;
    void OnKilled(const AttackRecord& record) override;
    void RunState() override;
    void UpdateAnimation() override;
    void ContactAttack() override;

    static GameEntity* Construct(const EntityConstructArgs& args);

    static const AnimSequenceDesc kWalk, kTurn, kHit;

    uint8_t killed = 0;
    uint8_t spinFrames = kSpinFrames; // frames left to spin; the full count marks the first
};
