// The small grimlet a grimlet cannonball lets out where it bursts: it walks off at the height it was
// born at, meeting no tiles and never falling. One hit flings it spinning away from the heroine.
#pragma once

#include <cstdint>

#include "game/enemies/Crab.h"

// The crab's planning with a plain long walk: no turn first.
class CannonballGrimletAi : public CrabAi {
public:
    using CrabAi::CrabAi;
    void PlanFallback(uint32_t kind, bool clear) override;
};

class CannonballGrimlet : public EnemyBase {
public:
    static constexpr uint32_t kAnimationAsset = 49; // "grimlet.anm"
    static constexpr uint32_t kPaletteAsset = 333;  // "master_enemy_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 15;
    static constexpr uint8_t kState_BlownAway = 18;
    static constexpr uint8_t kBlowAwayFrames = 220;
    static constexpr int32_t kSound_LobbedOut = 61;
    static constexpr Fixed kFlingUp = -28672, kFlingAway = 2 * kFixedOne, kFlingGravity = 1638;
    static constexpr uint16_t kSpinStep = 4096;

    // The cannonball places and faces it.
    CannonballGrimlet(EntityEnvironment* environment, EntityLayer* layer);
    ~CannonballGrimlet() override;

    void OnKilled(const AttackRecord& record) override;
    void RunState() override;
    void UpdateAnimation() override;

    static const AnimSequenceDesc kWalk, kTumble;

    uint8_t blowAway = kBlowAwayFrames;
};
