// The item a cleared boss leaves for a script to hand over: set to state 18 it waits, then is tossed
// from the heroine in an arc onto another scripted actor, three times, each toss 60 frames (wait,
// rise, hang, fall); the next toss removes it.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/ScriptedActor.h"

struct EntityConstructArgs;

class BossClearItemToss : public ScriptedActor {
public:
    static constexpr uint32_t kAnimationAsset = 90;
    static constexpr uint32_t kPaletteAsset = 338;
    static constexpr uint16_t kDepthBias = 94;
    static constexpr uint8_t kRow = 2;
    enum TossState : uint8_t { kState_Wait = 18, kState_Rise = 19, kState_Fall = 20, kState_Hang = 21 };
    static constexpr uint32_t kPhaseFrames = 15;
    static constexpr uint8_t kTosses = 3;
    static constexpr Fixed kRaise = 0x10000;    // above her position the toss starts
    static constexpr Fixed kApexRise = 0x2a000; // how high the arc goes
    static constexpr Fixed kRiseSpeed = -11469;
    static constexpr int32_t kLaunchSound = 173;
    static constexpr int32_t kLandSound = 219;

    BossClearItemToss(EntityEnvironment* env, EntityLayer* layer, const LevelObjectRecord& record,
                      LevelObjectSpawn* spawn = nullptr);

    static GameEntity* Construct(const EntityConstructArgs& args);
    static const AnimSequenceDesc& Clip();
    // (midpoint - start) / 15 to the nearest unit, halves away from zero.
    static Fixed StepToward(Fixed start, Fixed midpoint);

    void EnterState() override;
    void UpdateState() override;
    // No gravity, no friction: the toss sets every speed.
    void ApplyGravity() override {}

    uint8_t targetId;
    uint8_t tossCount = 0;
    // The arc's midpoint x and apex y while rising, then the speed the fall takes.
    Fixed arcX = 0, arcY = 0;

private:
    void Launch();
};
