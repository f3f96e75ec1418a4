// The zombie girl of the graveyard scenes: she watches the heroine, rises, sways, sinks back and acts
// the poses her scenes ask for.
#pragma once

#include <cstdint>

#include "game/world/ScriptedActor.h"

struct EntityConstructArgs;

class NpcMarrowin : public ScriptedActor {
public:
    static constexpr uint32_t kAnimationAsset = 79; // "npc_marrowin.anm"
    static constexpr uint16_t kDepthBias = 95;
    static constexpr uint8_t kHiddenRule = 4, kHiddenStoryBit = 9;

    // Record byte 2 is the first state when non-zero; byte 3 = 4 hides her once story bit 9 is set.
    NpcMarrowin(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                LevelObjectSpawn* spawn);

    void EnterState() override;
    void UpdateAnimation() override;

    // None for the states that keep the clip they have (12, 23).
    static const AnimSequenceDesc* SequenceOf(uint8_t state);
    static GameEntity* Construct(const EntityConstructArgs& args);
};
