// A drop of water that forms under a ceiling, falls to the floor below (256 px at most), splashes with
// a sound of its own and forms again, for ever.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"

struct EntityConstructArgs;

class Drip : public GameEntity {
public:
    enum DripState : uint8_t { kState_Forming = 18, kState_Falling = 19, kState_Splash = 20 };

    static constexpr uint32_t kAnimationAsset = 101; // "drip.anm"
    static constexpr uint32_t kPaletteAsset = 336;
    static constexpr uint16_t kDepthBias = 2;
    static constexpr uint32_t kTileKinds = 448; // 6, 7 and 8
    static constexpr int32_t kMaxDrop = 256;    // pixels
    static constexpr int32_t kFirstSplashSound = 219;

    Drip(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
         LevelObjectSpawn* spawn);

    void EnterState() override;
    void UpdateState() override;

    // 219, 220 or 221, the same for the drip's whole life.
    int32_t SplashSound() const;

    static const AnimSequenceDesc& Clip(uint32_t n); // 0 forming, 1 falling, 2 splash
    static GameEntity* Construct(const EntityConstructArgs& args);

    FixedVec2 start;
    uint16_t timer = 0;
    Fixed floorY = 0;

private:
    Fixed FindFloor() const;
};
