// An invisible marker that level scripts set off: in state 18 it bursts into popping puffs over a box
// around itself, shakes the level camera and removes itself.
#pragma once

#include <cstdint>

#include "game/world/ScriptedActor.h"

struct EntityConstructArgs;

class CameraBoxActor : public ScriptedActor {
public:
    static constexpr uint32_t kAnimationAsset = 23;
    static constexpr uint32_t kPaletteAsset = 343;
    static constexpr uint16_t kDepthBias = 94;
    static constexpr uint8_t kState_Explode = 18;
    // The burst's box around the marker, in pixels.
    static constexpr int16_t kBoxLeft = -48, kBoxTop = -8, kBoxRight = 48, kBoxBottom = 16;
    static constexpr Fixed kBurstRate = 2048;
    static constexpr uint16_t kBurstFrames = 120;
    static constexpr int32_t kShakeFrames = 120;
    static constexpr Fixed kShakeAmplitude = 20480;
    static constexpr uint16_t kShakeStep = 3;

    // Starts in the state of record byte 2 when it names one.
    CameraBoxActor(EntityEnvironment* env, EntityLayer* layer, const LevelObjectRecord& record,
                   LevelObjectSpawn* spawn = nullptr);

    static GameEntity* Construct(const EntityConstructArgs& args);

    void EnterState() override;
    void UpdateState() override;
    // A marker does not fall.
    void ApplyGravity() override {}

private:
    void Explode();
};
