// The sparkles a magic prop draws out of the player: thrown out from just above her, then pulled to the
// prop until they arrive. The prop chimes once a second for nine seconds while they fly.
#pragma once

#include <cstdint>

#include "game/world/ParticleEmitter.h"

class EntityEnvironment;

class PropMagicSparkles : public ParticleEmitter {
public:
    static constexpr uint16_t kCount = 180;
    static constexpr uint16_t kLifetime = 600;
    static constexpr uint16_t kChimeFrames = 60, kChimesUntil = 540;
    static constexpr int32_t kChimes[3] = {184, 178, 161};
    static constexpr int32_t kArrivalPixels = 25; // |dx| + |dy|
    static constexpr uint16_t kArrivedLifetime = 10;

    // At the prop's position (set by the caller); filed into the layer's item display list.
    PropMagicSparkles(EntityEnvironment* env, EntityLayer* layer);

    void UpdateState() override;

    uint16_t frames = 0;
    EntityEnvironment* env;
};
