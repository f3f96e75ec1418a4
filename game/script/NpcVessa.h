// Vessa of the story scenes: she turns to the heroine, kneels and rises, and acts a long scene of her
// own whose steps follow one another on timers and the ends of her clips.
#pragma once

#include <cstdint>

#include "game/world/ScriptedActor.h"

struct EntityConstructArgs;

class NpcVessa : public ScriptedActor {
public:
    static constexpr uint32_t kAnimationAsset = 83; // "npc_vessa.anm"
    static constexpr uint16_t kDepthBias = 94;
    static constexpr uint8_t kState_Kneel = 18, kState_Rise = 19, kState_KneelDown = 20, kState_Wait = 21,
                             kState_Cast = 22, kState_Release = 23, kState_Glow = 24, kState_Watch = 25;
    static constexpr uint32_t kCastFrames = 121, kGlowFrames = 139;

    // Record byte 2 is the first state when non-zero; byte 3 (4, 5, 6) picks the visibility rule.
    NpcVessa(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
             LevelObjectSpawn* spawn);

    // The four steps of a scripted actor, then her timers.
    void UpdateState() override;
    void EnterState() override;
    void UpdateAnimation() override;

    static const AnimSequenceDesc* SequenceOf(uint8_t state);
    static GameEntity* Construct(const EntityConstructArgs& args);
};
