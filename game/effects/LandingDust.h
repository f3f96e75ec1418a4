// A puff of dust (or a splash of drops) kicked sideways from the player's feet: every particle shares
// one alpha that falls from 30 to 0 over 32 frames; the puff ends after 30 frames.
#pragma once

#include <cstdint>

#include "game/world/ParticleEmitter.h"

class EntityEnvironment;

class LandingDust : public ParticleEmitter {
public:
    static constexpr uint16_t kLifetime = 30;
    static constexpr Fixed kFadeSpan = 122880; // 30 alpha steps in Fixed

    // count particles of the animation in row of the master palette, spread px to one side.
    LandingDust(EntityEnvironment* env, EntityLayer* layer, const char* animation, uint8_t row, bool toRight,
                uint16_t count, uint16_t spread);

    void UpdateState() override;

    uint8_t toRight;
    Fixed fade = 0;
    Fixed fadeStep = 0;
};
