// A ring of 30 sparkles bursting outward from a point, 1, 2, then 3 px a frame: the heroine's death and
// the dance's bursts. It lives in the item display list, which keeps running while the world is held.
#pragma once

#include <cstdint>

#include "game/world/ParticleEmitter.h"

class EntityEnvironment;

class MagicParticle : public ParticleEmitter {
public:
    static constexpr uint16_t kCount = 30;
    static constexpr uint16_t kLifetime = 120;
    static constexpr int32_t kAngleStep = 65536 / kCount;

    MagicParticle(EntityEnvironment* env, EntityLayer* layer);

    void UpdateState() override;

    FixedVec2 direction[kCount] = {};
};
