// Sparkles that circle the player at 20 px while rising off her, passing in front of her on the near
// half of the turn and behind on the far half: what a pickup leaves as she takes it.
#pragma once

#include <cstdint>

#include "game/world/ParticleEmitter.h"

class EntityEnvironment;

class PickupSparkle : public ParticleEmitter {
public:
    static constexpr uint16_t kLifetime = 50;
    static constexpr Fixed kPhaseStep = 3276; // 0.8 px up and 18 degrees round a frame
    static constexpr int32_t kRadiusPixels = 20;

    // count sparkles of the animation in row of the master palette; filed into the layer's effect list.
    PickupSparkle(EntityEnvironment* env, EntityLayer* layer, const char* animation, uint16_t count,
                  uint8_t row);

    void UpdateState() override;

    Fixed phase = 0;
    EntityEnvironment* env;
};
