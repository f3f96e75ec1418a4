// A mummy that shuffles to and fro and lunges at the heroine when she comes close; its lunge knocks
// her back. It dies standing, howling under a crackling burst that finishes after it has gone.
#pragma once

#include <cstdint>

#include "game/effects/HeldBurst.h"
#include "game/effects/PopcornExplosion.h"
#include "game/enemies/Crab.h"

struct EntityConstructArgs;

class MummyAi : public CrabAi {
public:
    static constexpr uint32_t kEvent_Behind = 0x800;

    using CrabAi::CrabAi;

    bool HandleEvent(uint32_t events) override;
    void PlanFallback(uint32_t kind, bool clear) override;
};

class Mummy : public EnemyBase {
public:
    static constexpr uint32_t kAnimationAsset = 41; // "mummy.anm"
    static constexpr uint32_t kPaletteAsset = 336;  // "master_global_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 6;
    static constexpr uint16_t kHealth = 4;
    static constexpr uint16_t kDamage = 3;
    static constexpr Fixed kBurstRate = 819;
    static constexpr uint32_t kDeadFrames = 120;
    enum State : uint8_t { kState_Dying = 18, kState_WindUp = 19 };
    enum Sound : int32_t { kSound_WindUp = 47, kSound_Howl = 65, kSound_Lunge = 75 };

    Mummy(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
          LevelObjectSpawn* spawn);
    // Hands the burst over to finish its puffs alone.
    ~Mummy() override;

    void EnterState() override;
    bool CanBeHit(const AttackRecord& record) override;
    void TakeHit(AttackRecord& record) override;
    void OnKilled(const AttackRecord& record) override;
    void RunState() override;
    void UpdateAnimation() override;
    // The lunge rams (knock-back), any other touch is a plain one; both hit for 3.
    void StartAttack() override;

    static GameEntity* Construct(const EntityConstructArgs& args);

    static const AnimSequenceDesc kIdle, kWalk, kWindUp, kLunge, kTurn, kDead;

    HeldBurst<PopcornExplosion>* burst = nullptr; // cleared by the burst when the level deletes it first
};
