// The great rock the uncle breaks: whole until a script sets it crumbling, then a heap of rubble.
#pragma once

#include <cstdint>

#include "game/world/ScriptedActor.h"

struct EntityConstructArgs;

class QuilloRock : public ScriptedActor {
public:
    static constexpr uint32_t kAnimationAsset = 116; // "quillo_rock.anm"
    static constexpr uint16_t kDepthBias = 95;
    static constexpr uint8_t kState_Crumbling = 19, kState_Rubble = 20;

    // Record byte 3 = 1: hidden once story bit 4 is set.
    QuilloRock(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
               LevelObjectSpawn* spawn);

    void EnterState() override;
    void UpdateAnimation() override;

    static const AnimSequenceDesc* SequenceOf(uint8_t state);
    static GameEntity* Construct(const EntityConstructArgs& args);
};
