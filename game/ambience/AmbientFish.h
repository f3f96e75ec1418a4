// A fish of the background water: it swims to and fro at a gentle random speed, now and then changes
// its swimming pose, turns back at walls and sometimes for no reason at all.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"

struct EntityConstructArgs;

class AmbientFish : public GameEntity {
public:
    enum FishState : uint8_t { kState_Swim = 2, kState_Reverse = 15 };

    static constexpr uint32_t kBlueAsset = 69; // "npc_fishblue.anm"; 70 "npc_fishred.anm"
    static constexpr uint32_t kPaletteAsset = 336;
    static constexpr uint16_t kDepthBias = 94;
    static constexpr uint16_t kWallTestEvery = 15;

    // animationAsset: the factory row's, 69 or 70.
    AmbientFish(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                uint32_t animationAsset, LevelObjectSpawn* spawn);

    void EnterState() override;
    void UpdateState() override;

    // The tile at mid height on the body box's front edge is a floor or a solid one.
    bool WallAhead();

    // Clip n (0, 1 the poses, 2 the change from 0 to 1, 3 back) of the blue or the red fish.
    static const AnimSequenceDesc& Clip(bool red, uint32_t n);
    static GameEntity* Construct(const EntityConstructArgs& args);

    uint8_t red = 0;
    uint8_t pose = 0; // 1: clip 0 shows
    uint8_t turning = 0;
    uint16_t wallTestCooldown = 99;
    uint16_t poseTimer = 0;
    uint16_t posePeriod = 0;
    uint16_t reversalTimer = 0;
    uint16_t reversalPeriod = 0;

private:
    static Fixed RandomSpeed();
};
