// A placed torch: a static sprite whose flame loops for ever at full colour, whatever the shade of
// the tiles around it.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/effects/StaticSprite.h"

class Torch : public StaticSprite {
public:
    static constexpr uint32_t kAnimationAsset = 132;
    static constexpr uint32_t kTileKinds = 448; // kinds 6, 7 and 8

    explicit Torch(const EntityConstructArgs& args);
    Torch(EntityEnvironment* env, EntityLayer* layer, const LevelObjectRecord& record,
          LevelObjectSpawn* spawn);

    static const AnimSequenceDesc& Clip();
    static GameEntity* Construct(const EntityConstructArgs& args);
};
