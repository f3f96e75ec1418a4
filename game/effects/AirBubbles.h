// A group of bubbles rising from the player under water: each sways 5 px either side, one sway per
// 32 px of rise, and ends as soon as it leaves the water.
#pragma once

#include <cstdint>

#include "game/world/ParticleEmitter.h"

class EntityEnvironment;

class AirBubbles : public ParticleEmitter {
public:
    static constexpr uint32_t kMaxBubbles = 10;
    static constexpr int32_t kSoundFirst = 155;

    // n bubbles (at most 10) at the player's position, filed into the layer's effect list.
    AirBubbles(EntityEnvironment* env, EntityLayer* layer, uint32_t n);

    void UpdateState() override;
    // The tile 5 px above the bubble is water.
    bool InWater(const Particle2D& p) const;

    uint32_t count;
    EntityEnvironment* env;
    Fixed startX[kMaxBubbles] = {};
};
