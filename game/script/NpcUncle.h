// The heroine's uncle: he stands about the town and the story scenes, turns to her while he talks, and
// in one scene breaks a rock and later rests beside her, his breath in time with hers.
#pragma once

#include <cstdint>

#include "game/world/ScriptedActor.h"

struct EntityConstructArgs;

class NpcUncle : public ScriptedActor {
public:
    static constexpr uint32_t kAnimationAsset = 84; // "uncle_quillo.anm"
    static constexpr uint16_t kDepthBias = 94, kBehindDepthBias = 8;
    static constexpr uint8_t kState_Pose = 18, kState_Sit = 19, kState_Breathe = 20, kState_BreatheOut = 21,
                             kState_Smash = 22, kState_Talk = 23, kState_Stand = 24;
    static constexpr Fixed kLowered = 126976; // 31 px
    static constexpr uint32_t kSettleFrames = 10, kStandFrames = 5;
    static constexpr int32_t kSoundSmash = 84;

    // Record byte 2 is the first state when non-zero; byte 3 picks the visibility rule.
    NpcUncle(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
             LevelObjectSpawn* spawn);

    void EnterState() override;
    void ApplyGravity() override;
    void UpdateAnimation() override;

    static const AnimSequenceDesc* SequenceOf(uint8_t state);
    static GameEntity* Construct(const EntityConstructArgs& args);

private:
    // The heroine's rest flag; clear without her human form.
    bool HeroineResting() const;
};
