// The café's espresso machine: scripts start its brew, which runs through its steps on timers and its
// clip's end and comes back to rest by itself.
#pragma once

#include <cstdint>

#include "game/world/ScriptedActor.h"

struct EntityConstructArgs;

class EspressoMachine : public ScriptedActor {
public:
    static constexpr uint32_t kAnimationAsset = 103; // "espresso_machine.anm"
    static constexpr uint16_t kDepthBias = 95;
    static constexpr uint8_t kState_Waiting = 19, kState_Heating = 20, kState_Pouring = 21, kState_Done = 22;
    static constexpr uint32_t kHeatingFrames = 120; // leaves when the count exceeds it
    static constexpr uint32_t kDoneFrames = 138;

    // Record byte 3 = 1: hidden.
    EspressoMachine(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                    LevelObjectSpawn* spawn);

    void EnterState() override;
    void ApplyGravity() override;
    void UpdateAnimation() override;

    static const AnimSequenceDesc* SequenceOf(uint8_t state);
    static GameEntity* Construct(const EntityConstructArgs& args);
};
