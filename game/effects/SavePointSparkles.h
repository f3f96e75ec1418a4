// Sparkles that fly in to a point from a ring 200-250 px around it: the save point's and the heroine's
// spins. They steer to a point 15 px above the target, faster as they age, and stop close to it.
#pragma once

#include <cstdint>

#include "game/world/ParticleEmitter.h"

class EntityEnvironment;
class EntityLayer;

class SavePointSparkles : public ParticleEmitter {
public:
    static constexpr uint16_t kCount = 30;
    static constexpr uint16_t kLifetime = 500;
    static constexpr int32_t kArrivalPixels = 25; // |dx| + |dy|
    static constexpr uint16_t kArrivedLifetime = 10;

    // Emits for frames frames at position; registers itself in the layer's effect list.
    SavePointSparkles(EntityEnvironment* environment, EntityLayer* layer, const FixedVec2& position,
                      uint16_t frames);

    void UpdateState() override;
    // Toward the target's point 15 px up, at 1 + age / 10 px per frame.
    void SteerToTarget(Particle2D& particle, const FixedVec2& target) const;

    // (0, 0): the player's position.
    FixedVec2 targetPoint;
    EntityEnvironment* environment;
};
