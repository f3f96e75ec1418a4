// The squid boss as a story character: it lounges, gobbles its meal, scuttles off and slams the floor
// hard enough to shake the screen.
#pragma once

#include <cstdint>

#include "game/world/ScriptedActor.h"

struct EntityConstructArgs;

class SquidBossNpc : public ScriptedActor {
public:
    static constexpr uint32_t kAnimationAsset = 7; // "boss_squid.anm"
    static constexpr uint32_t kPaletteAsset = 328; // "master_boss_palette_2.scn"
    static constexpr uint16_t kDepthBias = 94;
    static constexpr uint8_t kState_Lounge = 18, kState_Gobble = 19, kState_Wriggle = 20, kState_Flee = 21,
                             kState_Slam = 22;
    static constexpr int32_t kSoundGobble = 143, kSoundFlee = 57, kSoundSlam = 113;
    static constexpr uint32_t kGobbleEvery = 43, kGobbleUntil = 215, kFleeEvery = 27;
    static constexpr int32_t kShakeFrames = 20;
    static constexpr Fixed kShakeAmplitude = 20480; // 5 px
    static constexpr uint16_t kShakeStep = 3;
    static constexpr Fixed kShakeDecay = 2048; // 0.5

    // Record byte 3 = 1 hides it once flag (4, 2) is set; 2 puts it in state 18, shown only once
    // story bit 9 is set.
    SquidBossNpc(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                 LevelObjectSpawn* spawn);

    void EnterState() override;
    void ApplyGravity() override;
    void UpdateAnimation() override;

    static const AnimSequenceDesc* SequenceOf(uint8_t state);
    static GameEntity* Construct(const EntityConstructArgs& args);

private:
    // The level camera takes it over; without one it is not made.
    void ShakeCamera();
};
