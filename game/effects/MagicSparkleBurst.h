// A fountain of tumbling sparkles that fall back under gravity, half a sparkle a frame for as long as
// its owner keeps it.
#pragma once

#include <cstdint>

#include "game/world/ParticleEmitter.h"

class EntityEnvironment;

class MagicSparkleBurst : public ParticleEmitter {
public:
    static constexpr uint16_t kCount = 30;

    // Filed into the layer's effect list; its owner places and ends it.
    MagicSparkleBurst(EntityEnvironment* env, EntityLayer* layer);
};
